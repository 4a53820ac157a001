#!/usr/bin/env bash
# The menu's frame pacing at its limit of 30 (the real menu on the real engine, timed like bench/engine's
# pacing, beside plain Irrlicht sleeping to the same deadlines), and the time from starting the game to its
# first menu frame.
# usage: bench/menu/bench.sh [BUILD]   (needs DISPLAY, or starts Xvfb; FRAMES, RUNS to change the runs;
#        YARDSTICK=OTHER_BUILD times that build's game start too, its runs alternating with BUILD's)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then exec "$here/../../scripts/with-xvfb.sh" "$0" "$build"; fi
cmake --build "$build" -j2 --target menu_pacing startup_time plain_tunnel skarvel3d >/dev/null
frames=${FRAMES:-600}

# A run's result line; a run that could not open its window is tried again.
measure() {
  local out
  for _ in 1 2 3; do
    out=$("$@" 2>/dev/null | grep -E '^(menu|limit) ') && { echo "$out"; return 0; }
  done
  echo "bench: $* gave no result" >&2
  return 1
}

echo "menu frame pacing (limit 30, $frames frames; interval percentiles in ms)"
echo "  menu:  $(ALSOFT_DRIVERS=null measure "$build/bench/menu/menu_pacing" "$frames")"
echo "  plain: $(measure "$build/bench/engine/plain_tunnel" "$frames" 30)"
yardstick=""
if [ -n "${YARDSTICK:-}" ]; then
  yardstick=$(cd "$YARDSTICK" && pwd)/game
  cmake --build "$YARDSTICK" -j2 --target skarvel3d >/dev/null
fi
"$build/bench/menu/startup_time" "$build/game" "${RUNS:-7}" $yardstick
