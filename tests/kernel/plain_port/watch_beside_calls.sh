# compare-with-model PPDEV_MODEL_BOARD=none PPDEV_MODEL_STATUS=0xD8 PPDEV_MODEL_MODES=PCSPP,TRISTATE
# A watch of the status lines beside six calls: the watch and every call end 0.
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
ppiterm watch 7 --interval 10 --for 4000 >watch.out 2>watch.err &
watch=$!
sleep 0.3
statuses calls 6 ppiterm status
wait $watch
watched=$?
echo "watch: status $watched"
cat watch.err
echo "calls ended 0: $(zero_count calls)"
sort calls.err | uniq -c
[ $watched -eq 0 ] && [ "$(zero_count calls)" = "6 of 6" ]
