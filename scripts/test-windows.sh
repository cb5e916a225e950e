#!/usr/bin/env bash
# The Windows build's tests under Wine: the unit tests of pure logic compiled for Windows, the smoke
# tests that start the built programs as a script does (with real child processes, the profile API
# and the registry), the tests that hold the simulated PC's rules against Wine's own, the stand-in
# DLLs' contracts, the real window, and last the Windows PC under Wine with the emulated dock (its
# scenario tests, the scenario table compared with the Linux PC, the window's Check and Update).
# Wine runs in scratch prefixes on its own Xvfb display, removed afterwards.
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
tests=(windows_unit_tests windows_smoke_tests windows_differential_tests windows_stand_in_tests window_tests)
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
  for lane_prefix in "$scratch"/lane*; do
    [ -d "$lane_prefix" ] && WINEPREFIX=$lane_prefix wineserver -k >/dev/null 2>&1 || true
  done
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
# The stand-in DLLs' contract tests work on a simulated PC of their own.
"$host/bin/zentor-sim" new-pc "$scratch/stand-in-pc" >/dev/null
for t in "${tests[@]}"; do
  echo "== $t (Wine)"
  pc=()
  [ "$t" != windows_stand_in_tests ] || pc=("ZENTOR_SIM_ROOT=$scratch/stand-in-pc")
  # Wine hands the shell only the low 8 bits of an exit code; GoogleTest's 0 and 1 survive that.
  if ! (cd build/windows/cross/bin && env "${pc[@]}" timeout 600 wine "$t.exe" --gtest_brief=1 </dev/null); then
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
winepc=$root/build/windows/cross/bin/winepc
bash scripts/wine-pc.sh "$WINEPREFIX" "$winepc" >/dev/null

# The window's Check and Update as a person clicks them, on an older dock: the versions listed, the
# warning answered Yes, every component updated, the restart question answered No, the window closed.
# wait_for TEXT FILE SECONDS: until FILE holds TEXT.
wait_for() {
  local end=$((SECONDS + $3))
  until grep -qF -- "$1" "$2" 2>/dev/null; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
}
# click_in NAME X Y KEY: clicks into the window of that name at X,Y and presses KEY (when given).
click_in() {
  local w
  w=$(timeout 120 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n1)
  [ -n "$w" ] || return 1
  xdotool mousemove --window "$w" "$2" "$3" click 1
  sleep 0.3
  [ -z "${4:-}" ] || xdotool key "$4"
}
window_update() {
  local pc=$scratch/window-pc pkg=$scratch/window-pkg journal=$scratch/window-pc/journal.log
  "$host/bin/zentor-sim" new-pc "$pc" >/dev/null
  "$host/bin/zentor-sim" --pc "$pc" new-package "$pkg" --windows "$winepc" >/dev/null
  (cd "$pkg" && ZENTOR_SIM_ROOT=$pc ZENTOR_SIM_TIME_SCALE=40 exec wine "$winepc/zentor-run.exe" --bits 16 \
    "$pkg/Zentor_FwUpdate.exe" >"$scratch/window-run.txt" 2>&1 </dev/null) &
  local pid=$!
  # The buttons at 96 DPI (ui/window_layout.cpp), in the client area that Wine's X window shows.
  click_in "^$title\$" 62 204 || {
    echo "FAIL: the updater's window did not open"
    tail -5 "$journal" "$scratch/window-run.txt"
    return 1
  }
  wait_for "audio version read: 1.0.5" "$journal" 60 || { echo "FAIL: Check read no versions"; return 1; }
  wait_for "FWUpdate.exe: exit code" "$journal" 30
  sleep 1
  click_in "^$title\$" 172 204
  click_in "^== Warning ==\$" 20 20 Return || { echo "FAIL: Update asked nothing"; return 1; }
  wait_for "MCU programmed to 1.21" "$journal" 240 || { echo "FAIL: the window's Update did not update"; return 1; }
  # The restart question: No (its mnemonic).
  sleep 2
  click_in "^== Warning ==\$" 20 20 n || { echo "FAIL: no restart question"; return 1; }
  sleep 1
  click_in "^$title\$" 300 400 alt+F4
  wait_for "Zentor_FwUpdate: exit code=0x0000" "$journal" 30 || { echo "FAIL: the window did not end with 0"; return 1; }
  wait "$pid" || true
  grep -qF "device disabled: USB\\VID_2F7A&PID_3082" "$journal" && grep -qF "device enabled: USB\\VID_2F7A&PID_3082" "$journal" ||
    { echo "FAIL: the dock's network adapter was not switched around the update"; return 1; }
  ! grep -q "restart requested" "$journal" || { echo "FAIL: restarted after No"; return 1; }
  grep -qx "Mcu=1.21" <(tr -d '\r' <"$pc/dock.ini") || { echo "FAIL: the dock was not updated"; return 1; }
  echo "ok: the window's Check and Update updated the dock"
}
# The scenario tests in lanes, each a prefix and a server of its own (the PC's waits are mostly
# sleeps, so lanes overlap well even on two cores), beside the window's Update on the first prefix.
# The lanes' prefixes are booted first, side by side: booting is hard work for the processors, which
# the window's test would otherwise have to share.
lanes=${WINE_LANES:-3}
lane_pids=()
for lane in $(seq 0 $((lanes - 1))); do
  WINEPREFIX=$scratch/lane$lane bash scripts/wine-pc.sh "$scratch/lane$lane" "$winepc" >"$scratch/lane$lane.log" 2>&1 &
  lane_pids+=($!)
done
for lane in $(seq 0 $((lanes - 1))); do
  wait "${lane_pids[$lane]}" || { echo "FAIL: the prefix of lane $((lane + 1)) was not made"; status=1; }
done
lane_pids=()
for lane in $(seq 0 $((lanes - 1))); do
  WINEPREFIX=$scratch/lane$lane ZENTOR_WINE_PREFIX=$scratch/lane$lane ZENTOR_WINE_PC_BIN=$winepc \
    GTEST_TOTAL_SHARDS=$lanes GTEST_SHARD_INDEX=$lane \
    timeout 900 "$host/bin/wine_pc_tests" --gtest_brief=1 </dev/null >"$scratch/lane$lane.log" 2>&1 &
  lane_pids+=($!)
done
echo "== the window's Check and Update with the emulated dock (Wine)"
window_update || status=1
for lane in $(seq 0 $((lanes - 1))); do
  echo "== wine_pc_tests, lane $((lane + 1)) of $lanes"
  wait "${lane_pids[$lane]}" || status=1
  grep -v '^Running main()' "$scratch/lane$lane.log" || true
done
echo "the Windows PC under Wine: $((SECONDS - wine_pc_start)) s"

exit $status
