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

if [ "${1:-}" != "--no-build" ]; then
  bash scripts/build-windows.sh
fi
tests=(windows_unit_tests windows_smoke_tests windows_differential_tests)
ninja -C build/windows/cross -j "$jobs" "${tests[@]}"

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
exit $status
