#!/usr/bin/env bash
# The engine's frame rate on the flight's tunnel load against plain Irrlicht (uncapped), and its frame
# pacing at the limit of 30.
# usage: bench/engine/bench.sh [BUILD]   (needs DISPLAY, or starts Xvfb; ROUNDS, FRAMES to change the runs)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then exec "$here/../../scripts/with-xvfb.sh" "$0" "$build"; fi
bin=$build/bench/engine
rounds=${ROUNDS:-3}
frames=${FRAMES:-600}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

engine=(); plain=()
for _ in $(seq "$rounds"); do
  engine+=("$("$bin/engine_tunnel" uncapped "$frames" | awk '/engine_fps/ {print $2}')")
  plain+=("$("$bin/plain_tunnel" "$frames" | awk '/plain_fps/ {print $2}')")
done
e=$(printf '%s\n' "${engine[@]}" | median)
p=$(printf '%s\n' "${plain[@]}" | median)
echo "tunnel (1029 quads, 800x600, uncapped, median of $rounds runs of $frames frames)"
echo "  engine:        ${engine[*]} -> $e fps"
echo "  plain Irrlicht: ${plain[*]} -> $p fps"
awk -v e="$e" -v p="$p" 'BEGIN { printf "  engine / plain = %.3f (goal >= 0.90)\n", e / p }'

echo "frame pacing (limit 30, 600 frames)"
"$bin/engine_tunnel" paced 600 30 | sed 's/^/  /'
