# compare-with-model PPDEV_MODEL_BOARD=none PPDEV_MODEL_STATUS=0xD8 PPDEV_MODEL_MODES=PCSPP,TRISTATE
# The same calls on the kernel's port without EPP (nothing attached) and on the
# ppdev model of such a port: every status, value and message alike.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
report ppiterm status
report ppiterm read 4
report ppiterm write 1 90
report ppiterm init
