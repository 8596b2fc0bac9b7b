#!/usr/bin/env bash
# Fails when a file of backend/ includes a header of a layer above its own. The layers, lowest
# first: platform, config, framework, common, app, startup; main.cpp stands above them all.
# Usage: check_layers.sh [backend folder]
set -euo pipefail

BACKEND_DIR="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../backend" && pwd)}"
LAYERS=(platform config framework common app startup)

status=0
for ((i = 0; i < ${#LAYERS[@]}; i++)); do
  layer="${LAYERS[$i]}"
  above=("${LAYERS[@]:$((i + 1))}")
  [ "${#above[@]}" -eq 0 ] && continue
  pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($(IFS='|'; echo "${above[*]}"))/"
  [ -d "$BACKEND_DIR/$layer" ] || continue
  while IFS= read -r hit; do
    echo "layer $layer reaches up: $hit" >&2
    status=1
  done < <(grep -rnE "$pattern" "$BACKEND_DIR/$layer" || true)
done
[ "$status" -eq 0 ] && echo "layers: every include points down"
exit "$status"
