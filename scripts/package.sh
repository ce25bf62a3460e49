#!/usr/bin/env bash
# Builds the Debian package velnora_VERSION_ARCH.deb from the Release build
# (scripts/build-release.sh, made here when missing):
#   scripts/package.sh [OUTPUT_DIR]        (default: the current folder)
# BUILD_DIR (default build-release) is the Release build folder.
# Run-time dependencies come from the binaries (dpkg-shlibdeps); the libraries
# the program opens itself at run time are found the same way through a small
# program linked against them: SDL2 (the window), OpenSSL and fontconfig are
# dependencies, Theora and FFmpeg (videos) are recommended.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-.}" && cd "${1:-.}" && pwd)
cd "$root"
# Compiler-cache hits across clones: paths below the checkout are hashed as
# relative ones, and the build folder itself is not part of the key.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
BUILD_DIR=${BUILD_DIR:-build-release}
build=$(mkdir -p "$BUILD_DIR" && cd "$BUILD_DIR" && pwd)

if [ ! -f "$build/CMakeCache.txt" ]; then
  BUILD_DIR=$build bash scripts/build-release.sh >&2
fi
# the package's path is the one line on standard output
cmake --build "$build" -j "$(nproc)" --target velnora velnora-pack velnora-script >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage

DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >/dev/null
doc=$stage/usr/share/doc/velnora
gzip -9n "$stage"/usr/share/man/man*/*
# Debian wants the licence as the copyright file and a changelog there
cat > "$work/changelog" <<CHANGES
velnora ($version) unstable; urgency=medium

  * Package of the Velnora run-time $version.

 -- Velnora developers <velnora@example.org>  $(date -R -d "@${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}")
CHANGES
gzip -9n -c "$work/changelog" > "$doc/changelog.gz"
# directories 755, files 644, programs 755, whatever the checkout's umask
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "$stage"/usr/bin/*

# The libraries the program opens by name at run time, as a program linked
# against each group, so that dpkg-shlibdeps names their packages.
cat > "$work/opened.c" <<'C'
int SDL_Init(unsigned flags);
void* SSL_CTX_new(const void* method);
const void* EVP_sha1(void);
int FcInit(void);
int main(void) { return SDL_Init(0) || SSL_CTX_new(0) || EVP_sha1() || FcInit(); }
C
cat > "$work/video.c" <<'C'
void* th_decode_alloc(const void* info, const void* setup);
unsigned avutil_version(void);
unsigned avcodec_version(void);
unsigned avformat_version(void);
unsigned swscale_version(void);
unsigned swresample_version(void);
int main(void)
{
    return th_decode_alloc(0, 0) != 0 || avutil_version() + avcodec_version() + avformat_version() + swscale_version()
        + swresample_version();
}
C
cc -o "$work/opened" "$work/opened.c" -Wl,--no-as-needed $(pkg-config --libs sdl2 libssl libcrypto fontconfig)
cc -o "$work/video" "$work/video.c" -Wl,--no-as-needed \
  $(pkg-config --libs theoradec libavutil libavcodec libavformat libswscale libswresample)

# dpkg-shlibdeps reads the source package's control file from ./debian
mkdir -p "$work/src/debian"
printf 'Source: velnora\n\nPackage: velnora\nArchitecture: any\n' > "$work/src/debian/control"
(cd "$work/src" && dpkg-shlibdeps -O -xvelnora \
  -dDepends "$stage"/usr/bin/* "$work/opened" -dRecommends "$work/video") > "$work/substvars"
depends=$(sed -n 's/^shlibs:Depends=//p' "$work/substvars")
recommends=$(sed -n 's/^shlibs:Recommends=//p' "$work/substvars")

mkdir -p "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/md5sums"
{
  echo "Package: velnora"
  echo "Version: $version"
  echo "Architecture: $arch"
  echo "Maintainer: Velnora developers <velnora@example.org>"
  echo "Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
  echo "Depends: $depends"
  [ -z "$recommends" ] || echo "Recommends: $recommends"
  echo "Section: misc" # lintian keeps "games" for programs in /usr/games
  echo "Priority: optional"
  echo "Description: run-time of a 2D visual-novel and adventure-game engine"
  echo " Velnora plays visual novels and adventure games written in its tag"
  echo " language, from a game folder or from .pfs pack archives: layered"
  echo " pictures with transitions and tweens, typed-out messages, music, sound"
  echo " effects, voices, videos, Lua scripting and saves."
  echo " ."
  echo " The package holds the player, the pack archive tool velnora-pack, the"
  echo " scenario tool velnora-script, their manual pages and a demo game."
} > "$stage/DEBIAN/control"

deb=$out/velnora_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
