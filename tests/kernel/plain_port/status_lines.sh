# The status lines of a port without EPP read through ppdev, alone and with
# read 7, and reading them twice gives the same value.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
first=$(ppiterm status) || exit 1
second=$(ppiterm read 7) || exit 1
echo "$first"
echo "$second"
case $first in "7 "*) ;; *) exit 1 ;; esac
[ "$first" = "$second" ]
