#!/usr/bin/env bash
# Runs the whole test suite of a build made with the asan preset (AddressSanitizer and
# UndefinedBehaviorSanitizer) with the sanitizers set strict: any report fails its test.
# Usage: scripts/sanitize/run-suite.sh [build dir=build-asan] [jobs=2] [more ctest options, e.g. -R Window]
#
# A program a test starts may be expected to fail, or have its output thrown away. So a report ends its
# program with SIGABRT (abort_on_error), never with the exit code 1 of an orderly refusal, and the reports of
# AddressSanitizer and LeakSanitizer go to files <build>/sanitizer-reports/report.<pid> (UndefinedBehavior-
# Sanitizer beside it writes to standard error only). The test kit claims the reports of the programs it
# starts and fails their test (tests/common/SanitizerReports.h); a report file nobody claimed (a program
# started through a shell, say) fails the run here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build-asan}" && pwd)
jobs=${2:-2}
shift $(($# < 2 ? $# : 2))
reports=$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
common=abort_on_error=1:log_path=$reports/report
export ASAN_OPTIONS=detect_stack_use_after_return=1:detect_leaks=1:$common
export LSAN_OPTIONS=suppressions=$here/lsan-suppressions.txt:print_suppressions=0:$common
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$common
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
