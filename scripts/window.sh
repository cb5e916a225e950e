#!/usr/bin/env bash
# Opens the updater's window on this display: a fresh simulated PC with an older dock, a newer
# firmware package, and Zentor_FwUpdate started there without arguments. Needs an X display.
#
#   bash scripts/window.sh [--dpi 120]    (--dpi: the PC's screen DPI instead of the display's)
set -euo pipefail
cd "$(dirname "$0")/.."
dpi=
if [ "${1:-}" = --dpi ]; then
  dpi=${2:?--dpi needs a number}
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "window.sh: no display (DISPLAY is not set); e.g. run it under xvfb-run, or use scripts/demo.sh" >&2
  exit 1
fi
build=${ZENTOR_BUILD:-build/plain}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" Zentor_FwUpdate Halvet zentor-sim zentor-dock-tool zentor-system-tool >/dev/null

bin=$PWD/$build/bin
session=$(mktemp -d /tmp/zentor-window-XXXXXX)
"$bin/zentor-sim" new-pc "$session/pc" >/dev/null
"$bin/zentor-sim" new-package "$session/pkg" >/dev/null
[ -n "$dpi" ] && "$bin/zentor-sim" --pc "$session/pc" pc set Screen "Dpi=$dpi" >/dev/null
export ZENTOR_SIM_ROOT=$session/pc
# Minutes of prescribed waiting pass in seconds.
export ZENTOR_SIM_TIME_SCALE=${ZENTOR_SIM_TIME_SCALE:-20}
echo "PC and package in $session; the PC's journal: $session/pc/journal.log"
cd "$session/pkg"
set +e
./Zentor_FwUpdate
code=$?
set -e
echo "Zentor_FwUpdate ended with $code ($(grep 'Zentor_FwUpdate: exit code' "$ZENTOR_SIM_ROOT/journal.log" | tail -1 | sed 's/.*exit code=//'))"
