#!/usr/bin/env bash
# The high-score service under load on loopback, all in one run:
#  - table requests per second (wrk, 10 and 100 connections) against top10d, and against nginx serving a
#    file of the same size and content, as the yardstick, with the ratio (the goal is at least 0.8);
#  - submission latency, 50th and 99th percentile, with 100 clients posting signed entries at once;
#  - the same load on the PostgreSQL backend, against one instance and against two instances sharing one
#    database (the load spread evenly over both), when PostgreSQL is installed;
#  - the service under attack (bench/top10/Top10Attack.cpp): compression bombs that expand to 1 GiB (goal:
#    refused, under 16 MiB of growth), 1,000 idle and 300 slow connections while /healthz is asked every
#    50 ms (goal: every probe answered, p99 under 100 ms), and a flood from 250,000 IPv6 /64s behind the
#    trusted proxy (the rate limit's memory stays bounded).
# usage: bench/top10/bench.sh [BUILD]   (BENCH_SECONDS, BENCH_CLIENTS, BENCH_PER_CLIENT to change the load)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
top10d=$build/server/top10d
load=$build/bench/top10/top10_load
attack=$build/bench/top10/top10_attack
seconds=${BENCH_SECONDS:-5}
clients=${BENCH_CLIENTS:-100}
per_client=${BENCH_PER_CLIENT:-30}
for tool in wrk nginx; do
  command -v $tool >/dev/null || [ -x /usr/sbin/$tool ] || { echo "bench: $tool is missing (apt-get install $tool)"; exit 1; }
done
nginx=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d)
chmod 755 "$work"
pids=()
pg_stop=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ ${#pg_stop[@]} -eq 0 ] || "${pg_stop[@]}" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# top10d on a free port with the given database, the game's key, its request log in a file; its URL in
# started. Without further arguments: no rate limit and no cap per address (all load comes from loopback).
printf 'Sk3D-7f2a9c41e8b05d36-Tolm5\n' >"$work/key"
chmod 600 "$work/key"
started=""
start_top10d() {
  local n=$((${#pids[@]} + 1))
  local options=("${@:2}")
  [ ${#options[@]} -gt 0 ] || options=(--rate-limit 0 --max-connections-per-address 0 --accept-unverified)
  "$top10d" --listen 127.0.0.1:0 --db "$1" --key-file "$work/key" "${options[@]}" \
    >"$work/top10d-$n.out" 2>"$work/top10d-$n.log" &
  pids+=($!)
  for _ in $(seq 100); do grep -q '^listening' "$work/top10d-$n.out" 2>/dev/null && break; sleep 0.05; done
  local port
  port=$(sed -n 's/^listening 127\.0\.0\.1://p' "$work/top10d-$n.out")
  [ -n "$port" ] || { echo "bench: top10d did not start"; cat "$work/top10d-$n.log"; exit 1; }
  started=http://127.0.0.1:$port
}

free_port() {
  for p in $(seq "$1" $(($1 + 999))); do
    (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null && continue
    echo "$p"
    return
  done
}

start_top10d "$work/top10.db"
url=$started

# A full table: ten rows with names of the longest kind.
"$load" submit "$url" 1 10 >/dev/null
mkdir -p "$work/www" "$work/nginx"
"$load" get "$url" /skarvel3d/top10.txt >"$work/www/top10.txt"
chmod -R a+rX "$work/www"
size=$(stat -c %s "$work/www/top10.txt")

# nginx on the next free port, serving the same bytes.
nginx_port=$(free_port 52000)
user_line=""
[ "$(id -u)" = 0 ] && user_line="user root;"
cat >"$work/nginx/nginx.conf" <<CONF
$user_line
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    location / { default_type text/plain; }
  }
}
CONF
"$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
pids+=($!)
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/$nginx_port) 2>/dev/null && break; sleep 0.05; done

# wrk's figures: requests per second, then the 50th and 99th percentile of latency. Several URLs (the
# instances of one service) share the connections and run at once; their rates add up. The rate is left
# in last_rps.
last_rps=0
measure() {
  local label=$1 connections=$clients
  shift
  if [ "$1" = "-c" ]; then connections=$2; shift 2; fi
  local n=$# i=0 url wrk_pids=()
  for url in "$@"; do
    i=$((i + 1))
    wrk -t$((n < 2 ? 2 / n : 1)) -c$((connections / n)) -d"${seconds}s" --latency "$url" >"$work/wrk-$i.out" &
    wrk_pids+=($!)
  done
  wait "${wrk_pids[@]}"
  local rps p50 p99 errors
  rps=$(cat "$work"/wrk-*.out | awk '/^Requests\/sec:/ {sum += $2} END {printf "%.2f", sum}')
  p50=$(awk '$1 == "50%" {print $2}' "$work"/wrk-*.out | paste -sd /)
  p99=$(awk '$1 == "99%" {print $2}' "$work"/wrk-*.out | paste -sd /)
  errors=$(cat "$work"/wrk-*.out | grep -E 'Non-2xx|Socket errors' | tr -s ' ' | paste -sd ';' || true)
  rm -f "$work"/wrk-*.out
  printf '%-14s %10s req/s   latency p50 %-9s p99 %-9s %s\n' "$label" "$rps" "$p50" "$p99" "${errors:-no errors}"
  last_rps=$rps
}

# PostgreSQL: a private server in the work folder on a free loopback port, run as its own user when we
# are root; one database per configuration.
pg_bin=$(pg_config --bindir 2>/dev/null || true)
pg_urls=()
if [ -x "$pg_bin/initdb" ] && [ -x "$pg_bin/pg_ctl" ]; then
  as_pg=()
  if [ "$(id -u)" = 0 ]; then
    as_pg=(runuser -u postgres --)
    id postgres >/dev/null 2>&1 || as_pg=(runuser -u nobody --)
  fi
  mkdir "$work/pg"
  [ ${#as_pg[@]} -eq 0 ] || chown "${as_pg[2]}" "$work/pg"
  pg_port=$(free_port 53000)
  (cd "$work/pg" && "${as_pg[@]}" "$pg_bin/initdb" -D "$work/pg/data" -U top10 -A trust -E UTF8 --locale=C \
    --no-sync --no-instructions >"$work/pg-init.log" 2>&1) || { echo "bench: initdb failed"; cat "$work/pg-init.log"; exit 1; }
  (cd "$work/pg" && "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w \
    -o "-c listen_addresses=127.0.0.1 -c port=$pg_port -c unix_socket_directories=''" start >/dev/null) ||
    { echo "bench: PostgreSQL did not start"; cat "$work/pg/server.log"; exit 1; }
  pg_stop=(bash -c "cd '$work/pg' && ${as_pg[*]} '$pg_bin/pg_ctl' -D '$work/pg/data' -m immediate stop")
  for db in one two; do
    "$pg_bin/psql" -q -h 127.0.0.1 -p "$pg_port" -U top10 -d postgres -c "CREATE DATABASE $db"
  done
  start_top10d "postgresql://top10@127.0.0.1:$pg_port/one"
  pg_one=$started
  start_top10d "postgresql://top10@127.0.0.1:$pg_port/two"
  pg_two_a=$started
  start_top10d "postgresql://top10@127.0.0.1:$pg_port/two"
  pg_two_b=$started
  for u in "$pg_one" "$pg_two_a"; do "$load" submit "$u" 1 10 >/dev/null; done
fi

# The machine is shared: top10d and nginx take turns, three rounds each, and the median of the three
# ratios is the figure.
rounds=${BENCH_ROUNDS:-3}
echo "table requests: ${seconds}s each, body $size bytes, $(nproc) cores shared by server and wrk; both log each request"
for connections in 10 100; do
  echo "-- $connections connections, $rounds rounds"
  ratios=()
  for _ in $(seq "$rounds"); do
    measure top10d -c $connections "$url/skarvel3d/top10.txt"
    ours=$last_rps
    measure nginx -c $connections "http://127.0.0.1:$nginx_port/top10.txt"
    ratios+=("$(awk -v a="$ours" -v b="$last_rps" 'BEGIN { printf "%.2f", a / b }')")
  done
  median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  echo "top10d / nginx at $connections connections: ${ratios[*]}, median $median (goal: at least 0.80)"
done
if [ ${#pg_stop[@]} -gt 0 ]; then
  echo "-- $clients connections, PostgreSQL"
  measure "top10d-pg" "$pg_one/skarvel3d/top10.txt"
  measure "top10d-pg x2" "$pg_two_a/skarvel3d/top10.txt" "$pg_two_b/skarvel3d/top10.txt"
fi
echo "submissions: $clients clients x $per_client signed entries, each acknowledged after its commit"
printf '%-14s ' sqlite; "$load" submit "$url" "$clients" "$per_client" | paste -sd ' '
if [ ${#pg_stop[@]} -gt 0 ]; then
  printf '%-14s ' "postgresql"; "$load" submit "$pg_one" "$clients" "$per_client" | paste -sd ' '
  printf '%-14s ' "postgresql x2"; "$load" submit "$pg_two_a,$pg_two_b" "$clients" "$per_client" | paste -sd ' '
else
  echo "postgresql: not installed (apt-get install postgresql), not measured"
fi

# The attacks meet a service with the default limits, behind the proxy (as the unit runs it), on its own
# database: its memory from /proc, /healthz asked from an address of its own.
start_top10d "$work/attacked.db" --trusted-proxy 127.0.0.1 --accept-unverified
attacked=$started
attacked_pid=${pids[-1]}
echo "under attack (default limits: 32 connections per address, 10 s per request)"
printf '%-12s ' bombs; "$attack" bomb "$attacked" "$attacked_pid" || echo "  goal missed"
printf '%-12s ' connections; "$attack" hold "$attacked" "$attacked_pid" 1000 300 "${BENCH_HOLD_SECONDS:-20}" || echo "  goal missed"
printf '%-12s ' flood; "$attack" flood "$attacked" "$attacked_pid" "${BENCH_FLOOD_ADDRESSES:-250000}" || echo "  failed"
