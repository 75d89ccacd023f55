#!/usr/bin/env bash
# Measures what sondrel adds to the encoder's own work, and how fast the walk
# with probing goes.
#  1. 20 short files converted by sondrel and by ffmpeg called directly on the
#     same files with the same arguments: overhead per file.
#  2. The tag step (the source's tags put on the output) for a 2 s file with
#     a 300 KB cover, against the conversion time of such a file.
#  3. A walk over 10,000 small MP3 files that need no conversion: files/s.
# Usage: bench/bench_convert.sh [build dir]   (default: build, Release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/sondrel" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target sondrel
fi
sondrel=$(realpath "$build/sondrel")
ffmpeg=$(dirname "$sondrel")/ffmpeg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
tone() {
  ffmpeg -v error -nostdin -f lavfi -i "sine=frequency=440:duration=$4" -ac 1 \
    -ar "$3" -b:a "$2k" -c:a libmp3lame -y "$1"
}

runs=${RUNS:-5}
echo "== conversion overhead: 20 files of 2 s, best of $runs =="
mkdir -p "$work/in/Buch"
for i in $(seq -w 1 21); do tone "$work/in/Buch/same$i.mp3" 128 44100 2; done
for i in $(seq -w 1 20); do tone "$work/in/Buch/diff$i.mp3" 64 22050 2; done

best_sondrel=""
best_direct=""
# direct <encoder>: the 20 conversions without sondrel; prints the seconds
direct() {
  local t0 t1
  t0=$(now)
  for f in "$work"/in/Buch/diff*.mp3; do
    "$1" -i "$f" -ab 128k -ar 44100 -acodec mp3 -vn "$work/direct/Buch/${f##*/}" -y \
      </dev/null >/dev/null 2>&1
  done
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}
# harmonise <program>: prints the seconds of one sondrel run
harmonise() {
  local t0 t1
  t0=$(now)
  "$1" "$work/in" "$work/out" "-E:$work/log" </dev/null >"$work/sondrel.txt"
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}
for r in $(seq 1 "$runs"); do
  rm -rf "$work/out" "$work/direct"; mkdir -p "$work/out" "$work/direct/Buch"
  # alternate the order, so neither side always runs on a warmer machine
  if [ $((r % 2)) = 1 ]; then
    s=$(harmonise "$sondrel"); d=$(direct "$ffmpeg")
  else
    d=$(direct "$ffmpeg"); s=$(harmonise "$sondrel")
  fi
  converted=$(ls "$work/out/Buch" | wc -l)
  printf '  run %d: sondrel %.3f s (%d files converted), ffmpeg directly %.3f s\n' "$r" "$s" "$converted" "$d"
  [ "$converted" -eq 20 ] || { echo "sondrel converted $converted files, not 20" >&2; exit 1; }
  if [ -z "$best_sondrel" ] || [ "$(echo "$s < $best_sondrel" | bc -l)" = 1 ]; then best_sondrel=$s; fi
  if [ -z "$best_direct" ] || [ "$(echo "$d < $best_direct" | bc -l)" = 1 ]; then best_direct=$d; fi
done
printf 'overhead per file: %.1f ms (sondrel %.3f s, ffmpeg directly %.3f s; target < 60 ms)\n' \
  "$(echo "($best_sondrel - $best_direct) * 1000 / 20" | bc -l)" "$best_sondrel" "$best_direct"

echo "== tag step: a 2 s file with a 300 KB cover, against its conversion =="
ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=660x660" -vf "noise=alls=30:allf=t" \
  -frames:v 1 -q:v 2 -y "$work/cover.jpg"
tone "$work/plain.mp3" 64 22050 2
ffmpeg -v error -nostdin -i "$work/plain.mp3" -i "$work/cover.jpg" -map 0 -map 1 -c copy \
  -id3v2_version 3 -metadata title="Titel" -metadata:s:v comment="Cover (front)" \
  -y "$work/cover.mp3"
"$ffmpeg" -v error -nostdin -i "$work/cover.mp3" -ab 128k -ar 44100 -acodec mp3 -vn \
  "$work/encoded.mp3" -y
cmake -S . -B "$build" -DSONDREL_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_tag_step >/dev/null
tag_ms=$(TAG_SOURCE="$work/cover.mp3" TAG_TARGET="$work/encoded.mp3" \
  "$build/bench/bench_tag_step" --benchmark_repetitions="$runs" --benchmark_format=csv 2>/dev/null |
  awk -F, '/_median"/ { print $4 }')
convert_ms=$(echo "$best_direct * 1000 / 20" | bc -l)
printf 'tag step per file: %.2f ms (median; source %d bytes, cover %d bytes); conversion of a 2 s file %.1f ms: %.1f %% (target < 10 %%)\n' \
  "$tag_ms" "$(stat -c %s "$work/cover.mp3")" "$(stat -c %s "$work/cover.jpg")" "$convert_ms" \
  "$(echo "$tag_ms * 100 / $convert_ms" | bc -l)"

echo "== the same with a no-op encoder (/bin/true as ffmpeg): sondrel's own share =="
mkdir -p "$work/noop"
cp "$sondrel" "$work/noop/sondrel"
ln -sf "$(type -P true)" "$work/noop/ffmpeg"
best_s=""; best_d=""
for r in $(seq 1 "$runs"); do
  rm -rf "$work/out" "$work/direct"; mkdir -p "$work/out" "$work/direct/Buch"
  s=$(harmonise "$work/noop/sondrel"); d=$(direct "$work/noop/ffmpeg")
  if [ -z "$best_s" ] || [ "$(echo "$s < $best_s" | bc -l)" = 1 ]; then best_s=$s; fi
  if [ -z "$best_d" ] || [ "$(echo "$d < $best_d" | bc -l)" = 1 ]; then best_d=$d; fi
done
grep -a 'Gefunden' "$work/sondrel.txt" | tr -d '\r'
printf 'overhead per file with a no-op encoder: %.1f ms (sondrel %.3f s incl. probing 41 files, direct %.3f s)\n' \
  "$(echo "($best_s - $best_d) * 1000 / 20" | bc -l)" "$best_s" "$best_d"

echo "== walk with probing: 10,000 files in 100 folders, none to convert =="
tone "$work/one.mp3" 128 44100 0.3
rm -rf "$work/in" "$work/out"; mkdir -p "$work/out"
for b in $(seq -w 1 100); do
  mkdir -p "$work/in/Buch$b"
  (cd "$work/in/Buch$b" && tee $(seq -f 't%03g.mp3' 1 100) <"$work/one.mp3" >/dev/null)
done
sync
t0=$(now)
"$sondrel" "$work/in" "$work/out" "-E:$work/log" </dev/null >"$work/walk.txt"
t1=$(now)
grep -a 'Gefunden' "$work/walk.txt" | tr -d '\r'
w=$(echo "$t1 - $t0" | bc -l)
printf 'walk: %.3f s, %.0f files/s\n' "$w" "$(echo "10000 / $w" | bc -l)"
