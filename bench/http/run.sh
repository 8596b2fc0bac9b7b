#!/usr/bin/env bash
# The HTTP core under load, run by hand (needs wrk, nginx, curl, python3):
#   1. p99 latency of the entry page and /api/captchaImage, then again with IDLE idle
#      connections open; how long a client that sends one header byte a second is kept;
#   2. the entry page, a 16 KiB and a 1 MiB static file at 64 and 256 connections, side by side
#      with nginx serving the same bytes in the same run (../shared/tools/static_vs_nginx.sh);
#   3. the server's peak memory during ten concurrent 200 MiB uploads.
#
#   bench/http/run.sh
#   IDLE=10000 SECONDS_EACH=5 BUILD_DIR=... STATIC_VS_NGINX=... bench/http/run.sh
#
# The server is bench/http_static/http_static_server: the engine as start-up builds it, with the
# whole route table but no database (the captcha answer still runs through the handler pool).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench}"
IDLE="${IDLE:-10000}"
SECONDS_EACH="${SECONDS_EACH:-5}"
STATIC_VS_NGINX="${STATIC_VS_NGINX:-$ROOT/../shared/tools/static_vs_nginx.sh}"

for tool in wrk nginx curl python3 cmake ninja; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[[ -f "$STATIC_VS_NGINX" ]] || { echo "missing: $STATIC_VS_NGINX" >&2; exit 1; }

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DZDHT_BUILD_BENCH=ON >/dev/null
ninja -C "$BUILD_DIR" http_static_server >/dev/null

WORK="$(mktemp -d /tmp/zdht-bench-http-XXXXXX)"
SERVER_PID=""
cleanup() {
  [[ -n "$SERVER_PID" ]] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/upFiles/avatar" "$WORK/upFiles/backup" "$WORK/tempPic"
{ printf '\x89PNG\r\n\x1a\n'; head -c $((16 * 1024 - 8)) /dev/urandom; } >"$WORK/upFiles/avatar/16k.png"
{ printf '\x89PNG\r\n\x1a\n'; head -c $((1024 * 1024 - 8)) /dev/urandom; } >"$WORK/upFiles/avatar/1m.png"
chmod -R a+rX "$WORK"

ulimit -n "$(ulimit -Hn)"
"$BUILD_DIR/bench/http_static_server" "$WORK" >"$WORK/server.out" 2>"$WORK/server.err" &
SERVER_PID=$!
for _ in $(seq 100); do grep -q '^port ' "$WORK/server.out" 2>/dev/null && break; sleep 0.05; done
PORT="$(awk '/^port /{print $2}' "$WORK/server.out")"
[[ -n "$PORT" ]] || { cat "$WORK/server.err" >&2; exit 1; }
BASE="http://127.0.0.1:$PORT"

echo "== idle connections and a trickling header"
python3 "$ROOT/bench/http/idle_and_slow.py" "$PORT" "$IDLE" / /api/captchaImage

echo "== against nginx ($SECONDS_EACH s per run, A B A B)"
for path in / /upFiles/avatar/16k.png /upFiles/avatar/1m.png; do
  for connections in 64 256; do
    printf '%-24s %4s conns: ' "$path" "$connections"
    # The tool takes a random port for nginx, which another program may hold: try again.
    for _ in 1 2 3; do
      line="$(bash "$STATIC_VS_NGINX" "$BASE$path" "$connections" "$SECONDS_EACH" 2>/dev/null |
        tail -1 || true)"
      [[ "$line" == server:* ]] && break
    done
    echo "$line"
  done
done

echo "== ten concurrent 200 MiB uploads"
head -c $((200 * 1024 * 1024)) /dev/zero >"$WORK/upload.bin"
rss_before="$(awk '/^VmRSS/{print $2}' "/proc/$SERVER_PID/status")"
peak=0
for i in $(seq 10); do
  curl -s -o /dev/null -H 'Content-Type: application/octet-stream' \
    -X POST -T "$WORK/upload.bin" "$BASE/api/bench/upload/$i" &
done
while [[ -n "$(jobs -rp | grep -v "^$SERVER_PID\$" || true)" ]]; do
  rss="$(awk '/^VmRSS/{print $2}' "/proc/$SERVER_PID/status")"
  (( rss > peak )) && peak=$rss
  sleep 0.05
done
echo "server memory: $((rss_before / 1024)) MiB before, peak $((peak / 1024)) MiB during the uploads"
echo "($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
