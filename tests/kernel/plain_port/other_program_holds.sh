# A program of another kind holds the port through ppdev and is stopped: a
# call ends with "belegt" and status 1 within a bounded time, and works again
# once that program has released the port.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
ppdev_port_holder /dev/parport0 >holder.out &
holder=$!
i=0
while ! grep -q held holder.out && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
echo "holder: $(cat holder.out) ($(active_device))"
started=$(date +%s)
ppiterm status >/dev/null 2>call.err
status=$?
waited=$(($(date +%s) - started))
echo "call: status $status after about $waited s"
cat call.err
kill -CONT $holder
wait $holder
after=$(ppiterm status 2>&1)
echo "after the holder: $after"
[ $status -eq 1 ] && [ $waited -le 10 ] && grep -q "belegt" call.err && case $after in "7 "*) true ;; *) false ;; esac
