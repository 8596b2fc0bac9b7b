#!/usr/bin/env bash
# Report benchmark, run by hand:
#   bench/reports/run.sh [threads] [requests per thread]
# Starts a MariaDB and a Redis of its own (the test harness), seeds 100 000 contracts and
# 300 000 payment records, and measures each report's list route against the same count and page
# statements sent straight to the database pool, from 16 threads at once by default. Prints the
# p50 and p90 of both and the ratio of the p50s. BENCH_REPORT=<path word> measures one report
# only. Traffic goes to 127.0.0.1 only.
set -euo pipefail

ROOT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT_DIR/build-bench}"
THREADS="${1:-16}"
PER_THREAD="${2:-20}"

# shellcheck source=bench/harness_driver.sh
source "$ROOT_DIR/bench/harness_driver.sh"
DRIVER="$BUILD_DIR/reports_bench"
build_harness_driver "$ROOT_DIR/bench/reports/reports_bench.cpp" "$DRIVER"

SERVERS_DIR="$(mktemp -d /tmp/zdht-bench-reports.XXXXXX)"
cleanup() { "$BUILD_DIR/tests/test_servers" stop "$SERVERS_DIR" >/dev/null 2>&1 || true; }
trap cleanup EXIT

"$BUILD_DIR/tests/test_servers" start "$SERVERS_DIR" "$ROOT_DIR/db" >/dev/null
ZDHT_TEST_SERVERS="$SERVERS_DIR" "$DRIVER" "$THREADS" "$PER_THREAD" 2>"$SERVERS_DIR/bench.err" ||
  { cat "$SERVERS_DIR/bench.err" >&2; exit 1; }
