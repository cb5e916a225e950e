#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in a plain build and in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer that halts on the first report. Then every
# fuzzing harness runs for a few seconds from its seed corpus (scripts/fuzz.sh, clang build), and the
# Windows programs are cross-built and tested under Wine (scripts/test-windows.sh). At the end (also
# after a failure) a table tells the seconds each phase took.
set -euo pipefail
cd "$(dirname "$0")/.."

phases=()
phase_start=$SECONDS
phase_name=
# phase NAME: ends the running phase (recording its seconds) and starts the next.
phase() {
  if [ -n "$phase_name" ]; then phases+=("$phase_name|$((SECONDS - phase_start))"); fi
  phase_name=$1
  phase_start=$SECONDS
  [ -z "$phase_name" ] || echo "== $phase_name"
}
report() {
  local status=$?
  phase ""
  echo
  printf '%-44s %8s\n' phase seconds
  local entry
  for entry in "${phases[@]}"; do printf '%-44s %8s\n' "${entry%|*}" "${entry##*|}"; done
  printf '%-44s %8s\n' total "$SECONDS"
  [ "$status" = 0 ] || echo "test.sh: failed (status $status)"
}
trap report EXIT

phase "installing what is missing"
bash scripts/install-deps.sh

jobs=$(nproc)
build_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  ninja -C "$dir" -j "$jobs"
}
test_suite() {
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$1" --output-on-failure -j "$jobs"
}

phase "plain build"
build_suite build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
phase "plain tests"
test_suite build/plain
phase "sanitizer build"
build_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DZENTOR_SANITIZE=ON
phase "sanitizer tests"
test_suite build/asan
phase "fuzzing harnesses, ${FUZZ_SECONDS:-5} s each (build included)"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-5}"
# The Windows build takes its version-information tool from the plain build above.
phase "Windows build and tests under Wine"
JOBS=$jobs ZENTOR_HOST_BUILD=build/plain bash scripts/test-windows.sh
phase ""
