# Sourced by the benchmarks whose driver runs over the test harness's servers.
#   build_harness_driver SOURCE OUTPUT [LINK_ARG...]
# Configures BUILD_DIR (a new folder is a Release build; an existing one keeps its own type),
# builds the harness and the backend, and links SOURCE against them into OUTPUT, so that the
# driver needs no bench target in CMake; LINK_ARGs come before the C library (an allocator).
# Needs ROOT_DIR and BUILD_DIR.

build_harness_driver() {
  local source="$1" output="$2"
  shift 2
  local build_type=()
  [ -f "$BUILD_DIR/CMakeCache.txt" ] || build_type=(-DCMAKE_BUILD_TYPE=Release)
  cmake -S "$ROOT_DIR" -B "$BUILD_DIR" -G Ninja "${build_type[@]}" -DZDHT_BUILD_TESTS=ON >/dev/null
  ninja -C "$BUILD_DIR" test_servers test_support backend >/dev/null
  # shellcheck disable=SC2046
  g++ -std=c++20 -O2 -I"$ROOT_DIR/backend" -I"$ROOT_DIR/tests" \
    $(pkg-config --cflags cpp-httplib libmariadb hiredis cairo) \
    "$source" -o "$output" \
    "$BUILD_DIR/tests/libtest_support.a" "$BUILD_DIR/backend/libbackend.a" \
    $(pkg-config --libs cpp-httplib libmariadb hiredis libjwt xlsxwriter cairo yaml-cpp libcurl libcrypto \
      libzip pugixml) "$@" -lgtest -lcrypt -pthread
}

#   wait_for_line FILE PREFIX PID [ERRORS]
# Waits up to a minute for a line of FILE starting with PREFIX; ends the script, showing the file
# ERRORS, when process PID ends first.
wait_for_line() {
  local file="$1" prefix="$2" pid="$3" errors="${4:-}"
  for _ in $(seq 1 600); do
    grep -q "^$prefix" "$file" 2>/dev/null && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      [ -z "$errors" ] || cat "$errors" >&2
      echo "the process writing $file ended" >&2
      exit 1
    fi
    sleep 0.1
  done
}

#   start_harness_api DRIVER NAME
# Starts the harness's MariaDB and Redis in a new folder SERVERS_DIR (/tmp/zdht-bench-NAME.*),
# then DRIVER over them, which prints "port=" and "token=" lines once it serves; sets
# SERVER_PID, PORT and TOKEN, and stops all of it when the script exits.
start_harness_api() {
  local driver="$1" name="$2"
  SERVERS_DIR="$(mktemp -d "/tmp/zdht-bench-$name.XXXXXX")"
  SERVER_PID=""
  trap stop_harness_api EXIT
  "$BUILD_DIR/tests/test_servers" start "$SERVERS_DIR" "$ROOT_DIR/db" >/dev/null
  local info="$SERVERS_DIR/bench-server.out"
  ZDHT_TEST_SERVERS="$SERVERS_DIR" "$driver" >"$info" 2>"$SERVERS_DIR/bench-server.err" &
  SERVER_PID=$!
  wait_for_line "$info" token= "$SERVER_PID" "$SERVERS_DIR/bench-server.err"
  PORT="$(sed -n 's/^port=//p' "$info")"
  TOKEN="$(sed -n 's/^token=//p' "$info")"
  [ -n "$TOKEN" ] || { echo "the API did not start" >&2; exit 1; }
}

# The driver's exit status after the kill is not a failure: under set -e it would end the trap
# before the servers are stopped, and leave them running.
stop_harness_api() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true; fi
  "$BUILD_DIR/tests/test_servers" stop "$SERVERS_DIR" >/dev/null 2>&1 || true
}
