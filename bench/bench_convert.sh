#!/usr/bin/env bash
# Measures what sondrel adds to the encoder's own work, and how fast the walk
# with probing goes.
#  1. 20 short files converted by sondrel and by ffmpeg called directly on the
#     same files with the same arguments: overhead per file.
#  2. The tag step (the source's tags put on the output) for a 2 s file with
#     a 300 KB cover, against the conversion time of such a file.
#  3. Conversions side by side: 12 files of 20 s by sondrel with its default
#     -J, by ffmpeg one after another, and by ffmpeg nproc at a time.
#  4. A walk over 10,000 small MP3 files that need no conversion: files/s;
#     peak memory of that run and of one converting 10,000 files (no-op encoder).
# Usage: bench/bench_convert.sh [build dir]   (default: build, Release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
source bench/bench_lib.sh
bench_setup "$build"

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

echo "== side by side: 12 files of 20 s, sondrel default -J vs ffmpeg serial vs ffmpeg xargs -P $(nproc) =="
rm -rf "$work/in" "$work/out" "$work/direct"; mkdir -p "$work/in/Buch" "$work/out" "$work/direct"
for i in $(seq -w 1 13); do tone "$work/in/Buch/same$i.mp3" 128 44100 2; done
for i in $(seq -w 1 12); do tone "$work/in/Buch/long$i.mp3" 64 22050 20; done
one() { "$ffmpeg" -i "$1" -ab 128k -ar 44100 -acodec mp3 -vn "$2/${1##*/}" -y </dev/null >/dev/null 2>&1; }
export -f one; export ffmpeg
t0=$(now); "$sondrel" "$work/in" "$work/out" "-E:$work/log" </dev/null >"$work/sondrel.txt"; t1=$(now)
par_s=$(echo "$t1 - $t0" | bc -l)
[ "$(ls "$work/out/Buch" | wc -l)" -eq 12 ] || { echo "sondrel did not convert 12 files" >&2; exit 1; }
t0=$(now); for f in "$work"/in/Buch/long*.mp3; do one "$f" "$work/direct"; done; t1=$(now)
par_serial=$(echo "$t1 - $t0" | bc -l)
rm -rf "$work/direct"; mkdir -p "$work/direct"
t0=$(now)
ls "$work"/in/Buch/long*.mp3 | xargs -P "$(nproc)" -I{} bash -c 'one "$1" "$2"' _ {} "$work/direct"
t1=$(now)
par_n=$(echo "$t1 - $t0" | bc -l)
grep -a 'Gleichzeitig' "$work/sondrel.txt" | tr -d '\r'
printf 'sondrel %.3f s | ffmpeg one after another %.3f s | ffmpeg %d at a time %.3f s\n' \
  "$par_s" "$par_serial" "$(nproc)" "$par_n"
printf 'ratios: sondrel / ffmpeg n at a time %.2f (target <= 1.10), ffmpeg serial / sondrel %.2f\n' \
  "$(echo "$par_s / $par_n" | bc -l)" "$(echo "$par_serial / $par_s" | bc -l)"

echo "== walk with probing: 10,000 files in 100 folders, none to convert =="
tone "$work/one.mp3" 128 44100 0.3
rm -rf "$work/in" "$work/out"; mkdir -p "$work/out"
for b in $(seq -w 1 100); do
  mkdir -p "$work/in/Buch$b"
  (cd "$work/in/Buch$b" && tee $(seq -f 't%03g.mp3' 1 100) <"$work/one.mp3" >/dev/null)
done
sync
t0=$(now)
/usr/bin/time -v -o "$work/walk.time" "$sondrel" "$work/in" "$work/out" "-E:$work/log" \
  </dev/null >"$work/walk.txt"
t1=$(now)
grep -a 'Gefunden' "$work/walk.txt" | tr -d '\r'
w=$(echo "$t1 - $t0" | bc -l)
printf 'walk: %.3f s, %.0f files/s\n' "$w" "$(echo "10000 / $w" | bc -l)"
printf 'peak RSS of the walk: %s KB (target < 65536)\n' \
  "$(awk -F': ' '/Maximum resident/ {print $2}' "$work/walk.time")"

echo "== peak memory converting 10,000 files (no-op encoder, default -J) =="
# Every file differs from the group's best, so each one goes through the batch.
rm -rf "$work/in" "$work/out"; mkdir -p "$work/out"
tone "$work/other.mp3" 64 22050 0.3
for b in $(seq -w 1 100); do
  mkdir -p "$work/in/Buch$b"
  (cd "$work/in/Buch$b" && tee $(seq -f 't%03g.mp3' 1 51) <"$work/one.mp3" >/dev/null &&
   tee $(seq -f 'u%03g.mp3' 1 49) <"$work/other.mp3" >/dev/null)
done
/usr/bin/time -v -o "$work/conv.time" "$work/noop/sondrel" "$work/in" "$work/out" "-E:$work/log" \
  </dev/null >"$work/conv.txt" || true
grep -a 'Gefunden' "$work/conv.txt" | tr -d '\r'
printf 'peak RSS over 10,000 files, 4,900 through the batch: %s KB (target < 65536)\n' \
  "$(awk -F': ' '/Maximum resident/ {print $2}' "$work/conv.time")"
