# lp, loaded beside ppdev (it registers without an exclusive flag), prints a
# job to /dev/lp0 while calls read the status lines: the job and the calls end 0.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
dd if=/dev/zero bs=1k count=200 of=/dev/lp0 2>lp.err &
printer=$!
sleep 0.3
# The job has the port when the calls begin.
holder=$(active_device)
echo "active while printing: $holder"
statuses calls 5 ppiterm status
echo "calls ended 0: $(zero_count calls)"
sort calls.err | uniq -c
running=no
kill -0 $printer 2>/dev/null && running=yes
echo "job still printing after the calls: $running"
wait $printer
printed=$?
echo "job: status $printed"
cat lp.err
[ "$holder" = lp ] && [ "$(zero_count calls)" = "5 of 5" ] && [ $printed -eq 0 ]
