#!/usr/bin/env bash
# Record size of a ten-minute flight and the CPU time top10d spends flying it again.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cmake --build "$build" --target record_bench >/dev/null
"$build/bench/record/record_bench" 20
