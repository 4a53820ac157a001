#!/usr/bin/env bash
# Runs the whole test suite of a build made with the asan preset (AddressSanitizer and
# UndefinedBehaviorSanitizer) with the sanitizers set strict: any report fails its test.
# Usage: scripts/sanitize/run-suite.sh [build dir=build-asan] [jobs=2] [more ctest options, e.g. -R Window]
#
# Every report goes to a file <build>/sanitizer-reports/report.<pid>, not to standard error: a program a test
# starts may have its output thrown away or be expected to fail, and a report exits with 1 like a refusal.
# The test kit claims the reports of the programs it starts and fails their test (tests/common/
# SanitizerReports.h); a report nobody claimed (a program started through a shell, say) fails the run here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build-asan}" && pwd)
jobs=${2:-2}
shift $(($# < 2 ? $# : 2))
reports=$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
log=log_path=$reports/report
export ASAN_OPTIONS=detect_stack_use_after_return=1:detect_leaks=1:$log
export LSAN_OPTIONS=suppressions=$here/lsan-suppressions.txt:print_suppressions=0:$log
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$log
status=0
"$root/scripts/with-xvfb.sh" ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || status=$?
unclaimed=$(find "$reports" -type f | sort)
if [ -n "$unclaimed" ]; then
  for report in $unclaimed; do
    echo "=== sanitizer report no test claimed: $report"
    cat "$report"
  done
  echo "run-suite: $(echo "$unclaimed" | wc -l) sanitizer report(s) that no test claimed (above)" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit $status
