# compare-with-model
# The same calls on the kernel and on the ppdev model, each a fresh process,
# on a board fresh from power-on: every status, value and message alike.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
report ppiterm status
report ppiterm init 1=out
report ppiterm write 1 90
report ppiterm read 1 4
report ppiterm selftest
report ppiterm read 4 7
