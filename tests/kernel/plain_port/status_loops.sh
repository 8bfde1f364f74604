# compare-with-model PPDEV_MODEL_BOARD=none PPDEV_MODEL_STATUS=0xD8 PPDEV_MODEL_MODES=PCSPP,TRISTATE
# Three loops of 10 status calls at once: every call gets the port.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
for loop in 1 2 3; do
  statuses "loop$loop" 10 ppiterm status &
done
wait
result=$(zero_count loop1 loop2 loop3)
echo "ended 0: $result"
sort loop*.err | uniq -c
[ "$result" = "30 of 30" ]
