# EPP cycles on a port without EPP are refused before any access, with
# status 1 and a message that names the firmware's EPP setting; the status
# lines still read.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
ppiterm read 4 >read.out 2>read.err
status=$?
echo "read 4: status $status"
cat read.err
ppiterm status
lines=$?
echo "status: status $lines"
[ $status -eq 1 ] && grep -q "ECP+EPP" read.err && ! grep -q "Kabel" read.err && [ $lines -eq 0 ]
