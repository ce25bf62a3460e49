#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
BUILD_DIR=${BUILD_DIR:-build-asan} bash scripts/test.sh -DVELNORA_SANITIZE=ON -DVELNORA_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
