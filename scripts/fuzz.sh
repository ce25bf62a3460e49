#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them.
#   scripts/fuzz.sh TARGET [SECONDS]     e.g. scripts/fuzz.sh pack_archive 300
# Without TARGET it builds them and lists what there is; --build-only builds
# the fuzz targets alone (what CI does, so every build the README names keeps
# compiling with clang and its warnings).
set -euo pipefail
cd "$(dirname "$0")/.."
# Compiler-cache hits across clones: paths below the checkout are hashed as
# relative ones, and the build folder itself is not part of the key.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
bash scripts/install-deps.sh
dir=build-fuzz
cmake -S . -B "$dir" -G Ninja -DVELNORA_FUZZ=ON -DVELNORA_TESTS=ON -DVELNORA_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
if [ "${1:-}" = "--build-only" ]; then
  mapfile -t targets < <(ninja -C "$dir" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
  cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
  echo "fuzz: ${#targets[@]} targets built"
  exit 0
fi
cmake --build "$dir" -j "$(nproc)"
if [ $# -lt 1 ]; then
  find "$dir" -maxdepth 3 -type f -name 'fuzz_*' -executable -printf '%f\n' | sed 's/^fuzz_//' | sort
  exit 0
fi
target=$1
seconds=${2:-60}
bin=$(find "$dir" -type f -name "fuzz_$target" -executable | head -n 1)
seeds=$(find fuzz -type d -path "*/$target*" -name 'corpus*' | head -n 1)
work="$dir/corpus-$target"
mkdir -p "$work"
"$bin" -max_total_time="$seconds" -rss_limit_mb=2048 "$work" ${seeds:+"$seeds"}
