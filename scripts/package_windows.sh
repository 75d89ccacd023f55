#!/usr/bin/env bash
# Makes sondrel-<version>-windows-x64.zip: both Windows programs and the
# German LIESMICH.txt with CR LF line ends, as Windows editors expect.
# Usage: scripts/package_windows.sh [build folder of the Windows build] [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
out=${2:-.}
version=$(sed -n 's/^project(Sondrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
for exe in sondrel.exe sondrel-info.exe; do
  [ -f "$build/$exe" ] || { echo "missing $build/$exe: build the Windows programs first" >&2; exit 1; }
done
name=sondrel-$version-windows-x64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
cp "$build/sondrel.exe" "$build/sondrel-info.exe" "$stage/$name/"
x86_64-w64-mingw32-strip "$stage/$name/"*.exe
# UTF-8 text as Windows-1252 with CR LF, the code page of a German Windows.
iconv -f UTF-8 -t WINDOWS-1252 packaging/LIESMICH.txt | sed 's/$/\r/' >"$stage/$name/LIESMICH.txt"
rm -f "$out/$name.zip"
(cd "$stage" && zip -q -r -X "$name.zip" "$name")
mv "$stage/$name.zip" "$out/"
echo "$out/$name.zip"
