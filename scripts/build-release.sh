#!/usr/bin/env bash
# Builds the velnora program and its libraries as a Release build (-O3, warnings
# as errors) in its own folder: the optimiser raises warnings the default
# build never sees. No tests are built there; scripts/test.sh runs them.
#   scripts/build-release.sh [extra cmake arguments]
# BUILD_DIR (default build-release) chooses the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
# Compiler-cache hits across clones: paths below the checkout are hashed as
# relative ones, and the build folder itself is not part of the key.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
BUILD_DIR=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELNORA_TESTS=OFF -DVELNORA_BENCHMARKS=OFF "$@"
cmake --build "$BUILD_DIR" -j "$(nproc)" --target velnora
