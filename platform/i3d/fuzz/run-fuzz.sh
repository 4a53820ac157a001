#!/usr/bin/env bash
# Fuzzes the engine's image and mesh loading (checks, then Irrlicht's decoders) with libFuzzer and
# AddressSanitizer; I3D_FUZZ_ONLY=images or =meshes keeps a run to one side.
# Usage: platform/i3d/fuzz/run-fuzz.sh [seconds=600] [build dir=build-fuzz]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=${1:-600}
build=${2:-$root/build-fuzz}
[ -f "$build/CMakeCache.txt" ] ||
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target i3d_load_fuzz i3d_load_fuzz_seeds >/dev/null
corpus="$build/i3d-load-fuzz-corpus"
mkdir -p "$corpus" "$build/i3d-load-fuzz-artifacts"
"$build/platform/i3d/i3d_load_fuzz_seeds" "$corpus"
exec "$build/platform/i3d/i3d_load_fuzz" "$corpus" -dict="$here/load.dict" -max_total_time="$seconds" \
  -max_len=4096 -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 \
  -artifact_prefix="$build/i3d-load-fuzz-artifacts/"
