#!/usr/bin/env bash
# Builds the Windows programs with mingw-w64 and runs their tests under wine,
# in a wine prefix made once for this run and removed afterwards.
# Usage: scripts/windows_test.sh [output folder for build-win]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-.}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$out/build-win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DSONDREL_WERROR=ON >/dev/null
cmake --build "$out/build-win" -j"$jobs"

WINEPREFIX=$(mktemp -d /tmp/sondrel-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all
# Without the .NET and HTML engines the prefix is made quickly and offline.
export WINEDLLOVERRIDES="mscoree,mshtml="
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
started=$(date +%s)
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
/usr/lib/wine/wineserver -w
echo "wine prefix ready in $(( $(date +%s) - started )) s"

status=0
(cd "$out/build-win" && ctest --output-on-failure) || status=1

echo "-- the zip for Windows users"
zip=$(scripts/package_windows.sh "$out/build-win" "$out/build-win")
unpacked=$(mktemp -d)
unzip -q "$zip" -d "$unpacked"
if /usr/lib/wine/wine64 "$unpacked"/sondrel-*-windows-x64/sondrel.exe /? </dev/null |
     grep -q "^Syntax: sondrel.exe <Inordner> <Outordner> \[/E:Logdatei\]"; then
  echo "$zip: unpacked sondrel.exe runs"
else
  echo "$zip: unpacked sondrel.exe does not run" >&2
  status=1
fi
rm -rf "$unpacked"
echo "Windows build and tests: $SECONDS s"
exit $status
