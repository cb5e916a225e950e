#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang into build/fuzz and runs each in turn for the
# given number of seconds (default 60), as many at a time as there are processors (FUZZ_JOBS), with
# a fixed seed so that a run can be repeated. Prints per harness what it ran and found; fails when any harness found a crash, a
# leak or a failed check (the input is then kept in build/fuzz/findings/<harness>/).
#
#   scripts/fuzz.sh [seconds] [harness...]       e.g. scripts/fuzz.sh 300 format profile_text
#   FUZZ_SEED=7 scripts/fuzz.sh 60                 another seed
#
# Reproduce a finding: build/fuzz/bin/fuzz_<harness> build/fuzz/findings/<harness>/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
seed=${FUZZ_SEED:-1}
# Absolute paths: the harnesses that read files change their current directory at start.
build=$PWD/build/fuzz

CXX=clang++ CC=clang cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTOR_FUZZ=ON \
  >/dev/null
ninja -C "$build" -j "$(nproc)" fuzzers

if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  harnesses=()
  for src in fuzz/*.cpp; do
    harnesses+=("$(basename "$src" .cpp)")
  done
fi

# run_one NAME: runs one harness and writes its row of the table (and "FAILED" on a finding) into
# build/fuzz/rows/NAME.
run_one() {
  local name=$1
  local bin="$build/bin/fuzz_$name"
  # Inputs found during the run go to a scratch corpus; the seeds in the repository stay as they are.
  local work="$build/corpus/$name"
  local findings="$build/findings/$name"
  local log="$build/logs/$name.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("$PWD/fuzz/corpus/$name")
  local status=0
  # The time it really ran: a finding ends a run early, and libFuzzer gives 0 exec/s for a run of
  # less than a second, which reads like a harness that hardly runs.
  local started=$SECONDS
  # -close_fd_mask=1: the parsers' own console lines (usage texts and the like) are not wanted here.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$bin" -seed="$seed" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=8192 -timeout=10 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/" "$work" "${seeds[@]}" \
    >"$log" 2>&1 || status=$?
  local ran=$((SECONDS - started))
  local last execs rate cov ft result=ok
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  if [ "$status" -ne 0 ]; then
    result="FOUND ($(grep -m1 -E 'ERROR:|check failed' "$log" || echo "exit $status")) -> $findings"
  fi
  printf '%-16s %6s %10s %8s %8s %8s %s\n' "$name" "$ran" "${execs:-?}" "${rate:-?}" "${cov:-?}" \
    "${ft:-?}" "$result" >"$build/rows/$name"
  [ "$status" -eq 0 ] || echo FAILED >>"$build/rows/$name"
}

# FUZZ_JOBS harnesses at a time (default: one per processor); each is one process on one core, so
# each still runs its seconds in full.
fuzz_jobs=${FUZZ_JOBS:-$(nproc)}
rm -rf "$build/rows"
mkdir -p "$build/rows"
running=0
for name in "${harnesses[@]}"; do
  if [ "$running" -ge "$fuzz_jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
wait

failed=()
printf '%-16s %6s %10s %8s %8s %8s %s\n' harness ran_s execs exec/s cov ft result
for name in "${harnesses[@]}"; do
  head -n1 "$build/rows/$name"
  ! grep -qx FAILED "$build/rows/$name" || failed+=("$name")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (logs in build/fuzz/logs/)" >&2
  exit 1
fi
echo "fuzzing: ${#harnesses[@]} harnesses, ${seconds} s each, seed $seed, nothing found"
