#!/usr/bin/env bash
# Sets up, builds, prepares the run folder (once) and starts the server, which starts its own
# MariaDB and Redis as children. Stop it with Ctrl+C.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
build_project
RUN_DIR="$ROOT_DIR/run"
bash "$ROOT_DIR/scripts/prepare_run_dir.sh" "$RUN_DIR" "$BUILD_DIR"
cd "$RUN_DIR"
exec ./zdht
