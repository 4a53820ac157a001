#!/usr/bin/env bash
# Record size of a ten-minute flight and the CPU time top10d spends flying it again.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cmake --build "$build" --target record_bench >/dev/null
"$build/bench/record/record_bench" 20
# The engine's camera against the rules' own: needs a display (a private Xvfb when there is none).
root=$(cd "$(dirname "$0")/../.." && pwd)
cmake --build "$build" --target engine_agreement >/dev/null
"$root/scripts/with-xvfb.sh" "$build/bench/record/engine_agreement" 6
