#!/usr/bin/env bash
# Sets up, builds and runs every test (unit, db, http). The db and http tests start their own
# MariaDB and Redis on free loopback ports and stop them at the end. A compiler warning fails the
# build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
build_project -DZDHT_BUILD_TESTS=ON -DZDHT_WARNINGS_AS_ERRORS=ON
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" "$@"
