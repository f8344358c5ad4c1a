#!/usr/bin/env bash
# Runs one fuzz target for a given time on its seed corpus and dictionary.
#   fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# TARGET: param_file_fuzz, isc_file_fuzz, i00_file_fuzz or serial_reply_fuzz.
# Builds the fuzz preset first when needed (VELMO_FUZZ_BUILD names another
# build folder configured with VELMO_FUZZ=ON). New inputs collect in
# <build>/fuzz/corpus/TARGET; findings are written to <build>/fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
case "$target" in
  param_file_fuzz) dict=param_file.dict ;;
  isc_file_fuzz) dict=isc_file.dict ;;
  i00_file_fuzz) dict=i00_file.dict ;;
  serial_reply_fuzz) dict=serial_reply.dict ;;
  *) echo "unknown target '$target'" >&2; exit 2 ;;
esac
build=${VELMO_FUZZ_BUILD:-$root/build/fuzz}
# VELMO_FUZZ_NO_BUILD=1: the caller has built everything (several runs at once
# must not build in the same folder).
if [ -z "${VELMO_FUZZ_NO_BUILD:-}" ]; then
  if [ ! -f "$build/build.ninja" ]; then
    (cd "$root" && cmake --preset fuzz >/dev/null)
  fi
  cmake --build "$build" --target "$target" fuzz_seed_corpora >/dev/null
fi
corpus=$build/fuzz/corpus/$target
findings=$build/fuzz/findings/$target
# The parameter-file target's scratch files; a run cut short by a finding
# leaves them here rather than in the system's temporary folder.
export TMPDIR=$build/fuzz/tmp
mkdir -p "$corpus" "$findings" "$TMPDIR"
# The ISC seeds are whole files of half a megabyte.
max_len=$([ "$target" = isc_file_fuzz ] && echo 600000 || echo 16384)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/fuzz/$target" "$corpus" "$build/fuzz/seeds/$target" \
  -dict="$root/fuzz/$dict" -max_total_time="$seconds" -max_len="$max_len" \
  -timeout=10 -artifact_prefix="$findings/" -print_final_stats=1 "$@"
