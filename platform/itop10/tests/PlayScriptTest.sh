#!/usr/bin/env bash
# `make play` brings its own high-score service: scripts/play.sh with a stand-in game that enters a score
# through the real library. Checks the data folder, the table (the house rows of a new service, beaten by the
# stand-in's 60 points), and that the service is gone afterwards.
# usage: PlayScriptTest.sh SOURCE_DIR ITOP10_SO TOP10D PROBE
set -euo pipefail
source_dir=$1 library=$2 top10d=$3 probe=$4

answers() { (exec 3<>/dev/tcp/127.0.0.1/47310) 2>/dev/null; }
if answers; then
  echo "something already listens on 127.0.0.1:47310; skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/game/Data" "$work/xdg"
ln -s "$library" "$work/game/Data/ITop10.so"
ln -s "$probe" "$work/game/skarvel3d"

# The probe posts entries without a flight: the service takes them as unverified.
export TOP10D_OPTIONS=--accept-unverified
run() { XDG_DATA_HOME="$work/xdg" TOP10D="$top10d" "$source_dir/scripts/play.sh" "$work/game" "$@"; }
fail() { echo "FAILED: $*"; echo "--- output"; echo "$out"; echo "--- service log"; cat "$work/xdg/skarvel3d/top10d.log" 2>/dev/null; exit 1; }

out=$(run)
grep -qx "upload 1 " <<<"$out" || fail "first upload"
grep -qx "row 0 Probe 60" <<<"$out" || fail "table after first upload"
grep -qx "row 1 Skarvel 50" <<<"$out" || fail "house table on the first visit"
grep -qx "row 9 Quirin 10" <<<"$out" || fail "house table's tenth row pushed down"
[ "$(cat "$work/xdg/skarvel3d/top10.key")" = "Sk3D-7f2a9c41e8b05d36-Tolm5" ] || fail "key file"
[ "$(stat -c %a "$work/xdg/skarvel3d/top10.key")" = 600 ] || fail "key file mode"
[ -s "$work/xdg/skarvel3d/top10.db" ] || fail "database"
answers && fail "service still running after the game"

# The next session finds the table kept.
out=$(XDG_DATA_HOME="$work/xdg" TOP10D="$top10d" "$source_dir/scripts/play.sh" "$work/game")
grep -qx "row 0 Probe 60" <<<"$out" || fail "table kept across sessions"
grep -qx "row 1 Probe 60" <<<"$out" || fail "second entry"
grep -qx "row 2 Skarvel 50" <<<"$out" || fail "house table once, not again"
[ "$(grep -c "^row .* Skarvel 50$" <<<"$out")" = 1 ] || fail "house table added twice"
answers && fail "service still running after the second game"
grep -q "stopped" "$work/xdg/skarvel3d/top10d.log" || fail "service not stopped cleanly"
echo "ok"
