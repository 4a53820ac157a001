#!/usr/bin/env bash
# Runs the whole test suite of a build made with the asan preset (AddressSanitizer and
# UndefinedBehaviorSanitizer) with the sanitizers set strict: any report fails its test.
# Usage: scripts/sanitize/run-suite.sh [build dir=build-asan] [jobs=2] [more ctest options, e.g. -R Window]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-asan}
jobs=${2:-2}
shift $(($# < 2 ? $# : 2))
export ASAN_OPTIONS=detect_stack_use_after_return=1:detect_leaks=1
export LSAN_OPTIONS=suppressions=$here/lsan-suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$root/scripts/with-xvfb.sh" ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
