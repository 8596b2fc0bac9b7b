# Sourced by the benchmarks whose driver runs over the test harness's servers.
#   build_harness_driver SOURCE OUTPUT
# Configures BUILD_DIR (a new folder is a Release build; an existing one keeps its own type),
# builds the harness and the backend, and links SOURCE against them into OUTPUT, so that the
# driver needs no bench target in CMake. Needs ROOT_DIR and BUILD_DIR.

build_harness_driver() {
  local source="$1" output="$2"
  local build_type=()
  [ -f "$BUILD_DIR/CMakeCache.txt" ] || build_type=(-DCMAKE_BUILD_TYPE=Release)
  cmake -S "$ROOT_DIR" -B "$BUILD_DIR" -G Ninja "${build_type[@]}" -DZDHT_BUILD_TESTS=ON >/dev/null
  ninja -C "$BUILD_DIR" test_servers test_support backend >/dev/null
  # shellcheck disable=SC2046
  g++ -std=c++20 -O2 -I"$ROOT_DIR/backend" -I"$ROOT_DIR/tests" \
    $(pkg-config --cflags cpp-httplib libmariadb hiredis cairo) \
    "$source" -o "$output" \
    "$BUILD_DIR/tests/libtest_support.a" "$BUILD_DIR/backend/libbackend.a" \
    $(pkg-config --libs cpp-httplib libmariadb hiredis libjwt xlsxwriter cairo yaml-cpp re2 libcurl \
      libzip pugixml) -lgtest -lcrypt -pthread
}
