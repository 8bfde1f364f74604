# compare-with-model PPDEV_MODEL_MODES=PCSPP,EPP
# The check of the chain from the PC to the board on a port with EPP and the
# board behind it: every step ok (status 0), as on the model.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
found=$(ppiterm check 2>&1)
status=$?
echo "$found"
echo "status $status"
[ $status -eq 0 ] && ! echo "$found" | grep -qv "^ok "
