#!/usr/bin/env bash
# The main job on the built-in simulated PC: a PC with an older dock, a newer firmware package,
# the version listing, the update, and the check afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build/plain Zentor_FwUpdate Halvet zentor-sim zentor-dock-tool zentor-system-tool >/dev/null

bin=$PWD/build/plain/bin
demo=$(mktemp -d /tmp/zentor-demo-XXXXXX)
"$bin/zentor-sim" new-pc "$demo/pc"
"$bin/zentor-sim" new-package "$demo/pkg"
export ZENTOR_SIM_ROOT=$demo/pc
# Minutes of prescribed waiting pass in moments.
export ZENTOR_SIM_TIME_SCALE=${ZENTOR_SIM_TIME_SCALE:-1000}
cd "$demo/pkg"

step() { printf '\n=== %s\n' "$*"; }
run() {
  set +e
  ./Zentor_FwUpdate "$@"
  local code=$?
  set -e
  printf '\n(exit code %d; full code: %s)\n' "$code" "$(grep 'Zentor_FwUpdate: exit code' "$ZENTOR_SIM_ROOT/journal.log" | tail -1 | sed 's/.*exit code=//')"
}

step "the dock before the update: Zentor_FwUpdate /v"
run /v
step "is an update required? Zentor_FwUpdate 1 /s (1: yes)"
run 1 /s
step "update silently: Zentor_FwUpdate /u /s"
run /u /s
step "the dock after the update: Zentor_FwUpdate /v /s /l"
run /v /s /l
cat ./*_VERSION.log
step "is an update required now? Zentor_FwUpdate 1 /s (0: no)"
run 1 /s
step "what happened to the simulated hardware"
grep -E "programmed|MCU command 4[37]|device (dis|en)abled|power setting|registry|execution policy|Enable=|restart|Zentor_FwUpdate: exit code" \
  "$ZENTOR_SIM_ROOT/journal.log" | cut -c25-
printf '\nThe simulated PC and package are in %s\n' "$demo"
