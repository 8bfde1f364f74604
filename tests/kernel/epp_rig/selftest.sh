# compare-with-model
# The self-test through the kernel's EPP code passes on a sound board and cable.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
ppiterm selftest
