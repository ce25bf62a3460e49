#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the tools need.
# Safe to run any number of times: it only calls apt-get when something is missing.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git python3
  clang libclang-rt-14-dev libfuzzer-14-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # network tests: the test CA and certificates, a client for the debug server
  openssl curl
  # the debug server's JSON; the browser the debugger page is tested in
  nlohmann-json3-dev chromium
  libpixman-1-dev
  # data formats
  zlib1g-dev libpng-dev libjpeg-dev libogg-dev libvorbis-dev libtheora-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
  # scripting
  liblua5.1-0-dev lua-socket lua-socket-dev
  # platform
  libsdl2-dev libepoxy-dev libssl-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  # the Debian package: its dependencies, its check
  dpkg-dev lintian
  # windowed tests
  xvfb xauth libgl1-mesa-dri libegl-mesa0 mesa-utils
  # off-screen OpenGL context of the GL renderer's tests and benchmarks (EGL, Mesa llvmpipe)
  libegl1 libegl-dev libgl1
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
