#!/usr/bin/env bash
# Load time of an Ogg Vorbis song against oggdec, and peak memory during the load.
# Usage: bench/sound/bench.sh [build dir=build] [song=<build>/game/Data/5.ogg, else a generated one] [runs=7]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target sound_load_bench >"$build/sound_load_bench.log" 2>&1 || { cat "$build/sound_load_bench.log"; exit 1; }
song=${2:-$build/game/Data/5.ogg}
ALSOFT_DRIVERS=null "$build/bench/sound/sound_load_bench" "$song" "${3:-7}"
