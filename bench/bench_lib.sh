# Shared by the benchmark scripts, sourced from the project folder:
# `bench_setup <build dir>` makes the Release build of sondrel when it is
# missing and sets $sondrel, $ffmpeg (the encoder beside it) and $work (a
# folder removed at the end); `now` prints the time in seconds, `tone <file>
# <kbit/s> <Hz> <seconds>` makes an MP3 of a sine tone.

bench_setup() {
  local build=$1
  if [ ! -x "$build/sondrel" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target sondrel
  fi
  sondrel=$(realpath "$build/sondrel")
  ffmpeg=$(dirname "$sondrel")/ffmpeg
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

now() { date +%s.%N; }

tone() {
  ffmpeg -v error -nostdin -f lavfi -i "sine=frequency=440:duration=$4" -ac 1 \
    -ar "$3" -b:a "$2k" -c:a libmp3lame -y "$1"
}
