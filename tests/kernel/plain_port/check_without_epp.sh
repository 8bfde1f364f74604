# compare-with-model PPDEV_MODEL_MODES=PCSPP,TRISTATE
# check on the kernel's port without EPP: the port, the driver, the node and
# the rights hold, and the port's modes fail with the firmware's setting as
# the one thing to do (status 1); the same steps on the ppdev model of such a
# port. Each step is shown without its finding, the modes' step whole.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
ppiterm --json check >check.json 2>check.err
status=$?
sed 's/,"found".*//' check.json
grep '"step":"modes"' check.json
cat check.err
echo "check: status $status"
[ $status -eq 1 ] && [ "$(wc -l <check.json)" -eq 5 ] &&
  grep -q '"step":"modes","name":"Betriebsart","ok":false,"found":"kein EPP' check.json &&
  grep -q 'ECP+EPP' check.json
