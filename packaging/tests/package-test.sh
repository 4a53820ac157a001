#!/usr/bin/env bash
# Builds both Debian packages, installs them on this machine with apt-get (dependencies pulled in), checks
# that `skarvel3d` starts from the PATH and that top10d serves the table as its unit starts it, runs lintian,
# and removes the packages again. Changes the system: run on demand (make package-test), as root.
# Usage: package-test.sh BUILD-DIR CLOSE-WINDOW-TOOL
set -euo pipefail
build=$(cd "$1" && pwd)
close_window=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
(cd "$build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
game_deb=$(ls "$build"/skarvel3d_*.deb)
service_deb=$(ls "$build"/skarvel3d-top10d_*.deb)
echo "== packages: $(basename "$game_deb") $(basename "$service_deb")"

echo "== lintian"
lintian --tag-display-limit 0 "$game_deb" "$service_deb" | tee "$build/lintian.txt" || true
if grep -q '^E:' "$build/lintian.txt"; then echo "lintian reports errors"; exit 1; fi

service_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq skarvel3d skarvel3d-top10d >/dev/null 2>&1 || true
}
trap cleanup EXIT

echo "== apt-get install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$game_deb" "$service_deb" >/dev/null
command -v skarvel3d
[ -f /etc/skarvel3d/top10d.key ] && [ "$(stat -c %U:%a /etc/skarvel3d/top10d.key)" = "skarvel3d-top10d:600" ]
[ -d /var/lib/skarvel3d ]

echo "== the service as its unit starts it"
exec_start=$(sed -n 's/^ExecStart=//p' /lib/systemd/system/skarvel3d-top10d.service)
if [ -d /run/systemd/system ]; then
  systemctl is-active skarvel3d-top10d.service
else
  # No systemd here: start it the way the unit would, as its own user.
  runuser -u skarvel3d-top10d -- $exec_start 2>"$build/top10d-package.log" &
  service_pid=$!
fi
ok=""
for _ in $(seq 50); do
  if curl -fsS http://127.0.0.1:47310/healthz >/dev/null 2>&1; then ok=1; break; fi
  sleep 0.1
done
[ -n "$ok" ] || { echo "top10d does not answer after install"; cat "$build/top10d-package.log"; exit 1; }
curl -fsS -o /dev/null -w '%{http_code}\n' http://127.0.0.1:47310/skarvel3d/top10.txt

echo "== the game from the PATH"
cd "$(mktemp -d)"
ALSOFT_DRIVERS=null skarvel3d >game.log 2>&1 &
game_pid=$!
"$close_window" Skarvel3D || { echo "no game window showing a picture"; cat game.log; kill -9 $game_pid; exit 1; }
status=0
wait "$game_pid" || status=$?
[ "$status" -eq 0 ] || { echo "exit code $status"; exit 1; }
echo "package test passed"
