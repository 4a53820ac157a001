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

# A run's result line; a run that could not open its window is tried again.
measure() {
  local out
  for _ in 1 2 3; do
    out=$("$@" 2>/dev/null | grep -E '^(engine_fps|plain_fps|limit) ') && { echo "$out"; return 0; }
  done
  echo "bench: $* gave no result" >&2
  return 1
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# Frames per second, and the CPU time of each program per frame (its renderer threads included), which
# other work on the machine disturbs less. The programs take turns, so both see the same conditions.
engine=(); plain=(); engine_cpu=(); plain_cpu=()
for _ in $(seq "$rounds"); do
  read -r _ fps _ cpu <<< "$(measure "$bin/engine_tunnel" uncapped "$frames")"
  engine+=("$fps"); engine_cpu+=("$cpu")
  read -r _ fps _ cpu <<< "$(measure "$bin/plain_tunnel" "$frames")"
  plain+=("$fps"); plain_cpu+=("$cpu")
done
e=$(printf '%s\n' "${engine[@]}" | median)
p=$(printf '%s\n' "${plain[@]}" | median)
ec=$(printf '%s\n' "${engine_cpu[@]}" | median)
pc=$(printf '%s\n' "${plain_cpu[@]}" | median)
echo "tunnel (1029 quads, 800x600, uncapped, median of $rounds runs of $frames frames)"
echo "  engine:         ${engine[*]} -> $e fps;  CPU ms/frame ${engine_cpu[*]} -> $ec"
echo "  plain Irrlicht: ${plain[*]} -> $p fps;  CPU ms/frame ${plain_cpu[*]} -> $pc"
awk -v e="$e" -v p="$p" -v ec="$ec" -v pc="$pc" \
  'BEGIN { printf "  engine / plain: frame rate %.3f, CPU per frame %.3f (goal: rate >= 0.90)\n", e / p, ec / pc }'

echo "frame pacing (limit 30, 600 frames; plain Irrlicht sleeping to the same deadlines as the yardstick)"
echo "  engine: $(measure "$bin/engine_tunnel" paced 600 30)"
echo "  plain:  $(measure "$bin/plain_tunnel" 600 30)"
