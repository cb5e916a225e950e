#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang into build/fuzz and runs each in turn for the
# given number of seconds (default 60), one process at a time, with a fixed seed so that a run can
# be repeated. Prints per harness what it ran and found; fails when any harness found a crash, a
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

failed=()
printf '%-16s %6s %10s %8s %8s %8s %s\n' harness ran_s execs exec/s cov ft result
for name in "${harnesses[@]}"; do
  bin="$build/bin/fuzz_$name"
  # Inputs found during the run go to a scratch corpus; the seeds in the repository stay as they are.
  work="$build/corpus/$name"
  findings="$build/findings/$name"
  log="$build/logs/$name.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("$PWD/fuzz/corpus/$name")
  status=0
  # The time it really ran: a finding ends a run early, and libFuzzer gives 0 exec/s for a run of
  # less than a second, which reads like a harness that hardly runs.
  started=$SECONDS
  # -close_fd_mask=1: the parsers' own console lines (usage texts and the like) are not wanted here.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$bin" -seed="$seed" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=8192 -timeout=10 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/" "$work" "${seeds[@]}" \
    >"$log" 2>&1 || status=$?
  ran=$((SECONDS - started))
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  result=ok
  if [ "$status" -ne 0 ]; then
    result="FOUND ($(grep -m1 -E 'ERROR:|check failed' "$log" || echo "exit $status")) -> $findings"
    failed+=("$name")
  fi
  printf '%-16s %6s %10s %8s %8s %8s %s\n' "$name" "$ran" "${execs:-?}" "${rate:-?}" "${cov:-?}" \
    "${ft:-?}" "$result"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (logs in build/fuzz/logs/)" >&2
  exit 1
fi
echo "fuzzing: ${#harnesses[@]} harnesses, ${seconds} s each, seed $seed, nothing found"
