#!/usr/bin/env bash
# Contract list benchmark, run by hand:
#   bench/contracts/run_list.sh
# Environment: BENCH_SECONDS (per run, default 4), BENCH_IDLE_CONNS (idle bound of the server's
# pool, default 10 as in the template), BUILD_DIR (default build-bench, a Release build).
# Starts a MariaDB and a Redis of its own (the test harness), seeds 10 000 and then 100 000
# contracts, and measures GET /api/files/contract/list beside the same SQL on bare client
# connections (see contract_list_bench.cpp), after a control run of GET /api/getInfo. Traffic
# goes to 127.0.0.1 only.
set -euo pipefail

ROOT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT_DIR/build-bench}"

# A new build folder is a Release build; an existing one keeps its own type.
BUILD_TYPE=()
[ -f "$BUILD_DIR/CMakeCache.txt" ] || BUILD_TYPE=(-DCMAKE_BUILD_TYPE=Release)
cmake -S "$ROOT_DIR" -B "$BUILD_DIR" -G Ninja "${BUILD_TYPE[@]}" -DZDHT_BUILD_TESTS=ON >/dev/null
ninja -C "$BUILD_DIR" test_servers test_support backend >/dev/null
# The driver is linked here from the build's libraries, so it needs no bench target in CMake.
DRIVER="$BUILD_DIR/contract_list_bench"
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -I"$ROOT_DIR/backend" -I"$ROOT_DIR/tests" \
  $(pkg-config --cflags cpp-httplib libmariadb hiredis cairo) \
  "$ROOT_DIR/bench/contracts/contract_list_bench.cpp" -o "$DRIVER" \
  "$BUILD_DIR/tests/libtest_support.a" "$BUILD_DIR/backend/libbackend.a" \
  $(pkg-config --libs cpp-httplib libmariadb hiredis libjwt xlsxwriter cairo yaml-cpp libcurl libcrypto \
    libzip pugixml) -lgtest -lcrypt -pthread

SERVERS_DIR="$(mktemp -d /tmp/zdht-bench-contracts.XXXXXX)"
cleanup() { "$BUILD_DIR/tests/test_servers" stop "$SERVERS_DIR" >/dev/null 2>&1 || true; }
trap cleanup EXIT

"$BUILD_DIR/tests/test_servers" start "$SERVERS_DIR" "$ROOT_DIR/db" >/dev/null
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
ZDHT_TEST_SERVERS="$SERVERS_DIR" "$DRIVER" 2>"$SERVERS_DIR/bench.err" ||
  { cat "$SERVERS_DIR/bench.err" >&2; exit 1; }
