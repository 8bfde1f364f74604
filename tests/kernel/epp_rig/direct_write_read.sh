# --direct on a port with EPP (QEMU passes the cycles to the board): init,
# then a write from a fresh process reaches the board and the next process
# reads it back over the cable on port 4.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
ppiterm --direct init 1=out || exit 1
ppiterm --direct write 1 90 || exit 1
read=$(ppiterm --direct read 4) || exit 1
echo "$read"
ppiterm --direct selftest || exit 1
case $read in "4   90  5A HEX"*) ;; *) exit 1 ;; esac
