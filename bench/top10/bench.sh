#!/usr/bin/env bash
# The high-score service under load on loopback, all in one run:
#  - table requests per second (wrk, 100 connections) against top10d, and against nginx serving a file of
#    the same size and content, as the yardstick;
#  - submission latency, 50th and 99th percentile, with 100 clients posting signed entries at once.
# usage: bench/top10/bench.sh [BUILD]   (BENCH_SECONDS, BENCH_CLIENTS, BENCH_PER_CLIENT to change the load)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
top10d=$build/server/top10d
load=$build/bench/top10/top10_load
seconds=${BENCH_SECONDS:-10}
clients=${BENCH_CLIENTS:-100}
per_client=${BENCH_PER_CLIENT:-30}
for tool in wrk nginx; do
  command -v $tool >/dev/null || [ -x /usr/sbin/$tool ] || { echo "bench: $tool is missing (apt-get install $tool)"; exit 1; }
done
nginx=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# top10d on a free port, with the game's key, no rate limit, its request log in a file.
printf 'Sk3D-7f2a9c41e8b05d36-Tolm5\n' >"$work/key"
chmod 600 "$work/key"
"$top10d" --listen 127.0.0.1:0 --db "$work/top10.db" --key-file "$work/key" --rate-limit 0 \
  >"$work/top10d.out" 2>"$work/top10d.log" &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening' "$work/top10d.out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^listening 127\.0\.0\.1://p' "$work/top10d.out")
[ -n "$port" ] || { echo "bench: top10d did not start"; cat "$work/top10d.log"; exit 1; }
url=http://127.0.0.1:$port

# A full table: ten rows with names of the longest kind.
"$load" submit "$url" 1 10 >/dev/null
mkdir -p "$work/www" "$work/nginx"
"$load" get "$url" /skarvel3d/top10.txt >"$work/www/top10.txt"
chmod -R a+rX "$work/www"
size=$(stat -c %s "$work/www/top10.txt")

# nginx on the next free port, serving the same bytes.
nginx_port=""
for p in $(seq 52000 52999); do
  (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null && continue
  nginx_port=$p
  break
done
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

# wrk's figures: requests per second, then the 50th and 99th percentile of latency.
measure() {
  local out
  out=$(wrk -t2 -c"$clients" -d"${seconds}s" --latency "$1")
  local rps p50 p99 errors
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p50=$(awk '$1 == "50%" {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  errors=$(grep -E 'Non-2xx|Socket errors' <<<"$out" | tr -s ' ' | paste -sd ';' || true)
  printf '%-8s %10s req/s   latency p50 %-9s p99 %-9s %s\n' "$2" "$rps" "$p50" "$p99" "${errors:-no errors}"
}

echo "table requests: $clients connections, ${seconds}s each, body $size bytes, $(nproc) cores shared by server and wrk"
measure "$url/skarvel3d/top10.txt" top10d
measure "http://127.0.0.1:$nginx_port/top10.txt" nginx
echo "submissions: $clients clients x $per_client signed entries, each acknowledged after its commit"
"$load" submit "$url" "$clients" "$per_client"
