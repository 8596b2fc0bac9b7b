#!/usr/bin/env bash
# Contract workbook benchmark, run by hand:
#   bench/contracts/run_workbook.sh [export rows] [import rows]      (default 100000 and 10000)
# Starts a MariaDB and a Redis of its own (the test harness), then runs the driver: seeding,
# export through the exporter against raw libxlsxwriter writing the same cells, export and
# import through the routes. Prints time, rows/s and peak memory of each.
set -euo pipefail

ROOT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT_DIR/build-bench}"

# A new build folder is a Release build; an existing one keeps its own type.
BUILD_TYPE=()
[ -f "$BUILD_DIR/CMakeCache.txt" ] || BUILD_TYPE=(-DCMAKE_BUILD_TYPE=Release)
cmake -S "$ROOT_DIR" -B "$BUILD_DIR" -G Ninja "${BUILD_TYPE[@]}" -DZDHT_BUILD_TESTS=ON \
  -DZDHT_BUILD_BENCH=ON >/dev/null
ninja -C "$BUILD_DIR" test_servers contract_workbook_bench >/dev/null

SERVERS_DIR="$(mktemp -d /tmp/zdht-bench-workbook.XXXXXX)"
cleanup() { "$BUILD_DIR/tests/test_servers" stop "$SERVERS_DIR" >/dev/null 2>&1 || true; }
trap cleanup EXIT

"$BUILD_DIR/tests/test_servers" start "$SERVERS_DIR" "$ROOT_DIR/db" >/dev/null
ZDHT_TEST_SERVERS="$SERVERS_DIR" ZDHT_SOURCE_DIR="$ROOT_DIR" ZDHT_BINARY_DIR="$BUILD_DIR" \
  "$BUILD_DIR/bench/contract_workbook_bench" "$@"
