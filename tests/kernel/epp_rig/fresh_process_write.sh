# compare-with-model
# A write from a fresh process (after init in an earlier one) reaches the
# board: the next process reads 90 back over the cable on port 4.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
ppiterm init 1=out || exit 1
ppiterm write 1 90 || exit 1
read=$(ppiterm read 4) || exit 1
echo "$read"
case $read in "4   90  5A HEX"*) ;; *) exit 1 ;; esac
