#!/usr/bin/env bash
# The Debian package: its metadata, a Depends line that names the package of
# every shared library the program links, contents that, unpacked into a
# throw-away root, are the program, its manual page, the hardware guide, the
# script examples as they stand in doc/examples, the copyright file and the
# changelog, with a program that starts, and nothing that lintian reports as
# an error or a warning (nor a notice about the options it was called with).
#   package_test.sh BUILD_DIR VERSION SOURCE_DIR
set -euo pipefail
build_dir=$1
version=$2
source_dir=$3

work=$(mktemp -d /tmp/ppiterm-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package: $*" >&2
  exit 1
}

if ! cpack --config "$build_dir/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed"
fi
debs=("$work"/out/ppiterm_"$version"_*.deb)
[ -f "${debs[0]}" ] || fail "no ppiterm_${version}_*.deb in $(ls "$work/out")"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ppiterm ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = electronics ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ "$(field Description | wc -l)" -gt 1 ] || fail "no long description"

root=$work/root
dpkg-deb -x "$deb" "$root"
contents=$(cd "$root" && find . ! -type d | sort)
expected=$'./usr/bin/ppiterm\n./usr/lib/python3/dist-packages/ppiterm.py\n./usr/share/doc/ppiterm/changelog.gz\n./usr/share/doc/ppiterm/copyright\n./usr/share/doc/ppiterm/examples/board.py\n./usr/share/doc/ppiterm/examples/session.py\n./usr/share/doc/ppiterm/examples/test-rig.sh\n./usr/share/doc/ppiterm/examples/watch-vcd.sh\n./usr/share/doc/ppiterm/hardware.md\n./usr/share/man/man1/ppiterm.1.gz'
[ "$contents" = "$expected" ] || fail $'contents:\n'"$contents"
for example in "$source_dir"/doc/examples/*; do
  packaged=$root/usr/share/doc/ppiterm/examples/$(basename "$example")
  cmp -s "$example" "$packaged" || fail "$packaged is not $example as it stands"
  [ -x "$packaged" ] || fail "$packaged is not executable"
done
grep -q '^Upstream-Name: ppiterm$' "$root/usr/share/doc/ppiterm/copyright" || fail "the copyright file does not name ppiterm"
grep -q '^Copyright: .* the ppiterm developers$' "$root/usr/share/doc/ppiterm/copyright" || fail "the copyright file has no copyright notice"

# The changelog's latest entry is this version, by this package's Maintainer.
changelog=$(gzip -dc "$root/usr/share/doc/ppiterm/changelog.gz") || fail "changelog.gz is not a gzip file"
[[ "$(head -n1 <<<"$changelog")" == "ppiterm ($version) "* ]] ||
  fail "the changelog begins with '$(head -n1 <<<"$changelog")', not with version $version"
[[ "$(grep -m1 '^ -- ' <<<"$changelog")" == " -- $(field Maintainer)  "* ]] ||
  fail "the changelog's latest entry is not signed by the Maintainer $(field Maintainer)"

# Debian's checker: nothing but what it says of the placeholder Maintainer,
# which names no one (cpack has run it too, and failed on anything else).
command -v lintian >/dev/null || fail "lintian is not installed (tools/deps.sh test installs it)"
grep -q "lintian.cmake" "$work/cpack.log" || fail "cpack did not run lintian"
! grep -i -E 'deprecat|future release will drop' "$work/cpack.log" ||
  fail "lintian, as cpack calls it, says an option is on its way out"
lintian --fail-on none "$deb" >"$work/lintian.log" 2>/dev/null || fail "lintian failed to run"
placeholder="ppiterm developers <ppiterm@localhost>"
allowed=()
if [ "$(field Maintainer)" = "$placeholder" ]; then
  allowed=("E: ppiterm: bogus-mail-host Maintainer ppiterm@localhost"
    "E: ppiterm: bogus-mail-host-in-debian-changelog ppiterm@localhost (for version $version) [usr/share/doc/ppiterm/changelog.gz:1]")
fi
while IFS= read -r line; do
  [[ "$line" =~ ^[EW]: ]] || continue
  ok=no
  for tag in "${allowed[@]}"; do [ "$line" = "$tag" ] && ok=yes; done
  [ "$ok" = yes ] || fail "lintian: $line"
done <"$work/lintian.log"

# Debian wants manual pages compressed; the compressed page still renders cleanly.
gzip -t "$root/usr/share/man/man1/ppiterm.1.gz" || fail "the manual page is not a gzip file"
MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/ppiterm.1.gz" >/dev/null 2>"$work/man.err"
[ ! -s "$work/man.err" ] || fail "the packaged manual page renders with warnings: $(cat "$work/man.err")"

shown=$("$root/usr/bin/ppiterm" --version) || fail "the unpacked program does not start"
[ "$(head -n1 <<<"$shown")" = "ppiterm $version" ] || fail "--version says '$shown'"
grep -q '^Lizenz: MIT ' <<<"$shown" || fail "--version names no licence: '$shown'"

# The package of each library the loader finds for the program.
depends=", $(field Depends),"
libraries=$(ldd "$root/usr/bin/ppiterm" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }')
[ -n "$libraries" ] || fail "ldd finds no shared library for the program"
while read -r library path; do
  owner=
  for candidate in "$path" "/usr$path" "${path#/usr}"; do
    owner=$(dpkg-query -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1) && [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || fail "no Debian package holds $library ($path)"
  [[ "$depends" == *", $owner "* || "$depends" == *", $owner,"* ]] ||
    fail "Depends ($(field Depends)) does not name $owner, which holds $library"
done <<<"$libraries"
