# Shared by the benchmark scripts, sourced from the project folder:
# `bench_setup <build dir>` makes the Release build of sondrel when it is
# missing and sets $sondrel, $ffmpeg (the encoder beside it) and $work (a
# folder removed at the end); `now` prints the time in seconds, `tone <file>
# <kbit/s> <Hz> <seconds>` makes an MP3 of a sine tone, `min <best> <t>` the
# smaller of the two (the first may be empty), `linked_tree <folder>` the
# 100,000 files of the planning benchmarks.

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

min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi; }

# 100,000 files in 1,000 folders Buch0001..Buch1000 of <folder>: a hundred
# files t001..t100.mp3 in $work/quelle (copies of $work/one.mp3), each linked
# into every folder (a file takes only so many links); the walk still opens
# and probes each name.
linked_tree() {
  tone "$work/one.mp3" 128 44100 0.3
  mkdir -p "$work/quelle"
  for i in $(seq -w 1 100); do cp "$work/one.mp3" "$work/quelle/t$i.mp3"; done
  for b in $(seq -w 1 1000); do
    mkdir -p "$1/Buch$b"
    ln "$work"/quelle/t*.mp3 "$1/Buch$b/"
  done
}
