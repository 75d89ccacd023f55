#!/usr/bin/env bash
# Builds the Debian packages sondrel_<version>_amd64.deb and, for developers,
# librillwerk-dev_<version>_amd64.deb.
#
#   scripts/build_deb.sh [--build DIR] [--out DIR]
#
# --build: the release build to package (default: build); it is configured
#          and brought up to date first, so an existing build is reused.
# --out:   where the package goes (default: the build's package/ folder).
# Prints the path of the library's package, then that of sondrel's as the
# last line.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
out=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done

for tool in dpkg-shlibdeps dpkg-buildflags file; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing; scripts/setup.sh installs it" >&2
    exit 1
  fi
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$type" != Release ]; then
  echo "$build is a '$type' build; the package is made from a Release build" >&2
  exit 1
fi
# The build takes Debian's hardening flags from dpkg-buildflags
# (cmake/Hardening.cmake); a build without them is not packaged.
if ! grep -qx 'SONDREL_HARDENED:INTERNAL=ON' "$build/CMakeCache.txt"; then
  echo "$build is not built with the hardening flags of dpkg-buildflags" \
    "(SONDREL_DEB_BUILDFLAGS=ON, a Release build)" >&2
  exit 1
fi
cmake --build "$build" -j2 --target sondrel sondrel-info sondrel_install_files rillwerk

# CPack's staging install rewrites install_manifest.txt; keep the one that
# belongs to an installation made from this build.
manifest=$build/install_manifest.txt
kept=
if [ -f "$manifest" ]; then
  kept=$(mktemp)
  cp "$manifest" "$kept"
fi
restore_manifest() {
  if [ -n "$kept" ]; then mv "$kept" "$manifest"; else rm -f "$manifest"; fi
}
trap restore_manifest EXIT

# The package's encoder link names Debian's ffmpeg, whatever this machine has.
export SONDREL_FFMPEG=/usr/bin/ffmpeg
args=(-G DEB --config "$build/CPackConfig.cmake")
[ -n "$out" ] && args+=(-B "$(realpath -m "$out")")
cpack "${args[@]}" >&2
dir=${out:-$build/package}
ls -1t "$dir"/librillwerk-dev_*.deb | head -n 1
ls -1t "$dir"/sondrel_*.deb | head -n 1
