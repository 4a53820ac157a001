#!/usr/bin/env bash
# The shipped nginx site and the service's unit work together as written: the site passes to the address
# the unit listens on, the unit trusts the address nginx connects from, and through a real nginx with that
# site each player (here: loopback addresses 127.0.0.2 and 127.0.0.3) gets a rate limit of their own,
# whatever X-Forwarded-For a client sends.
# usage: nginx-site-test.sh SOURCE_DIR TOP10D SIGNING_KEY
set -euo pipefail
src=$1
top10d=$2
key=$3
unit=$src/packaging/skarvel3d-top10d.service
site=$src/server/nginx/skarvel3d-top10d.conf

exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
option() { sed -n "s/.*--$1 \([^ ]*\).*/\1/p" <<<"$exec_start"; }
listen=$(option listen)
trusted=$(option trusted-proxy)
[ -n "$listen" ] || { echo "unit: no --listen"; exit 1; }
[ "$trusted" = 127.0.0.1 ] || { echo "unit: --trusted-proxy is '$trusted', nginx connects to loopback from 127.0.0.1"; exit 1; }
grep -q '^UMask=0077' "$unit" || { echo "unit: no UMask=0077"; exit 1; }
passes=$(sed -n 's/.*proxy_pass \([^;]*\);.*/\1/p' "$site" | sort -u)
[ "$passes" = "http://$listen" ] || { echo "site passes to '$passes', unit listens on $listen"; exit 1; }
grep -q 'proxy_set_header X-Forwarded-For \$remote_addr;' "$site" || { echo "site does not set X-Forwarded-For"; exit 1; }

nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "nginx is not installed: the site is not tried live"; exit 77; }
command -v curl >/dev/null && command -v openssl >/dev/null || { echo "curl or openssl missing"; exit 77; }

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

printf '%s\n' "$key" >"$work/key"
chmod 600 "$work/key"
# The unit's command line with a free port and files of our own.
args=$(sed -e "s|/usr/sbin/top10d||" -e "s|--listen [^ ]*|--listen 127.0.0.1:0|" -e "s|--db [^ ]*|--db $work/top10.db|" \
           -e "s|--key-file [^ ]*|--key-file $work/key|" <<<"$exec_start")
# The entries posted here come without a flight: taken as unverified, for the proxy's sake.
# shellcheck disable=SC2086
"$top10d" $args --accept-unverified >"$work/top10d.out" 2>"$work/top10d.log" &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening' "$work/top10d.out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^listening 127\.0\.0\.1://p' "$work/top10d.out")
[ -n "$port" ] || { echo "top10d did not start"; cat "$work/top10d.log"; exit 1; }

# A port the system gives out as free just now.
nginx_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir "$work/nginx"
# The site as shipped, without TLS (no certificate here) and with our ports.
sed -e "s|listen 443 ssl http2;|listen 127.0.0.1:$nginx_port;|" -e '/listen \[::\]/d' -e '/ssl_certificate/d' \
    -e "s|127.0.0.1:47310|127.0.0.1:$port|" "$site" >"$work/nginx/site.conf"
user_line=""
[ "$(id -u)" = 0 ] && user_line="user root;"
cat >"$work/nginx/nginx.conf" <<CONF
$user_line
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  include $work/nginx/site.conf;
}
CONF
"$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
pids+=($!)
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/$nginx_port) 2>/dev/null && break; sleep 0.05; done

n=0
# Posts one signed entry through nginx from the given loopback address; prints the status.
submit() {
  local from=$1
  shift
  n=$((n + 1))
  local ts nonce sig
  ts=$(date +%s)
  nonce=$(openssl rand -hex 16)
  sig=$(printf 'skarvel3d-entry-v1\nP%s\n%s\n%s\n%s' "$n" "$n" "$ts" "$nonce" |
        openssl dgst -sha256 -hmac "$key" | sed 's/.*= //')
  curl -s -o /dev/null -w '%{http_code}' --interface "$from" "$@" \
       --data "name=P$n&points=$n&ts=$ts&nonce=$nonce&sig=$sig" "http://127.0.0.1:$nginx_port/skarvel3d/entries"
}
fail() { echo "$1"; cat "$work/top10d.log"; exit 1; }

for i in $(seq 10); do [ "$(submit 127.0.0.2)" = 201 ] || fail "entry $i of 127.0.0.2 not taken"; done
[ "$(submit 127.0.0.2)" = 429 ] || fail "the eleventh entry of 127.0.0.2 within a minute was not refused"
[ "$(submit 127.0.0.2 -H 'X-Forwarded-For: 192.0.2.77')" = 429 ] || fail "a forged X-Forwarded-For escaped the limit"
[ "$(submit 127.0.0.3)" = 201 ] || fail "another player behind the same proxy was held back"
grep -q '^.* 127\.0\.0\.3 POST /skarvel3d/entries 201' "$work/top10d.log" || fail "the log does not name the player"
health() { curl -s -o /dev/null -w '%{http_code}' --interface "$1" "http://127.0.0.1:$nginx_port/healthz"; }
[ "$(health 127.0.0.2)" = 403 ] || fail "/healthz is open to the world"
[ "$(health 127.0.0.1)" = 200 ] || fail "/healthz does not answer on the machine"
echo "nginx site and unit agree"
