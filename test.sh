#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)

echo "== build (release) =="
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"

echo "== build (address and undefined-behaviour sanitizers) =="
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSONDREL_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"

status=0
echo "== tests (release: unit and end-to-end) =="
(cd build && ctest --output-on-failure -j"$jobs") || status=1
echo "== tests (sanitizers: unit) =="
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs" -L unit) || status=1

if command -v clang++ >/dev/null && [ "${SONDREL_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzzing (bounded) =="
  CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DSONDREL_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
  targets=$(for f in fuzz/fuzz_*.cpp; do basename "$f" .cpp; done)
  # shellcheck disable=SC2086
  cmake --build build-fuzz -j"$jobs" --target $targets
  for f in build-fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    echo "-- $(basename "$f")"
    corpus=$(mktemp -d)
    [ -d fuzz/corpus ] && cp -r fuzz/corpus/. "$corpus"/
    if ! "$f" -max_total_time="${SONDREL_FUZZ_SECONDS:-30}" -rss_limit_mb=2048 "$corpus" \
        >"$corpus.log" 2>&1; then
      tail -n 40 "$corpus.log"; status=1
    else
      tail -n 2 "$corpus.log"
    fi
    rm -rf "$corpus" "$corpus.log"
  done
fi
exit $status
