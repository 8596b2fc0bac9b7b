#!/usr/bin/env bash
# getInfo latency under wrk, run by hand:
#   bench/answers/run_latency.sh [seconds] [exporters]
# Over the same seeded API as run_cpu.sh (BUILD_DIR, default build-bench): getInfo with 64 and
# with 1 000 connections, then with 64 while `exporters` clients (default 8) keep exporting the
# 1 000 contracts as a workbook, so that a long export's effect on the short answers shows.
# Prints wrk's requests per second and its 50th and 99th percentile per case.
set -euo pipefail

ROOT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT_DIR/build-bench}"
SECONDS_EACH="${1:-8}"
EXPORTERS="${2:-8}"

command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is not installed (apt-get install curl)" >&2; exit 1; }

# shellcheck source=bench/harness_driver.sh
source "$ROOT_DIR/bench/harness_driver.sh"
DRIVER="$BUILD_DIR/cpu_bench_server"
build_harness_driver "$ROOT_DIR/bench/answers/cpu_server.cpp" "$DRIVER" -lmimalloc
start_harness_api "$DRIVER" latency
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"

BASE="http://127.0.0.1:$PORT"
AUTH="Authorization: Bearer $TOKEN"
latency() {
  wrk -t4 -c"$1" -d"${SECONDS_EACH}s" --latency -H "$AUTH" "$BASE/api/getInfo" |
    awk '/Requests\/sec/{rps=$2} $1=="50%"{p50=$2} $1=="99%"{p99=$2}
         END{printf "req/s %s p50 %s p99 %s\n", rps, p50, p99}'
}

export_until() {
  local stop_at="$1" count=0
  while [ "$(date +%s)" -lt "$stop_at" ]; do
    curl -s -o /dev/null -X POST -H "$AUTH" --data "pageNum=1&pageSize=1000" \
      "$BASE/api/files/contract/export"
    count=$((count + 1))
  done
  echo "$count"
}

printf '%-42s %s\n' "getInfo, 64 connections" "$(latency 64)"
printf '%-42s %s\n' "getInfo, 1000 connections" "$(latency 1000)"
stop_at=$(($(date +%s) + SECONDS_EACH + 2))
counts="$(mktemp)"
exporters=()
for _ in $(seq 1 "$EXPORTERS"); do
  export_until "$stop_at" >>"$counts" &
  exporters+=($!)
done
sleep 1
printf '%-42s %s\n' "getInfo, 64 connections, $EXPORTERS exporting" "$(latency 64)"
wait "${exporters[@]}"
echo "workbooks of 1 000 contracts exported meanwhile: $(awk '{n+=$1} END{print n}' "$counts")"
rm -f "$counts"
