#!/usr/bin/env bash
# Server CPU per request against the database's, run by hand:
#   bench/answers/run_cpu.sh [connections] [seconds]
# Environment: BUILD_DIR (default build-bench, a Release build), CPU_TOOL (the measuring
# script, default ../shared/tools/cpu_per_request.sh beside the checkout), PERF_ROUTE (also
# record a call graph of the server under this route with perf, into PERF_OUT).
# Starts a MariaDB and a Redis of its own (the test harness), the API in-process on a free
# loopback port with 20 users, 50 operation log rows and 1 000 contracts seeded, linked with
# the allocator the server uses, then measures each route with the three processes named, and
# last the floor: the same data-store round trips of two routes made by a bare client
# (bare_floor.cpp) on the same servers and data, then the same two routes served by the bare
# HTTP server of bare_floor.cpp (a thread per connection making those round trips and sending the
# API's own answer bytes) under the same wrk load as the API: once with a store connection per
# connection, once sharing as many store connections as the API may open. Ends with getInfo and
# the contract page side by side: the server's CPU per request, each floor's, and the server's
# ratio to each.
# Traffic goes to 127.0.0.1 only, and each run is bounded by its duration.
set -euo pipefail

ROOT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT_DIR/build-bench}"
CONNECTIONS="${1:-64}"
SECONDS_EACH="${2:-10}"
CPU_TOOL="${CPU_TOOL:-$ROOT_DIR/../shared/tools/cpu_per_request.sh}"

command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }
[ -f "$CPU_TOOL" ] || { echo "no $CPU_TOOL (set CPU_TOOL)" >&2; exit 1; }

# shellcheck source=bench/harness_driver.sh
source "$ROOT_DIR/bench/harness_driver.sh"
DRIVER="$BUILD_DIR/cpu_bench_server"
build_harness_driver "$ROOT_DIR/bench/answers/cpu_server.cpp" "$DRIVER" -lmimalloc
start_harness_api "$DRIVER" cpu

SOCKET="$(sed -n 's/^mysql_socket=//p' "$SERVERS_DIR/servers.env")"
REDIS_PORT="$(sed -n 's/^redis_port=//p' "$SERVERS_DIR/servers.env")"
DB_PID="$(pgrep -f -- "mariadbd.*--socket=$SOCKET" | head -n1)"
REDIS_PID="$(pgrep -f -- "redis-server .*:$REDIS_PORT" | head -n1)"
[ -n "$DB_PID" ] && [ -n "$REDIS_PID" ] || { echo "the harness's servers were not found" >&2; exit 1; }
export SERVER_PID DB_PID REDIS_PID
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"

BASE="http://127.0.0.1:$PORT"
AUTH="Authorization: Bearer $TOKEN"
INFO_ROUTE=/api/getInfo
PAGE_ROUTE="/api/files/contract/list?pageNum=1&pageSize=100"
# The server's CPU ms per request in a line of the CPU tool.
server_ms() { sed -n 's/.*CPU ms\/request: server \([0-9.]*\),.*/\1/p' <<<"$1"; }
declare -A SERVER_MS
for route in "$INFO_ROUTE" "/api/system/user/list?pageNum=1&pageSize=10" \
  "/api/system/operlog/list?pageNum=1&pageSize=10" /api/getRouters /api/system/menu/list \
  "$PAGE_ROUTE"; do
  line="$(bash "$CPU_TOOL" "$BASE$route" "$CONNECTIONS" "$SECONDS_EACH" -H "$AUTH")"
  printf '%-50s %s\n' "$route" "$line"
  SERVER_MS[$route]="$(server_ms "$line")"
done
FLOOR="$BUILD_DIR/bare_floor"
build_harness_driver "$ROOT_DIR/bench/answers/bare_floor.cpp" "$FLOOR"
FLOOR_OUT="$(ZDHT_TEST_SERVERS="$SERVERS_DIR" "$FLOOR" "$SECONDS_EACH")"
echo "$FLOOR_OUT"
bare_ms() { sed -n "s/^bare floor, $1 .*CPU ms\/request: client \([0-9.]*\),.*/\1/p" <<<"$FLOOR_OUT"; }
# The bare HTTP server of one route, measured as the API was; prints its line of the CPU tool.
# A third argument bounds its store connections.
bare_http_line() {
  local name="$1" route="$2" out="$SERVERS_DIR/bare-http.out" pid port line
  ZDHT_TEST_SERVERS="$SERVERS_DIR" "$FLOOR" --serve "$name" "$PORT" "$route" "$TOKEN" \
    ${3:+"$3"} >"$out" &
  pid=$!
  wait_for_line "$out" port= "$pid"
  port="$(sed -n 's/^port=//p' "$out")"
  [ -n "$port" ] || { echo "the bare HTTP server did not start" >&2; exit 1; }
  line="$(SERVER_PID="$pid" bash "$CPU_TOOL" "http://127.0.0.1:$port$route" "$CONNECTIONS" \
    "$SECONDS_EACH" -H "$AUTH")"
  kill "$pid" && wait "$pid" 2>/dev/null || true
  echo "$line"
}
STORE_CONNECTIONS="$(sed -n 's/^store_connections=//p' "$SERVERS_DIR/bench-server.out")"
declare -A BARE_HTTP_MS BOUND_HTTP_MS
for pair in "getInfo|$INFO_ROUTE" "contract page of 100|$PAGE_ROUTE"; do
  name="${pair%%|*}"
  line="$(bare_http_line "$name" "${pair#*|}")"
  printf 'bare HTTP server, %-22s %s\n' "$name" "$line"
  BARE_HTTP_MS[$name]="$(server_ms "$line")"
  line="$(bare_http_line "$name" "${pair#*|}" "$STORE_CONNECTIONS")"
  printf 'bare HTTP server, %-22s %s store connections: %s\n' "$name" "$STORE_CONNECTIONS" "$line"
  BOUND_HTTP_MS[$name]="$(server_ms "$line")"
done
# The target: the server at most 1.5 times the bare client's CPU for the same round trips.
echo
printf '%-22s %8s %12s %6s %12s %6s %18s %6s\n' "CPU ms/request" server "bare client" ratio \
  "bare HTTP" ratio "same store bound" ratio
for pair in "getInfo|$INFO_ROUTE" "contract page of 100|$PAGE_ROUTE"; do
  name="${pair%%|*}"
  awk -v n="$name" -v s="${SERVER_MS[${pair#*|}]}" -v b="$(bare_ms "$name")" \
    -v h="${BARE_HTTP_MS[$name]}" -v p="${BOUND_HTTP_MS[$name]}" '
    function ratio(floor) { return floor > 0 ? s / floor : 0 }
    BEGIN { printf "%-22s %8.3f %12.3f %6.2f %12.3f %6.2f %18.3f %6.2f\n", n, s, b, ratio(b), h,
                   ratio(h), p, ratio(p) }'
done
if [ -n "${PERF_ROUTE:-}" ]; then
  wrk -t4 -c"$CONNECTIONS" -d"$((SECONDS_EACH + 2))s" -H "$AUTH" "$BASE$PERF_ROUTE" >/dev/null &
  WRK_PID=$!
  sleep 1
  perf record -g -p "$SERVER_PID" -o "${PERF_OUT:-$SERVERS_DIR/perf.data}" -- sleep "$SECONDS_EACH"
  wait "$WRK_PID"
fi
