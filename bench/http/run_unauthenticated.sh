#!/usr/bin/env bash
# The server's memory while many clients send large chunked bodies to a signed-in route without
# signing in, run by hand (needs python3): each must be answered code 401 at once, and the
# server's resident memory must stay near its resting size.
#
#   bench/http/run_unauthenticated.sh [CONNECTIONS] [MIB_EACH]
#   BUILD_DIR=... bench/http/run_unauthenticated.sh 100 200
#
# The server is bench/http_static/http_static_server (the engine with the whole route table, no
# database: the sign-in check refuses before it would need one). Loopback only.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench}"
CONNECTIONS="${1:-100}"
MIB_EACH="${2:-200}"

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DZDHT_BUILD_BENCH=ON >/dev/null
ninja -C "$BUILD_DIR" http_static_server >/dev/null

WORK="$(mktemp -d /tmp/zdht-bench-bodies-XXXXXX)"
SERVER_PID=""
cleanup() {
  if [[ -n "$SERVER_PID" ]]; then kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/upFiles" "$WORK/tempPic"
"$BUILD_DIR/bench/http_static_server" "$WORK" >"$WORK/server.out" 2>"$WORK/server.err" &
SERVER_PID=$!
for _ in $(seq 100); do grep -q '^port ' "$WORK/server.out" 2>/dev/null && break; sleep 0.05; done
PORT="$(awk '/^port /{print $2}' "$WORK/server.out")"
[[ -n "$PORT" ]] || { cat "$WORK/server.err" >&2; exit 1; }
# One request first, so that the resting size includes what the first answer sets up.
python3 "$ROOT/bench/http/unauthenticated_bodies.py" "$PORT" "$SERVER_PID" 1 1 >/dev/null
sleep 1
python3 "$ROOT/bench/http/unauthenticated_bodies.py" "$PORT" "$SERVER_PID" "$CONNECTIONS" "$MIB_EACH"
echo "($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
