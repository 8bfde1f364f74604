# A ppiterm stopped while it holds the port (SIGSTOP in the middle of a
# session of status lines, tried until the kernel names a device active on the
# port while the holder is stopped) makes the next call end with "belegt" and
# status 1 within a bounded time; once the holder is gone, the port is free
# again.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
yes status | head -100000 >lines
ppiterm session <lines >/dev/null 2>holder.err &
holder=$!
caught=no
tries=0
while [ $caught = no ] && [ $tries -lt 200 ]; do
  kill -STOP $holder
  until [ "$(cut -d' ' -f3 /proc/$holder/stat)" = T ]; do sleep 0.01; done
  if [ "$(active_device)" != none ]; then
    caught=yes
  else
    # Let it run a while before the next stop.
    kill -CONT $holder
    sleep 0.05
  fi
  tries=$((tries + 1))
done
echo "holder stopped holding the port: $caught ($(active_device))"
[ $caught = yes ] || { kill -KILL $holder; exit 1; }
started=$(date +%s)
ppiterm status >call.out 2>call.err
status=$?
waited=$(($(date +%s) - started))
echo "call: status $status after about $waited s"
cat call.err
kill -KILL $holder
wait
after=$(ppiterm status 2>&1)
echo "after the holder: $after"
[ $status -eq 1 ] && [ $waited -le 10 ] && grep -q "belegt" call.err &&
  case $after in "7 "*) true ;; *) false ;; esac
