#!/usr/bin/env bash
# A flight of the real game on the real engine, steered by a script for 60 seconds from the menu's click on
# the plane: the frames the game counts as slow (its one-second average under 28) and the frame interval.
# Beside it, as the yardstick of how busy the machine was, plain Irrlicht paced to the same limit of 30.
# usage: bench/flight/bench.sh [BUILD]   (needs DISPLAY, or starts Xvfb; SECONDS_FLOWN to change the time)
# The window opens as large as the display allows: on a screen of 1920x1440 (say `Xvfb :5 -screen 0 1920x1440x24`
# and DISPLAY=:5) the flight is drawn at 1600x1200; the suite's Xvfb of 1024x768 keeps 800x600.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
if [ -z "${DISPLAY:-}" ]; then exec "$here/../../scripts/with-xvfb.sh" "$0" "$build"; fi
cmake --build "$build" -j2 --target flight_bench plain_tunnel >/dev/null
seconds=${SECONDS_FLOWN:-60}

echo "flight of ${seconds}s from the menu's click (interval in ms)"
ALSOFT_DRIVERS=null "$build/bench/flight/flight_bench" "$seconds" 2>/dev/null | sed 's/^/  /'
echo "yardstick, plain Irrlicht at limit 30 right after:"
echo "  $("$build/bench/engine/plain_tunnel" 300 30 2>/dev/null | grep -E '^limit ')"
