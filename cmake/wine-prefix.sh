#!/bin/sh
# Wine prefix of the cross-build tests.
#   wine-prefix.sh setup   PREFIX WINE WINESERVER PYTHON COMA,COMB [SIM COMN]
#   wine-prefix.sh cleanup PREFIX WINE WINESERVER
# Setup makes a fresh prefix headless, bridges COMA and COMB and, given a
# native virtual drive program SIM, starts it and maps COMN to its
# pseudo-terminal. Cleanup stops the bridge, the virtual drive and the
# wineserver of this prefix only, and removes the wineserver's folder from
# the temporary folder.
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

# The wineserver keeps its socket and lock in a folder of the temporary
# folder: named in PREFIX/wineserver (relative to TMPDIR) by some Wine
# builds, /tmp/.wine-UID/server-DEV-INODE of the prefix by others. Call with
# the server stopped.
remove_server_folder() {
  if [ -f "$prefix/wineserver" ]; then
    name=$(cat "$prefix/wineserver")
    case "$name" in
      wine-*/* | */..* ) ;;
      wine-*) rm -rf "${TMPDIR:-/tmp}/$name" ;;
    esac
    rm -f "$prefix/wineserver"
  fi
  if [ -d "$prefix" ]; then
    ids=$(stat -c '%d %i' "$prefix")
    top=/tmp/.wine-$(id -u)
    rm -rf "$top/server-$(printf '%x-%x' $ids)"
    rmdir "$top" 2>/dev/null || true
  fi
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
    sim=${7:-}
    com=${8:-}
    if [ -n "$sim" ] && [ ! -x "$sim" ]; then
      echo "no native virtual drive program $sim: build it first (cmake --build of this build makes it," \
           "or point VELMO_NATIVE_SIM_TOOL at a native velmo-sim)" >&2
      exit 1
    fi
    if [ -d "$prefix" ]; then
      stop_helpers
      "$wineserver" -k 2>/dev/null || true
      "$wineserver" -w 2>/dev/null || true
      remove_server_folder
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
    if [ -n "$sim" ] && [ -n "$com" ]; then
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
    "$wineserver" -w 2>/dev/null || true
    remove_server_folder
    ;;
  *)
    echo "usage: $0 setup|cleanup PREFIX WINE WINESERVER [PYTHON COMA,COMB]" >&2
    exit 2
    ;;
esac
