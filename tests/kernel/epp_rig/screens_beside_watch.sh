# The screens on a pseudo-terminal beside a watch of port 4: the screens make
# port 1 an output and write 165, the watch sees it, both end 0.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
ppiterm watch 4 --interval 20 >watch.out 2>watch.err &
watch=$!
sleep 0.5
screen_capture --timeout 30 --wait "Betriebsart der Ports" --keys 1in --wait Ausgabe --keys 1 \
  --keys '165\r' --wait 165 --keys q --exit 0 -- ppiterm 2>screens.err
screens=$?
echo "screens: status $screens"
cat screens.err
i=0
while ! grep -q " 165  A5 HEX" watch.out && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
kill -TERM $watch
wait $watch
watched=$?
echo "watch: status $watched"
cat watch.out watch.err
[ $screens -eq 0 ] && [ $watched -eq 0 ] && grep -q " 165  A5 HEX" watch.out
