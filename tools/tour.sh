#!/usr/bin/env bash
# A short tour of the velmo tool. Argument: the build directory.
set -euo pipefail
velmo="$1/tools/velmo/velmo"
run() { echo; echo "\$ velmo $*"; "$velmo" "$@"; }

run vars
run var kvp
run explain 20505
run explain 50523
