#!/usr/bin/env bash
# Runs the fuzzers of a RINGMATCH_FUZZ build side by side for FUZZ_SECONDS
# seconds (default 60), each from a copy of its seed corpus in
# fuzz/corpus/<target>/, and fails on any finding: a crash, a sanitizer report,
# a leak, a failed check or a run slower than 10 s. Findings land in
# <build>/fuzz-run/findings/<target>/; reproduce one with
#   FUZZ_VERBOSE=1 <build>/fuzz/<target>_fuzzer <file>
#   fuzz/run-fuzzers.sh BUILD_DIR
set -euo pipefail

build_dir=$(cd "$1" && pwd)
seconds=${FUZZ_SECONDS:-60}
source_dir=$(cd "$(dirname "$0")" && pwd)
out=$build_dir/fuzz-run
# The modules with a seed corpus: a module's fuzzing starts with its folder
# fuzz/corpus/<module>/.
targets=()
for corpus in "$source_dir"/corpus/*/; do
  targets+=("$(basename "$corpus")")
done

rm -rf "$out"
for target in "${targets[@]}"; do
  mkdir -p "$out/corpus/$target" "$out/findings/$target"
  cp "$source_dir/corpus/$target/"* "$out/corpus/$target/"
  (
    # Allocations a gateway cannot get return null (and become its
    # outOfMemory error) instead of ending the run.
    rc=0
    ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
      UBSAN_OPTIONS=print_stacktrace=1 \
      "$build_dir/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$out/findings/$target/" \
      "$out/corpus/$target" >"$out/$target.log" 2>&1 || rc=$?
    echo "$rc" >"$out/$target.rc"
  ) &
done
wait

failed=0
passed=0
for target in "${targets[@]}"; do
  rc=$(cat "$out/$target.rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$target.log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/$target.log")
  findings=$(find "$out/findings/$target" -type f | wc -l)
  corpus=$(find "$out/corpus/$target" -type f | wc -l)
  echo "fuzz ${target}: ${runs:-0} executions in ${seconds} s (${speed:-0}/s), corpus ${corpus}, findings ${findings}, exit ${rc}"
  if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then
    failed=$((failed + 1))
    echo "---- last lines of $out/$target.log" >&2
    tail -n 40 "$out/$target.log" >&2
  else
    passed=$((passed + 1))
  fi
done
echo "fuzzers: $(date -u '+%Y-%m-%d %H:%M UTC'): $passed passed, $failed failed"
[ "$failed" -eq 0 ]
