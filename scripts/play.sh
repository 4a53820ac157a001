#!/usr/bin/env bash
# Starts the game from its own folder (it opens Data/... relative to the working directory). The high-score
# service runs beside it on this machine while the game runs, so the online table works out of the box:
# database and key in ${XDG_DATA_HOME:-~/.local/share}/skarvel3d, log in top10d.log there.
set -uo pipefail
game_dir=$(cd "${1:-build/game}" && pwd)
top10d=${TOP10D:-$game_dir/../server/top10d}
data_dir=${XDG_DATA_HOME:-$HOME/.local/share}/skarvel3d
# The address the game looks for its service at, as the build beside top10d wrote it.
top10_listen=""
defaults="$(dirname "$top10d")/../service-defaults.sh"
[ -f "$defaults" ] && . "$defaults"
host=${top10_listen%:*}
port=${top10_listen##*:}
service_pid=""

# True when something answers the health check on the service's address.
service_answers() {
  (
    exec 3<>"/dev/tcp/$host/$port" || exit 1
    printf 'GET /healthz HTTP/1.0\r\nHost: %s\r\n\r\n' "$host" >&3
    IFS= read -r -t 2 status <&3 && [[ $status == *" 200 "* ]]
  ) 2>/dev/null
}

stop_service() {
  if [ -n "$service_pid" ]; then
    kill -TERM "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
    service_pid=""
  fi
}
trap stop_service EXIT
trap 'exit 130' INT TERM

if [ -z "$top10_listen" ]; then
  echo "play: $defaults is missing; the online table will not be reachable" >&2
elif service_answers; then
  echo "play: a high-score service already answers on $host:$port; the game uses it" >&2
elif [ ! -x "$top10d" ]; then
  echo "play: $top10d is missing; the online table will not be reachable" >&2
else
  mkdir -p "$data_dir"
  log="$data_dir/top10d.log"
  # Keep the log from growing without end.
  if [ -f "$log" ] && [ "$(stat -c %s "$log")" -gt 1048576 ]; then mv -f "$log" "$log.old"; fi
  # TOP10D_OPTIONS: further options for the service (word-split), e.g. --accept-unverified.
  # shellcheck disable=SC2086
  "$top10d" --listen "$host:$port" --db "$data_dir/top10.db" --key-file "$data_dir/top10.key" --init-key \
    --house-table ${TOP10D_OPTIONS:-} >/dev/null 2>>"$log" &
  service_pid=$!
  for _ in $(seq 50); do
    service_answers && break
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! service_answers; then
    echo "play: the high-score service did not start (see $log); playing without it" >&2
    stop_service
  fi
fi

cd "$game_dir"
./skarvel3d
status=$?
exit $status
