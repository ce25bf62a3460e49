#!/usr/bin/env bash
# Keeps operating-system and third-party platform headers, the file system of
# the standard library and the process environment inside src/os/ and
# src/platform/: the engine stays portable and headless runs stay deterministic. Prints each offending line; exits 1 when any exist.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

pattern='#[[:space:]]*include[[:space:]]*[<"](SDL|epoxy/|GL/|EGL/|libav|libsw|unistd\.h|sys/|dirent\.h|fcntl\.h|dlfcn\.h|iconv\.h|pthread\.h|semaphore\.h|netinet/|arpa/|netdb\.h|poll\.h|fontconfig/|windows\.h|filesystem>)|\bstd::filesystem\b|\bgetenv[[:space:]]*\(|\bstd::chrono::system_clock\b|\bstd::random_device\b|\bsrand[[:space:]]*\(|\btime[[:space:]]*\([[:space:]]*(NULL|nullptr|0)?[[:space:]]*\)'

hits=$(grep -rnE "$pattern" src --include='*.h' --include='*.cpp' | grep -v -E '^src/(platform|os)/' || true)
if [ -n "$hits" ]; then
  echo "platform calls outside src/os/ and src/platform/ (add a seam there instead):"
  echo "$hits"
  exit 1
fi
echo "layering: ok"
