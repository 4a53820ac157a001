#!/usr/bin/env bash
# `make install` into a staging folder: the launcher starts the game from any working directory, its window
# opens, and closing the window ends the game with exit code 0. The desktop files must validate.
# Usage: install-test.sh BUILD-DIR CLOSE-WINDOW-TOOL
set -euo pipefail
build=$(cd "$1" && pwd)
close_window=$2
[ -n "${DISPLAY:-}" ] || { echo "no display: skipped"; exit 77; }
stage=$(mktemp -d)
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null || true
  rm -rf "$stage"
}
trap cleanup EXIT

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
for f in usr/bin/skarvel3d usr/lib/skarvel3d/skarvel3d usr/lib/skarvel3d/Data/I3DEngine.so \
         usr/lib/skarvel3d/Data/5.ogg usr/share/icons/hicolor/256x256/apps/skarvel3d.png; do
  [ -e "$stage/$f" ] || { echo "missing after install: $f"; exit 1; }
done
desktop-file-validate "$stage/usr/share/applications/skarvel3d.desktop"
appstreamcli validate --no-net --explain "$stage"/usr/share/metainfo/*.metainfo.xml >/dev/null || {
  appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml; exit 1; }

cd "$(mktemp -d)"
ALSOFT_DRIVERS=null "$stage/usr/bin/skarvel3d" >game.log 2>&1 &
game_pid=$!
# Once the game's window shows its picture it is closed as a window manager closes it.
"$close_window" Skarvel3D || { echo "no game window showing a picture:"; cat game.log; exit 1; }
status=0
for _ in $(seq 300); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game_pid" 2>/dev/null; then echo "the game did not end after its window was closed"; exit 1; fi
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || { echo "exit code $status"; cat game.log; exit 1; }
echo "installed game started from $(pwd) and ended with exit code 0"
