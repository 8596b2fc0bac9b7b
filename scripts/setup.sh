#!/usr/bin/env bash
# Installs what the build needs (as root, with apt-get; otherwise names what is missing and
# stops), then configures and builds into build/. Sourced by run.sh and test.sh.
set -euo pipefail

ROOT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${ROOT_DIR}/build"

PACKAGES=(
  g++ cmake ninja-build pkg-config bzip2
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libmariadb-dev libhiredis-dev libboost1.81-dev nlohmann-json3-dev
  libyaml-cpp-dev libjwt-dev libcrypt-dev libcairo2-dev fonts-dejavu-core
  libxlsxwriter-dev libzip-dev libpugixml-dev libcurl4-openssl-dev libssl-dev unicode-data libmimalloc-dev
  mariadb-server mariadb-client redis-server
)

missing_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]:-}"
}

ensure_packages() {
  local missing
  missing="$(missing_packages)"
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: $missing" >&2
    echo "Install them as root: apt-get install -y $missing" >&2
    exit 1
  fi
  echo "Installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

build_project() {
  local launcher=()
  # A compiler cache, when the machine has one, makes rebuilds of other checkouts cheap.
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$ROOT_DIR")}"
    # Debug builds hash the working folder unless told otherwise; checkouts beside each other
    # then never share an object.
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  fi
  cmake -S "$ROOT_DIR" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
  cmake --build "$BUILD_DIR" -j "$(nproc)"
}

ensure_packages
