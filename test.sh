#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)

# Some tests run the built programs as an unprivileged user; that user must be
# able to reach them. When the checkout lies in a folder closed to others,
# build in a temporary folder instead.
out=.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null &&
   ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$PWD/test.sh" 2>/dev/null; then
  out=$(mktemp -d /tmp/sondrel-test.XXXXXX)
  chmod 755 "$out"
  echo "The checkout is closed to other users: building in $out"
fi

echo "== build (release) =="
cmake -S . -B "$out/build" -DCMAKE_BUILD_TYPE=Release -DSONDREL_WERROR=ON >/dev/null
cmake --build "$out/build" -j"$jobs"

echo "== build (address and undefined-behaviour sanitizers) =="
cmake -S . -B "$out/build-asan" -DCMAKE_BUILD_TYPE=Debug -DSONDREL_SANITIZE=ON -DSONDREL_WERROR=ON >/dev/null
cmake --build "$out/build-asan" -j"$jobs"

status=0
echo "== tests (release: unit and end-to-end) =="
(cd "$out/build" && ctest --output-on-failure -j"$jobs") || status=1
echo "== tests (sanitizers: unit) =="
(cd "$out/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$jobs" -L unit) || status=1

if [ "${SONDREL_SKIP_WINDOWS:-0}" != 1 ]; then
  echo "== Windows build and tests under wine =="
  scripts/windows_test.sh "$out" || status=1
fi

if command -v clang++ >/dev/null && [ "${SONDREL_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzzing (bounded) =="
  CXX=clang++ cmake -S . -B "$out/build-fuzz" -DCMAKE_BUILD_TYPE=Debug -DSONDREL_FUZZ=ON -DBUILD_TESTING=OFF -DSONDREL_WERROR=ON >/dev/null
  targets=$(for f in fuzz/fuzz_*.cpp; do basename "$f" .cpp; done)
  # shellcheck disable=SC2086
  cmake --build "$out/build-fuzz" -j"$jobs" --target $targets
  for f in "$out"/build-fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    echo "-- $(basename "$f")"
    corpus=$(mktemp -d)
    seeds="fuzz/corpus/$(basename "$f")"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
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
