# compare-with-model
# check on the kernel's EPP port with the board behind it: every step holds,
# from the port in the kernel to the board's answer (status 0).
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
ppiterm check >check.out 2>&1
status=$?
cat check.out
echo "check: status $status"
[ $status -eq 0 ] && [ "$(grep -c '^ok ' check.out)" -eq 7 ] &&
  grep -q '^ok     Betriebsart: EPP' check.out && grep -q '^ok     Karte: antwortet' check.out
