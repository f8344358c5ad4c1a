#!/usr/bin/env bash
# Set-up, build and run for a fresh Debian machine.
#   ./build.sh tour   build, then show the velmo tool against the built-in virtual drive
#   ./build.sh test   build and run every test: native, sanitizers, 30 s of each
#                     fuzz target, Windows under Wine
# Missing packages are installed with apt-get when run as root.
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc 2>/dev/null || echo 2)

need_packages() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v ninja >/dev/null || missing+=(ninja-build)
  command -v g++ >/dev/null || missing+=(g++)
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  [ -f /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
  [ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
  [ -f /usr/include/CLI/CLI.hpp ] || missing+=(libcli11-dev)
  command -v pkg-config >/dev/null || missing+=(pkgconf)
  /usr/bin/python3 -c 'import serial' 2>/dev/null || missing+=(python3-serial)
  /usr/bin/python3 -c 'import pytest' 2>/dev/null || missing+=(python3-pytest)
  /usr/bin/python3 -c 'import setuptools, pip' 2>/dev/null || missing+=(python3-setuptools python3-pip)
  # velmo serve: its web server, JSON, the page's chart library (npm) and the
  # browser it is tested in
  [ -f /usr/include/httplib.h ] || missing+=(libcpp-httplib-dev)
  [ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
  command -v npm >/dev/null || missing+=(npm)
  command -v chromium >/dev/null || missing+=(chromium)
  command -v chromedriver >/dev/null || missing+=(chromium-driver)
  /usr/bin/python3 -c 'import selenium' 2>/dev/null || missing+=(python3-selenium)
  # velmo report --pdf prints through that browser; its test counts the pages
  command -v pdfinfo >/dev/null || missing+=(poppler-utils)
  if [ "${2:-}" = fuzz ]; then
    command -v clang++ >/dev/null || missing+=(clang)
    compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null ||
      missing+=(libclang-rt-14-dev)
  fi
  if [ "${1:-}" = windows ]; then
    command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(mingw-w64)
    command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ] || missing+=(wine64 wine)
    # widl, Wine's IDL files and stdole2.tlb, for the automation server's type library
    command -v x86_64-w64-mingw32-widl >/dev/null || missing+=(mingw-w64-tools)
    [ -f /usr/include/wine/wine/windows/oaidl.idl ] || missing+=(wine64-tools)
  fi
  printf '%s\n' "${missing[@]}"
}

install_missing() {
  local missing
  missing=$(need_packages "$@" | sort -u | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
  else
    echo "Missing packages: $missing" >&2
    echo "Install them (as root: apt-get install $missing) and run again." >&2
    exit 1
  fi
}

# The page's chart library, pinned by its lockfile (tools/velmo/web/).
install_web_packages() {
  [ -f tools/velmo/web/node_modules/uplot/dist/uPlot.iife.min.js ] && return 0
  (cd tools/velmo/web && npm ci --no-audit --no-fund)
}

build_preset() {
  local preset=$1; shift
  install_web_packages
  cmake --preset "$preset" -DVELMO_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
}

# Runs one preset's tests with a temporary folder of their own and fails when
# they leave anything in it.
test_preset() {
  local preset=$1; shift
  local tmp="$test_tmp/$preset" status=0
  mkdir -p "$tmp"
  TMPDIR="$tmp" ctest --preset "$preset" "$@" || status=$?
  if [ -n "$(ls -A "$tmp")" ]; then
    echo "The $preset tests left files in their temporary folder:" >&2
    ls -la "$tmp" >&2
    status=1
  fi
  return $status
}

# Runs every fuzz target for a short time, all at once, and fails when one
# of them reports a finding.
fuzz_short() {
  local seconds=$1 pids=() status=0 target
  cmake --preset fuzz -DVELMO_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  for target in param_file_fuzz isc_file_fuzz i00_file_fuzz serial_reply_fuzz; do
    VELMO_FUZZ_NO_BUILD=1 bash fuzz/run.sh "$target" "$seconds" >"build/fuzz/$target.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  for target in param_file_fuzz isc_file_fuzz i00_file_fuzz serial_reply_fuzz; do
    echo "$target: $(grep -h 'stat::number_of_executed_units' "build/fuzz/$target.log" || echo 'no result')"
  done
  [ $status -eq 0 ] || echo "A fuzz target failed; see build/fuzz/*.log and build/fuzz/fuzz/findings/" >&2
  return $status
}

case "${1:-}" in
  tour)
    install_missing
    build_preset default
    exec bash tools/tour.sh "$PWD/build/default"
    ;;
  test)
    install_missing windows fuzz
    test_tmp=$(mktemp -d "${TMPDIR:-/tmp}/velmo-tests.XXXXXX")
    trap 'rm -rf "$test_tmp"' EXIT
    build_preset default
    test_preset default -j "$jobs"
    build_preset asan
    test_preset asan -j "$jobs"
    fuzz_short 30
    if grep -q '"name": "windows"' CMakePresets.json; then
      build_preset windows
      test_preset windows
    fi
    ;;
  *)
    echo "usage: $0 tour|test" >&2
    exit 2
    ;;
esac
