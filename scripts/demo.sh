#!/usr/bin/env bash
# Installs the dependencies, builds the run-time and plays the demo game
# (headless when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja
cmake --build "$BUILD_DIR" -j "$(nproc)"
if [ ! -x "$BUILD_DIR/velnora" ]; then
  echo "no demo yet"
  exit 0
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$BUILD_DIR/velnora" --game=examples/demo
else
  exec "$BUILD_DIR/velnora" --headless --game=examples/demo
fi
