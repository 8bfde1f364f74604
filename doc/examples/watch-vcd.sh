#!/bin/sh
set -e
p=${PPITERM:-ppiterm}
$p init 1=out
$p watch 4 --interval 1 --for 500 --vcd port4.vcd >/dev/null &
sleep 0.2
$p write 1 0x0F
wait
sigrok-cli -I vcd -i port4.vcd -O csv | grep -v '^;' | uniq
