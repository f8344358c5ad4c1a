#!/bin/sh
# Wine prefix of the cross-build tests.
#   wine-prefix.sh setup   PREFIX WINE WINESERVER PYTHON COMA,COMB [SIM COMN]
#   wine-prefix.sh cleanup PREFIX WINE WINESERVER
# Setup makes a fresh prefix headless, bridges COMA and COMB and, given a
# native virtual drive program SIM, starts it and maps COMN to its
# pseudo-terminal. Cleanup stops the bridge, the virtual drive and the
# wineserver of this prefix only.
set -eu
action=$1
prefix=$2
wine=$3
wineserver=$4
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY || true

stop_helpers() {
  for pidfile in "$prefix/serial-bridge.pid" "$prefix/virtual-drive.pid"; do
    if [ -f "$pidfile" ]; then
      kill "$(cat "$pidfile")" 2>/dev/null || true
      rm -f "$pidfile"
    fi
  done
}

wait_for() {
  i=0
  while [ ! -e "$1" ]; do
    i=$((i + 1))
    [ $i -lt 100 ] || { echo "$2 did not start" >&2; exit 1; }
    sleep 0.1
  done
}

case "$action" in
  setup)
    python=$5
    pair=$6
    if [ -d "$prefix" ]; then
      stop_helpers
      "$wineserver" -k 2>/dev/null || true
      rm -rf "$prefix"
    fi
    mkdir -p "$prefix"
    "$wine" wineboot.exe -i >"$prefix/wineboot.log" 2>&1
    "$wineserver" -w
    a=${pair%,*}
    b=${pair#*,}
    nohup "$python" "$(dirname "$0")/wine-serial-bridge.py" "$prefix/dosdevices/com$a" "$prefix/dosdevices/com$b" \
      >"$prefix/serial-bridge.log" 2>&1 &
    echo $! >"$prefix/serial-bridge.pid"
    wait_for "$prefix/dosdevices/com$b" "serial bridge"
    echo "Wine prefix ready: $prefix (COM$a <-> COM$b)"
    sim=${7:-}
    com=${8:-}
    if [ -n "$sim" ] && [ -x "$sim" ] && [ -n "$com" ]; then
      nohup "$sim" --link-file "$prefix/virtual-drive.device" >"$prefix/virtual-drive.log" 2>&1 &
      echo $! >"$prefix/virtual-drive.pid"
      wait_for "$prefix/virtual-drive.device" "virtual drive"
      sleep 0.2
      ln -sfn "$(cat "$prefix/virtual-drive.device")" "$prefix/dosdevices/com$com"
      echo "virtual drive on COM$com: $(cat "$prefix/virtual-drive.device")"
    else
      echo "no native virtual drive program: tests on COM${com:-?} skip"
    fi
    ;;
  cleanup)
    stop_helpers
    "$wineserver" -k 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 setup|cleanup PREFIX WINE WINESERVER [PYTHON COMA,COMB]" >&2
    exit 2
    ;;
esac
