#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite.
#   scripts/test.sh [extra cmake arguments]
# BUILD_DIR (default build) chooses the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
# Compiler-cache hits across clones: paths below the checkout are hashed as
# relative ones, and the build folder itself is not part of the key.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$BUILD_DIR" -G Ninja "$@"
cmake --build "$BUILD_DIR" -j "$jobs"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$jobs" --timeout 300
