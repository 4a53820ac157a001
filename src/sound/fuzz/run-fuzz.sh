#!/usr/bin/env bash
# Fuzzes DecodeSoundData with libFuzzer and AddressSanitizer.
# Usage: src/sound/fuzz/run-fuzz.sh [seconds=600] [build dir=build-fuzz]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-600}
build=${2:-$root/build-fuzz}
[ -f "$build/CMakeCache.txt" ] ||
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target sound_fuzz sound_fuzz_seeds >/dev/null
corpus="$build/sound-fuzz-corpus"
mkdir -p "$corpus" "$build/sound-fuzz-artifacts"
"$build/src/sound/sound_fuzz_seeds" "$corpus"
exec "$build/src/sound/sound_fuzz" "$corpus" -dict="$here/sound.dict" -max_total_time="$seconds" -max_len=16384 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/sound-fuzz-artifacts/"
