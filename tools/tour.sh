#!/usr/bin/env bash
# A short tour of the velmo tool against the built-in virtual drive.
# Argument: the build directory.
set -euo pipefail
velmo="$1/tools/velmo/velmo"
run() { echo; echo "\$ velmo $*"; "$velmo" "$@"; }

echo "== The catalogue and the status messages (no drive needed)"
run vars
run var kvp
run explain 20505
run explain 50523

echo
echo "== A virtual drive (--sim starts one on a pseudo-terminal and connects to it)"
run --sim version
run --sim info
run --sim get KVP KVI VBus OpMode ILmtPlus
run --sim set KVP 0.08
run --sim --trace raw HstSet
run --sim reg read 30
run --sim eeprom read 255

echo
echo "== Offline: a drive prepared in memory as node 1"
run --node 1 --model 28 --logic 3 get KVP OpMode
run --node 1 --model 28 --logic 3 prop KVP
run --node 1 --model 28 --logic 3 enum OpMode
