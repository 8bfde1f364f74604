# compare-with-model PPDEV_MODEL_BOARD=none PPDEV_MODEL_STATUS=0xD8 PPDEV_MODEL_MODES=PCSPP,TRISTATE
# Three sessions at once, each answering 20 lines: all three end 0, every line
# closed with status 0 (". 0").
. "${SCENARIO_LIB:-/scenarios/lib.sh}"
for n in 1 2 3; do
  (
    i=0
    while [ $i -lt 20 ]; do
      echo status
      i=$((i + 1))
    done | ppiterm session >"session$n.out" 2>"session$n.err"
    echo $? >"session$n.status"
  ) &
done
wait
failed=0
for n in 1 2 3; do
  lines=$(grep -c '^\. 0$' "session$n.out")
  echo "session $n: status $(cat session$n.status), $lines lines answered with status 0"
  cat "session$n.err"
  grep -v -e "^7 " -e "^\\. 0$" "session$n.out"
  [ "$(cat session$n.status)" = 0 ] && [ "$lines" -eq 20 ] || failed=1
done
exit $failed
