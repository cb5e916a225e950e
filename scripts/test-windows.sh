#!/usr/bin/env bash
# The Windows build's tests under Wine: the unit tests of pure logic compiled for Windows, the smoke
# tests that start the built programs as a script does (with real child processes, the profile API
# and the registry), and the tests that hold the simulated PC's rules against Wine's own.
# Wine runs in a scratch prefix on its own Xvfb display, removed afterwards.
#   scripts/test-windows.sh [--no-build]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-2}

# 32-bit Wine (hence the i386 architecture) and Xvfb, when missing.
need=()
for pkg in wine wine32:i386 wine64 xvfb; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing ${need[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi

if [ "${1:-}" != "--no-build" ]; then
  bash scripts/build-windows.sh
fi
tests=(windows_unit_tests windows_smoke_tests windows_differential_tests window_tests)
ninja -C build/windows/cross -j "$jobs" "${tests[@]}" wine_pc
# The Windows PC's tests run on Linux (they make the simulated PCs with zentor-sim and start the
# Windows programs under Wine): from the build for this machine.
host=${ZENTOR_HOST_BUILD:-build/windows/host}
ninja -C "$host" -j "$jobs" zentor-sim wine_pc_tests

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zentor-wine-XXXXXX")
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of its own: Wine's desktop process needs one, and without it every start waits for it.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
[ -s "$scratch/display" ] || { echo "test-windows: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$scratch/display")

# One persistent server and a booted prefix up front: otherwise Wine's background services hold the
# output of the first test and every start stalls on them.
echo "== preparing the Wine prefix"
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1
wineboot -i >/dev/null 2>&1 </dev/null

status=0
for t in "${tests[@]}"; do
  echo "== $t (Wine)"
  # Wine hands the shell only the low 8 bits of an exit code; GoogleTest's 0 and 1 survive that.
  if ! (cd build/windows/cross/bin && timeout 600 wine "$t.exe" --gtest_brief=1 </dev/null); then
    status=1
  fi
done
# The window for real: the window service's test program left open, and the updater itself, each found
# by its title, photographed (the blue notice lines must show) and ended by a key as a person would.
title="Orvana Thunderbolt 3 Dock Varo_Vantra Dock firmware update"
shots=build/windows/screenshots
mkdir -p "$shots"
# open_window program folder key wanted-exit-code screenshot [arguments...]
open_window() {
  local exe=$1 folder=$2 key=$3 wanted=$4 shot=$5
  shift 5
  (cd "$folder" && exec wine "$exe" "$@" >/dev/null 2>&1 </dev/null) &
  local pid=$! window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -n1)
  if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null || true
    echo "FAIL: $exe showed no window"
    status=1
    return
  fi
  sleep 1 # its first paint
  import -window root "$shots/$shot"
  local blue
  blue=$(convert "$shots/$shot" -alpha off -fill black +opaque "rgb(0,0,255)" -fill white -opaque "rgb(0,0,255)" \
    -format "%[fx:mean>0]" info:)
  [ "$blue" = 1 ] || { echo "FAIL: no blue notice lines in $shots/$shot"; status=1; }
  # Without a window manager keys go to the window under the pointer.
  xdotool mousemove --window "$window" 300 400 click 1
  sleep 0.5
  xdotool key "$key"
  local end=$((SECONDS + 30)) code=timeout
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.2; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
  else
    wait "$pid" && code=0 || code=$?
  fi
  if [ "$code" = "$wanted" ]; then
    echo "ok: $key ends $(basename "$exe") with $code ($shots/$shot)"
  else
    echo "FAIL: $key ends $(basename "$exe") with $code, wanted $wanted"
    status=1
  fi
}
echo "== the window (Wine)"
bin=$root/build/windows/cross/bin
open_window "$bin/window_tests.exe" "$bin" Escape 20 window-service.png --demo
# The program's window waiting for a tool that never ends, as Check and Update wait: Escape ends it.
open_window "$bin/window_tests.exe" "$bin" Escape 20 window-tool-run.png --tool-run
# The updater in a package folder of its own: without a dock its window still opens, and its close
# box ends it with 0 (after putting back anything an update changed).
package=$scratch/package
mkdir -p "$package"
cp "$bin/Zentor_FwUpdate.exe" "$package/"
open_window "$package/Zentor_FwUpdate.exe" "$package" alt+F4 0 updater-window.png

# The Windows PC under Wine (docs/windows.md): the updater and Halvet through the Win32 backend with
# the emulated dock, on fresh simulated PCs, checked as the Linux scenario tests check them.
echo "== the Windows PC under Wine"
wine_pc_start=$SECONDS
bash scripts/wine-pc.sh "$WINEPREFIX" build/windows/cross/bin/winepc >/dev/null
if ! ZENTOR_WINE_PREFIX=$WINEPREFIX ZENTOR_WINE_PC_BIN=$root/build/windows/cross/bin/winepc \
  timeout 900 "$host/bin/wine_pc_tests" --gtest_brief=1 </dev/null; then
  status=1
fi
echo "the Windows PC under Wine: $((SECONDS - wine_pc_start)) s"

exit $status
