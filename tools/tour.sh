#!/usr/bin/env bash
# A short tour of the velmo tool against the built-in virtual drive.
# Argument: the build directory (relative to the current folder or absolute).
set -euo pipefail
# The commissioning part works in a folder of its own, so the programs are
# named by absolute paths.
build=$(cd "${1:?usage: tour.sh BUILD_DIR}" && pwd)
velmo="$build/tools/velmo/velmo"
sim="$build/sim/velmo-sim"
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

echo
echo "== Commissioning a drive: save its settings, tune, compare, restore"
work=$(mktemp -d)
"$sim" --model 28 --logic 3 --link-file "$work/link" > /dev/null 2>&1 &
sim_pid=$!
trap 'kill $sim_pid 2> /dev/null; wait $sim_pid 2> /dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/link" ] && break; sleep 0.05; done
export VELMO_COM5=$(cat "$work/link")
echo "\$ velmo-sim --model 28 --logic 3 &        # serves $VELMO_COM5"
echo "\$ export VELMO_COM5=$VELMO_COM5"
cd "$work"
run --port 5 info
run --port 5 backup drive.txt
echo; echo "\$ head -6 drive.txt"; head -6 drive.txt
run --port 5 set KVP 0.08
run --port 5 diff drive.txt
run --port 5 restore drive.txt
run --port 5 diff drive.txt
echo "(no differences)"
