# compare-with-model PPDEV_MODEL_BOARD=none PPDEV_MODEL_STATUS=0xD8 PPDEV_MODEL_MODES=PCSPP,TRISTATE
# The check of the chain from the PC to the board on a port without EPP: the
# driver, the device and the rights found, the mode named as the fault
# (status 1), as on the model of such a port.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
found=$(ppiterm check 2>&1)
status=$?
echo "$found"
echo "status $status"
[ $status -eq 1 ] && echo "$found" | grep -q "^FEHLER Betriebsart: kein EPP"
