#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in a plain build and in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer that halts on the first report. Then every
# fuzzing harness runs for a few seconds from its seed corpus (scripts/fuzz.sh, clang build), and the
# Windows programs are cross-built and tested under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  ninja -C "$dir" -j "$jobs"
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== plain build"
run_suite build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== sanitizer build"
run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DZENTOR_SANITIZE=ON
echo "== fuzzing harnesses, ${FUZZ_SECONDS:-5} s each"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-5}"
echo "== Windows build, tests under Wine"
JOBS=$jobs bash scripts/test-windows.sh
