#!/usr/bin/env bash
# Installs what the build, the tests and the demo need, when it is missing.
# Runs without network when everything is already there.
set -euo pipefail

packages=(cmake g++ make pkg-config googletest libgtest-dev libgmock-dev
          ffmpeg lame twolame python3 python3-mutagen eyed3 id3v2 tmux
          nlohmann-json3-dev libcli11-dev clang clang-format strace
          dpkg-dev file lintian man-db groff-base e2fsprogs mount dosfstools)
# The Windows build (mingw-w64) and its tests under wine; SONDREL_SKIP_WINDOWS=1 leaves them out.
if [ "${SONDREL_SKIP_WINDOWS:-0}" != 1 ]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64 zip unzip xvfb xauth x11-utils)
fi
if [ "${SONDREL_BENCH:-0}" = 1 ]; then
  packages+=(libbenchmark-dev libtag1-dev hyperfine time bc fuse3 python3-fusepy)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
