#!/usr/bin/env bash
# Sign-in benchmark, run by hand:
#   bench/signin/run.sh [connections] [seconds]
# Starts a MariaDB and a Redis of its own (the test harness), the API on a free loopback port,
# then drives with wrk: POST /api/login with a wrong captcha, and GET /api/getInfo with a valid
# token (sign-in check: token, Redis record, user row). Prints requests/s and latency
# percentiles. Traffic goes to 127.0.0.1 only, and each run is bounded by its duration.
set -euo pipefail

ROOT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT_DIR/build-bench}"
CONNECTIONS="${1:-200}"
SECONDS_EACH="${2:-15}"
THREADS="${THREADS:-4}"

command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }

# shellcheck source=bench/harness_driver.sh
source "$ROOT_DIR/bench/harness_driver.sh"
DRIVER="$BUILD_DIR/signin_bench_server"
build_harness_driver "$ROOT_DIR/bench/signin/signin_bench_server.cpp" "$DRIVER"

start_harness_api "$DRIVER" signin
BASE="http://127.0.0.1:$PORT"

echo "== POST /api/login, wrong captcha: $CONNECTIONS connections, ${SECONDS_EACH}s"
wrk -t"$THREADS" -c"$CONNECTIONS" -d"${SECONDS_EACH}s" --latency \
  -s "$ROOT_DIR/bench/signin/login.lua" "$BASE/api/login"

echo
echo "== GET /api/getInfo, signed in: $CONNECTIONS connections, ${SECONDS_EACH}s"
wrk -t"$THREADS" -c"$CONNECTIONS" -d"${SECONDS_EACH}s" --latency \
  -H "Authorization: Bearer $TOKEN" "$BASE/api/getInfo"

# Rows that the background writer stored for the refused sign-ins (it drops rows beyond its
# queue bound rather than letting memory grow).
sleep 3
SOCKET="$(sed -n 's/^mysql_socket=//p' "$SERVERS_DIR/servers.env")"
DATABASE="$(sed -n 's/^mysql_database=//p' "$SERVERS_DIR/servers.env")"
echo
echo "login-log rows stored for the sign-in run: $(mariadb --no-defaults -S "$SOCKET" -uroot -N \
  -e "SELECT COUNT(*) FROM \`$DATABASE\`.sys_logininfor WHERE user_name = 'bench-user'")"
