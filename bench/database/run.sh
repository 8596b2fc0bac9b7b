#!/usr/bin/env bash
# Backup and restore benchmark, run by hand:
#   bench/database/run.sh [contracts] [rounds]
# Starts a MariaDB and a Redis of its own (the test harness), fills the database with the given
# number of contracts (100 000) and, round by round, times the server's backup and restore (the
# dump and client tools through its option file) next to the same tools typed as shell commands
# on the same data; prints every round and the medians with their ratio (target: within 1.1x).
set -euo pipefail

ROOT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT_DIR/build-bench}"
CONTRACTS="${1:-100000}"
ROUNDS="${2:-3}"

# A new build folder is a Release build; an existing one keeps its own type.
BUILD_TYPE=()
[ -f "$BUILD_DIR/CMakeCache.txt" ] || BUILD_TYPE=(-DCMAKE_BUILD_TYPE=Release)
cmake -S "$ROOT_DIR" -B "$BUILD_DIR" -G Ninja "${BUILD_TYPE[@]}" -DZDHT_BUILD_TESTS=ON \
  -DZDHT_BUILD_BENCH=ON >/dev/null
ninja -C "$BUILD_DIR" test_servers database_bench >/dev/null

SERVERS_DIR="$(mktemp -d /tmp/zdht-bench-database.XXXXXX)"
cleanup() {
  local work_dir
  work_dir="$(sed -n 's/^work_dir=//p' "$SERVERS_DIR/bench.out" 2>/dev/null || true)"
  case "$work_dir" in /tmp/zdht-database-bench-*) rm -rf "$work_dir" ;; esac
  "$BUILD_DIR/tests/test_servers" stop "$SERVERS_DIR" >/dev/null 2>&1 || true
  rm -rf "$SERVERS_DIR"
}
trap cleanup EXIT
"$BUILD_DIR/tests/test_servers" start "$SERVERS_DIR" "$ROOT_DIR/db" >/dev/null

env_value() { sed -n "s/^$1=//p" "$SERVERS_DIR/servers.env"; }
OPTIONS="$SERVERS_DIR/by-hand.cnf"
(umask 077 && printf '[client]\npassword="%s"\n' "$(env_value mysql_password)" >"$OPTIONS")
OUT="$SERVERS_DIR/bench.out"
ZDHT_TEST_SERVERS="$SERVERS_DIR" BY_HAND_OPTIONS="$OPTIONS" \
  "$BUILD_DIR/bench/database_bench" "$CONTRACTS" "$ROUNDS" >"$OUT"
BACKUP_FILE="$(sed -n 's/^backup_file=//p' "$OUT")"

echo "each round (s): $(grep -E '_s=' "$OUT" | tr '\n' ' ')"
# The median round (the lower middle one for an even count).
median() { sed -n "s/^$1=//p" "$OUT" | sort -g | sed -n "$(((ROUNDS + 1) / 2))p"; }
echo "contracts: $(sed -n 's/^contracts=//p' "$OUT"), rounds: $ROUNDS, backup file: $(du -h "$BACKUP_FILE" | cut -f1)"
printf '%-8s %10s %10s %7s   (medians)\n' "" "server s" "by hand s" "ratio"
for what in backup restore; do
  server="$(median "server_${what}_s")"
  hand="$(median "hand_${what}_s")"
  printf '%-8s %10.3f %10.3f %7.3f\n' "$what" "$server" "$hand" "$(echo "$server / $hand" | bc -l)"
done
