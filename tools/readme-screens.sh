#!/usr/bin/env bash
# The screens and the trace in README.md and doc/hardware.md, taken from the
# running program on the simulated board. Each block stands between
# `<!-- screen: NAME -->` and `<!-- /screen -->`; this script writes them anew,
# or with --check only says whether they are still what the program shows.
#   tools/readme-screens.sh [--check] [SCREEN_CAPTURE [PPITERM]]
# The defaults are the programs of the test build (`make unit` builds them).
set -euo pipefail
cd "$(dirname "$0")/.."

check=no
if [ "${1:-}" = --check ]; then
  check=yes
  shift
fi
capture=${1:-build-test/tests/tools/screen_capture}
ppiterm=${2:-build-test/ppiterm}
for program in "$capture" "$ppiterm"; do
  [ -x "$program" ] || { echo "readme-screens: $program is missing; run make unit first" >&2; exit 1; }
done

work=$(mktemp -d /tmp/ppiterm-readme.XXXXXX)
trap 'rm -rf "$work"' EXIT

# screen NAME [SCREEN_CAPTURE STEPS...]: ppiterm --simulate, steps, Q.
screen() {
  local name=$1
  shift
  "$capture" "$@" --exit 0 -- "$ppiterm" --simulate --trace "$work/$name.trace" >"$work/$name"
}
start=(--wait "Betriebsart der Ports")
port1_output=("${start[@]}" --keys 1 --wait "Port A    Status  0")
initialised=("${port1_output[@]}" --keys i --wait "(J/N)")
transfer=("${initialised[@]}" --keys n --wait "Datenübertragung der Ports")
loopback=("${transfer[@]}" --keys 1 --wait "eingeben" --keys '&H55\r' --wait "55 HEX" --keys 4
  --wait "4 X IC02" --keys 7 --wait "38 HEX")

screen loopback "${loopback[@]}" --print --keys q
cp "$work/loopback.trace" "$work/loopback-trace"

# The self-test's report on a cable with three faults; a fault ends it with status 6.
status=0
"$ppiterm" --simulate --sim-fault 4.3=0 --sim-fault 6.1=6.2 --sim-fault 6.7=open selftest \
  >"$work/selftest-report" || status=$?
[ "$status" = 6 ] || { echo "readme-screens: selftest ended with status $status, not 6" >&2; exit 1; }

# Each document with every block replaced; a block whose name has no output is an error.
documents=(README.md doc/hardware.md)
stale=no
for document in "${documents[@]}"; do
  mkdir -p "$work/new/$(dirname "$document")"
  awk -v dir="$work" '
    match($0, /^<!-- screen: [a-z0-9-]+ -->$/) {
      print
      name = substr($0, 14, length($0) - 17)
      file = dir "/" name
      if ((getline line < file) < 0) { print "readme-screens: no screen " name > "/dev/stderr"; exit 1 }
      print "```text"
      do { print line } while ((getline line < file) > 0)
      close(file)
      print "```"
      skipping = 1
      next
    }
    /^<!-- \/screen -->$/ { skipping = 0 }
    !skipping { print }
  ' "$document" >"$work/new/$document"
  if [ "$check" = yes ]; then
    if ! diff -u "$document" "$work/new/$document" >&2; then
      echo "readme-screens: $document no longer shows what the program shows; run tools/readme-screens.sh" >&2
      stale=yes
    fi
  else
    cp "$work/new/$document" "$document"
  fi
done
[ "$stale" = no ]
