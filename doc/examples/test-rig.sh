#!/bin/sh
set -e
p=${PPITERM:-ppiterm}
$p init 1=out
$p set 1 0
$p wait 4 0x01 --mask 0x01 --timeout 2000
$p --format '%d' read 4
$p clear 1 0
