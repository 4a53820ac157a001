#!/usr/bin/env bash
# Runs a command with an X display: the one we have, or a private Xvfb started for it.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then exec "$@"; fi
for n in $(seq 90 120); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
  Xvfb :$n -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  # A busy machine can take a while to start it.
  for _ in $(seq 300); do DISPLAY=:$n xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  if DISPLAY=:$n xdpyinfo >/dev/null 2>&1; then
    trap 'kill $xvfb 2>/dev/null || true' EXIT
    DISPLAY=:$n "$@"
    exit $?
  fi
  kill $xvfb 2>/dev/null || true
done
echo "with-xvfb: could not start Xvfb" >&2
exit 1
