#!/usr/bin/env bash
# A fresh copy of the source tree on a machine without the test-only packages:
# `make run` builds the program and shows the port-mode screen, Q ends it, and
# `make package` then builds the Debian package.
#   fresh_build_test.sh SOURCE_DIR SCREEN_CAPTURE
set -euo pipefail
source_dir=$1
capture=$2

work=$(mktemp -d /tmp/ppiterm-fresh.XXXXXX)
trap 'rm -rf "$work"' EXIT

# What a clone holds: the tracked files and new ones not ignored, no build
# directories.
if git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$work"
else
  (cd "$source_dir" && tar --exclude='./build*' -cf - .) | tar -xf - -C "$work"
fi

"$source_dir/tools/without-test-libraries.sh" \
  "$capture" --timeout 600 --wait "Betriebsart der Ports" --keys q --exit 0 \
  -- make -C "$work" run

"$source_dir/tools/without-test-libraries.sh" make -C "$work" package >"$work/package.log" 2>&1 ||
  { cat "$work/package.log" >&2; exit 1; }
ls "$work"/build/ppiterm_*.deb >/dev/null
