#!/usr/bin/env bash
# `cmake --install` into an empty prefix: exactly the program, its manual
# page, the hardware guide and the script examples; the program runs from
# there, and the page names its version, renders without a warning and
# describes every option that the program's usage text names.
#   install_test.sh BUILD_DIR VERSION
set -euo pipefail
build_dir=$1
version=$2

prefix=$(mktemp -d /tmp/ppiterm-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

installed=$(cd "$prefix" && find . ! -type d | sort)
expected=$'./bin/ppiterm\n./lib/python3/dist-packages/ppiterm.py\n./share/doc/ppiterm/examples/board.py\n./share/doc/ppiterm/examples/session.py\n./share/doc/ppiterm/examples/test-rig.sh\n./share/doc/ppiterm/examples/watch-vcd.sh\n./share/doc/ppiterm/hardware.md\n./share/man/man1/ppiterm.1'
if [ "$installed" != "$expected" ]; then
  printf 'install: expected\n%s\nbut got\n%s\n' "$expected" "$installed" >&2
  exit 1
fi

shown=$("$prefix/bin/ppiterm" --version)
[ "$(head -n1 <<<"$shown")" = "ppiterm $version" ] || { echo "install: --version says '$shown'" >&2; exit 1; }
grep -qx 'Lizenz: MIT (siehe LIZENZ in ppiterm(1)); ohne jede Gewährleistung.' <<<"$shown" ||
  { echo "install: --version names no licence: '$shown'" >&2; exit 1; }

page=$prefix/share/man/man1/ppiterm.1
grep -q "^\.TH PPITERM 1 [0-9-]* \"ppiterm $version\" " "$page" ||
  { echo "man: the title line does not name ppiterm $version: $(grep '^\.TH' "$page")" >&2; exit 1; }
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  printf 'man: warnings while rendering the page:\n%s\n' "$warnings" >&2
  exit 1
fi
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
options=$("$prefix/bin/ppiterm" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || { echo "install: --help names no option" >&2; exit 1; }
missing=()
for option in $options; do
  grep -q -- "$option" <<<"$text" || missing+=("$option")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "man: the page does not describe ${missing[*]}" >&2
  exit 1
fi
