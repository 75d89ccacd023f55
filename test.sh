#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
#
# Each part prints its output as it goes; a part that fails is named with its
# exit status and its last output lines, and the run ends with one summary line
# of all parts (passed/failed, minutes each).
#
# Switches, as environment variables:
#   SONDREL_SKIP_WINDOWS=1    leave out the Windows build and its tests under wine
#   SONDREL_SKIP_FUZZ=1       leave out the bounded fuzzing
#   SONDREL_FUZZ_SECONDS=n    how long each fuzz target runs (default 30)
set -uo pipefail
cd "$(dirname "$0")"
source scripts/steps.sh

step "set-up" ./scripts/setup.sh || finish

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

# Configures quietly (its messages are shown when it fails), then builds.
configure() {  # folder, cmake options...
  local dir=$1; shift
  local said
  said=$(cmake -S . -B "$dir" -DSONDREL_WERROR=ON "$@" 2>&1) || { echo "$said"; return 1; }
}
build() {  # folder, cmake options...
  configure "$@" && cmake --build "$1" -j"$jobs"
}

release_built=0
step "release build" build "$out/build" -DCMAKE_BUILD_TYPE=Release && release_built=1
asan_built=0
step "sanitizer build" build "$out/build-asan" -DCMAKE_BUILD_TYPE=Debug -DSONDREL_SANITIZE=ON &&
  asan_built=1

if [ $release_built = 1 ]; then
  step "release tests (unit and end-to-end)" \
    bash -c 'cd "$1" && ctest --output-on-failure -j"$2"' _ "$out/build" "$jobs"
fi
if [ $asan_built = 1 ]; then
  step "sanitizer tests (unit)" \
    bash -c 'cd "$1" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$2" -L unit' \
    _ "$out/build-asan" "$jobs"
fi

if [ "${SONDREL_SKIP_WINDOWS:-0}" != 1 ]; then
  step "Windows build and tests under wine" scripts/windows_test.sh "$out"
fi

fuzz() {
  CXX=clang++ configure "$out/build-fuzz" -DCMAKE_BUILD_TYPE=Debug -DSONDREL_FUZZ=ON \
    -DBUILD_TESTING=OFF || return 1
  local targets f status=0
  targets=$(for f in fuzz/fuzz_*.cpp; do basename "$f" .cpp; done)
  # shellcheck disable=SC2086
  cmake --build "$out/build-fuzz" -j"$jobs" --target $targets || return 1
  for f in "$out"/build-fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    echo "-- $(basename "$f")"
    local corpus seeds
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
  return $status
}
if command -v clang++ >/dev/null && [ "${SONDREL_SKIP_FUZZ:-0}" != 1 ]; then
  step "fuzzing (bounded)" fuzz
fi
finish
