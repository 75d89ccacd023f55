#!/usr/bin/env bash
# Builds the Windows programs with mingw-w64 and runs their tests under wine,
# in a wine prefix made once for this run and removed afterwards. Every step
# that fails says what failed and shows its last output.
# Usage: scripts/windows_test.sh [output folder for build-win]
set -uo pipefail
cd "$(dirname "$0")/.."
out=${1:-.}
jobs=$(nproc 2>/dev/null || echo 2)

fail() {  # message [log file]
  echo "windows_test: $1" >&2
  [ -n "${2:-}" ] && [ -s "$2" ] && tail -n 40 "$2" | sed 's/^/   | /' >&2
  exit 1
}

said=$(mktemp)
cmake -S . -B "$out/build-win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DSONDREL_WERROR=ON >"$said" 2>&1 ||
  fail "configuring the Windows build failed; cmake said:" "$said"
cmake --build "$out/build-win" -j"$jobs" || fail "the Windows build failed (see above)"

WINEPREFIX=$(mktemp -d /tmp/sondrel-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all
# Without the .NET and HTML engines the prefix is made quickly and offline.
export WINEDLLOVERRIDES="mscoree,mshtml="
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$said"' EXIT

# A prefix is up when wineboot ended well and its registry is there.
make_prefix() {
  /usr/lib/wine/wine64 wineboot --init >"$said" 2>&1 &&
    /usr/lib/wine/wineserver -w >>"$said" 2>&1 &&
    [ -f "$WINEPREFIX/system.reg" ]
}
started=$(date +%s)
if ! make_prefix; then
  echo "windows_test: the wine prefix did not come up; trying once more. wine said:"
  tail -n 20 "$said" | sed 's/^/   | /'
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX"
  make_prefix || fail "the wine prefix did not come up twice; wine said:" "$said"
fi
echo "wine prefix ready in $(( $(date +%s) - started )) s"

status=0
(cd "$out/build-win" && ctest --output-on-failure) ||
  { echo "windows_test: tests under wine failed (see above)" >&2; status=1; }

echo "-- the zip for Windows users"
zip=$(scripts/package_windows.sh "$out/build-win" "$out/build-win") ||
  fail "making the zip failed (see above)"
unpacked=$(mktemp -d)
unzip -q "$zip" -d "$unpacked" || fail "the zip $zip cannot be unpacked"
/usr/lib/wine/wine64 "$unpacked"/sondrel-*-windows-x64/sondrel.exe /? </dev/null >"$said" 2>&1
if grep -q "^Syntax: sondrel.exe <Inordner> <Outordner> \[/E:Logdatei\]" "$said"; then
  echo "$zip: unpacked sondrel.exe runs"
else
  echo "windows_test: $zip: the unpacked sondrel.exe does not run; it said:" >&2
  tail -n 20 "$said" | sed 's/^/   | /' >&2
  status=1
fi
/usr/lib/wine/wine64 "$unpacked"/sondrel-*-windows-x64/sondrel-info.exe --version </dev/null \
  >"$said" 2>&1
if grep -q "^sondrel-info $(cat "$out/build-win/version.txt")" "$said"; then
  echo "$zip: unpacked sondrel-info.exe runs"
else
  echo "windows_test: $zip: the unpacked sondrel-info.exe does not run; it said:" >&2
  tail -n 20 "$said" | sed 's/^/   | /' >&2
  status=1
fi
rm -rf "$unpacked"
echo "Windows build and tests: $SECONDS s"
exit $status
