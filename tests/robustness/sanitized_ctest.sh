#!/usr/bin/env bash
# Runs the CTest suite of a RINGMATCH_SANITIZE build and prints the figures
# that docs/robustness.md quotes: the date, the number of tests, and the
# sanitizer reports found in their output (any report also fails its test).
#   sanitized_ctest.sh BUILD_DIR JOBS
set -uo pipefail
build_dir=$1 jobs=$2
log=$build_dir/sanitized-ctest.log
ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure >"$log" 2>&1
rc=$?
cat "$log"
tests=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log")
failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$log")
reports=$(grep -cE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log")
echo "sanitize: $(date -u '+%Y-%m-%d %H:%M UTC'): ${tests:-0} CTest tests, ${failed:-?} failed, $reports sanitizer reports"
exit "$rc"
