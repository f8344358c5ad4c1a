#!/bin/sh
# Wine prefix of the cross-build tests.
#   wine-prefix.sh setup   PREFIX WINE WINESERVER PYTHON COMA,COMB
#   wine-prefix.sh cleanup PREFIX WINE WINESERVER
# Setup makes a fresh prefix headless and bridges COMA and COMB; cleanup
# stops the bridge and the wineserver of this prefix only.
set -eu
action=$1
prefix=$2
wine=$3
wineserver=$4
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY || true

stop_bridge() {
  if [ -f "$prefix/serial-bridge.pid" ]; then
    kill "$(cat "$prefix/serial-bridge.pid")" 2>/dev/null || true
    rm -f "$prefix/serial-bridge.pid"
  fi
}

case "$action" in
  setup)
    python=$5
    pair=$6
    if [ -d "$prefix" ]; then
      stop_bridge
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
    i=0
    while [ ! -e "$prefix/dosdevices/com$b" ]; do
      i=$((i + 1))
      [ $i -lt 100 ] || { echo "serial bridge did not start" >&2; exit 1; }
      sleep 0.1
    done
    echo "Wine prefix ready: $prefix (COM$a <-> COM$b)"
    ;;
  cleanup)
    stop_bridge
    "$wineserver" -k 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 setup|cleanup PREFIX WINE WINESERVER [PYTHON COMA,COMB]" >&2
    exit 2
    ;;
esac
