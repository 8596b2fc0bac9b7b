#!/usr/bin/env bash
# Requests per second of our engine against nginx on the same files: the web client's entry page
# and a picture from the upload folder. Both listen on loopback; wrk drives each in turn.
#
#   bench/http_static/run.sh            # BUILD_DIR defaults to build-bench beside the sources
#   THREADS=8 CONNECTIONS=200 DURATION=10s ROUNDS=3 BUILD_DIR=... bench/http_static/run.sh
#
# The two servers take turns, ROUNDS times per path, and the best round of each counts, so that
# a busy spell of the machine does not fall on one server only.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench}"
THREADS="${THREADS:-8}"
CONNECTIONS="${CONNECTIONS:-200}"
DURATION="${DURATION:-10s}"
ROUNDS="${ROUNDS:-3}"

for tool in wrk nginx cmake ninja; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DZDHT_BUILD_BENCH=ON >/dev/null
ninja -C "$BUILD_DIR" http_static_server >/dev/null

WORK="$(mktemp -d /tmp/zdht-bench-XXXXXX)"
OURS_PID=""
NGINX_PID=""
cleanup() {
  [[ -n "$OURS_PID" ]] && kill "$OURS_PID" 2>/dev/null && wait "$OURS_PID" 2>/dev/null
  [[ -n "$NGINX_PID" ]] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# The same files for both: the embedded client's folder and a 16 KiB picture. The backup folder
# exists, as on a server that has made a backup, so every file passes the full backup test.
mkdir -p "$WORK/upFiles/avatar" "$WORK/upFiles/backup" "$WORK/tempPic" "$WORK/nginx/logs" "$WORK/nginx/tmp"
cp -r "$ROOT/web/dist" "$WORK/dist"
{ printf '\x89PNG\r\n\x1a\n'; head -c 16376 /dev/urandom; } >"$WORK/upFiles/avatar/a.png"
chmod -R a+rX "$WORK"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# Ours.
"$BUILD_DIR/bench/http_static_server" "$WORK" >"$WORK/ours.out" 2>"$WORK/ours.err" &
OURS_PID=$!
for _ in $(seq 100); do grep -q '^port ' "$WORK/ours.out" 2>/dev/null && break; sleep 0.05; done
OURS_PORT="$(awk '/^port /{print $2}' "$WORK/ours.out")"
[[ -n "$OURS_PORT" ]] || { cat "$WORK/ours.err" >&2; exit 1; }

# nginx, as the current user, in the foreground of a background job, with its own files.
NGINX_PORT="$(free_port)"
USER_LINE=""
[[ "$(id -u)" == 0 ]] && USER_LINE="user $(id -un) $(id -gn);"
cat >"$WORK/nginx/nginx.conf" <<CONF
$USER_LINE
worker_processes auto;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/logs/error.log warn;
events { worker_connections 4096; }
http {
  include /etc/nginx/mime.types;
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 10000;
  client_body_temp_path $WORK/nginx/tmp/body;
  proxy_temp_path $WORK/nginx/tmp/proxy;
  fastcgi_temp_path $WORK/nginx/tmp/fastcgi;
  uwsgi_temp_path $WORK/nginx/tmp/uwsgi;
  scgi_temp_path $WORK/nginx/tmp/scgi;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $WORK/dist;
    index index.html;
    location /upFiles/ { alias $WORK/upFiles/; }
  }
}
CONF
nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" -e "$WORK/nginx/logs/error.log" &
NGINX_PID=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$NGINX_PORT/" 2>/dev/null && break
  sleep 0.05
done

# Same bytes from both, or the comparison means nothing.
for path in / /upFiles/avatar/a.png; do
  if ! cmp -s <(curl -s "http://127.0.0.1:$OURS_PORT$path") <(curl -s "http://127.0.0.1:$NGINX_PORT$path"); then
    echo "the two servers answer $path differently" >&2
    exit 1
  fi
done

rate() {
  wrk -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" "$1" | awk '/^Requests\/sec:/{print $2}'
}

best() { awk -v a="$1" -v b="$2" 'BEGIN{print (a + 0 > b + 0 ? a : b)}'; }

printf '%-24s %14s %14s %8s\n' "path" "ours req/s" "nginx req/s" "ratio"
for path in / /upFiles/avatar/a.png; do
  ours=0
  theirs=0
  for _ in $(seq "$ROUNDS"); do
    ours="$(best "$ours" "$(rate "http://127.0.0.1:$OURS_PORT$path")")"
    theirs="$(best "$theirs" "$(rate "http://127.0.0.1:$NGINX_PORT$path")")"
  done
  ratio="$(awk -v a="$ours" -v b="$theirs" 'BEGIN{printf "%.2f", (b > 0 ? a / b : 0)}')"
  printf '%-24s %14s %14s %8s\n' "$path" "$ours" "$theirs" "$ratio"
done
echo "($THREADS threads, $CONNECTIONS connections, best of $ROUNDS x $DURATION each;" \
  "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
