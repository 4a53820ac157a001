#!/usr/bin/env bash
# Whole-program check: the running game plays the start of Data/5.ogg as its menu music.
# Runs GAME_DIR/skarvel3d with OpenAL Soft's wave-file writer as the sound device, records for a few seconds,
# ends the program and compares the recording with the decoded song.
# Usage: menu-music.sh GAME_DIR SOUND_MATCH [seconds=5]   (needs DISPLAY when the real engine is in Data/)
set -euo pipefail
game=$(cd "$1" && pwd)
match=$2
seconds=${3:-5}
[ -n "${DISPLAY:-}" ] || { echo "menu-music: no DISPLAY for the game's window: skipped"; exit 77; }
[ -f "$game/Data/5.ogg" ] || { echo "menu-music: $game/Data/5.ogg is missing"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[general]\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n[wave]\nfile = %s\n' \
  "$work/out.wav" > "$work/alsoft.conf"
(cd "$game" && ALSOFT_DRIVERS=wave ALSOFT_CONF="$work/alsoft.conf" exec ./skarvel3d) >"$work/game.log" 2>&1 &
pid=$!
sleep "$seconds"
# The writer records in real time; what it wrote so far is read even if the header was never completed.
cp "$work/out.wav" "$work/recorded.wav" 2>/dev/null || true
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ -s "$work/recorded.wav" ] || { echo "menu-music: nothing was recorded (no sound started)"; cat "$work/game.log"; exit 1; }
"$match" "$work/recorded.wav" "$game/Data/5.ogg" $((seconds > 4 ? 2 : 1))
