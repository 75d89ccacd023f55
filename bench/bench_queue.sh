#!/usr/bin/env bash
# The whole run as one queue, side by side in one run with ffmpeg on every
# core, and the cost of planning.
#  a. Many books with one file to convert each.
#  b. Books with several files to convert each.
#     In both: sondrel with its default -J, ffmpeg on the same files nproc at
#     a time (xargs -P), ffmpeg one after another, and, when given, the
#     sondrel of an earlier build (one group at a time) on the same input.
#  c. The plan pass over 100,000 files in 1,000 folders, none to convert:
#     the preview (-V, the plan alone), a run, and the earlier build's run;
#     then the preview of the same tree with 49,000 files to convert (the
#     plan at its largest), and with -F once those 49,000 are done; peak
#     memory of each.
#  d. The same files in one folder, whose names the walk sorts at once.
# Usage: bench/bench_queue.sh [build dir] [earlier sondrel]
#        (default build dir: build, Release; RUNS=n runs of a and b, best kept;
#        PARTS=cd, say, runs only those parts, d needing c)
set -euo pipefail
earlier=${2:+$(realpath "$2")}
cd "$(dirname "$0")/.."
build=${1:-build}
source bench/bench_lib.sh
bench_setup "$build"
runs=${RUNS:-3}
parts=${PARTS:-abcd}
part() { [[ $parts == *$1* ]]; }
cores=$(nproc)

if [ -n "$earlier" ]; then
  # The earlier build in a folder of its own, with the same encoder beside it.
  mkdir -p "$work/earlier"
  cp "$earlier" "$work/earlier/sondrel"
  ln -s "$ffmpeg" "$work/earlier/ffmpeg"
  earlier=$work/earlier/sondrel
fi

one() { "$ffmpeg" -i "$1" -ab 128k -ar 44100 -acodec mp3 -vn "$2/${1//\//_}" -y </dev/null >/dev/null 2>&1; }
export -f one; export ffmpeg

# library <books> <odd files per book>: in every book the odd 20 s files and
# one conforming 2 s file more, so that the conforming ones set the target.
library() {
  rm -rf "$work/in"
  tone "$work/same.mp3" 128 44100 2
  tone "$work/odd.mp3" 64 22050 20
  for b in $(seq -w 1 "$1"); do
    mkdir -p "$work/in/Buch$b"
    for k in $(seq 0 "$2"); do cp "$work/same.mp3" "$work/in/Buch$b/a$k.mp3"; done
    for k in $(seq 1 "$2"); do cp "$work/odd.mp3" "$work/in/Buch$b/x$k.mp3"; done
  done
}

# seconds <program>: one sondrel run over the library, checked
seconds() {
  local t0 t1
  rm -rf "$work/out"; mkdir -p "$work/out"
  t0=$(now)
  "$1" "$work/in" "$work/out" "-E:$work/log" </dev/null >"$work/run.txt"
  t1=$(now)
  [ "$(find "$work/out" -name '*.mp3' | wc -l)" -eq "$expected" ] ||
    { echo "$1 converted not $expected files" >&2; tr -d '\r' <"$work/run.txt" >&2; exit 1; }
  echo "$t1 - $t0" | bc -l
}
# all_cores: ffmpeg on the same files, nproc at a time
all_cores() {
  local t0 t1
  rm -rf "$work/direct"; mkdir -p "$work/direct"
  t0=$(now)
  find "$work/in" -name 'x*.mp3' | xargs -P "$cores" -I{} bash -c 'one "$1" "$2"' _ {} "$work/direct"
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}
serial() {
  local t0 t1 f
  rm -rf "$work/direct"; mkdir -p "$work/direct"
  t0=$(now)
  for f in $(find "$work/in" -name 'x*.mp3'); do one "$f" "$work/direct"; done
  t1=$(now)
  echo "$t1 - $t0" | bc -l
}

compare() {  # title books odd-per-book
  echo "== $1: $2 books, $3 file(s) of 20 s to convert in each; $cores cores, best of $runs =="
  library "$2" "$3"
  expected=$(($2 * $3))
  local s="" e="" a="" t
  for r in $(seq 1 "$runs"); do
    # Alternate the order, so that no side always runs on a warmer machine.
    if [ $((r % 2)) = 1 ]; then t=$(seconds "$sondrel"); s=$(min "$s" "$t"); t=$(all_cores); a=$(min "$a" "$t")
    else t=$(all_cores); a=$(min "$a" "$t"); t=$(seconds "$sondrel"); s=$(min "$s" "$t"); fi
    if [ -n "$earlier" ]; then t=$(seconds "$earlier"); e=$(min "$e" "$t"); fi
  done
  local d
  d=$(serial)
  printf 'sondrel %.3f s | ffmpeg %d at a time %.3f s | ffmpeg one after another %.3f s' \
    "$s" "$cores" "$a" "$d"
  [ -n "$e" ] && printf ' | earlier sondrel %.3f s' "$e"
  echo
  printf 'ratio sondrel / ffmpeg on every core: %.2f (target <= 1.10)' "$(echo "$s / $a" | bc -l)"
  [ -n "$e" ] && printf '; sondrel / earlier sondrel: %.2f' "$(echo "$s / $e" | bc -l)"
  echo
}

if part a; then compare "a. many books, one file each" 16 1; fi
if part b; then compare "b. books with several files" 4 4; fi
if ! part c; then exit 0; fi

echo "== c. planning 100,000 files in 1,000 folders, none to convert =="
rm -rf "$work/in" "$work/out"; mkdir -p "$work/out"
linked_tree "$work/in"
plan() {  # label program switches...
  local label=$1 t0 t1; shift
  t0=$(now)
  /usr/bin/time -v -o "$work/plan.time" "$@" "$work/in" "$work/out" "-E:$work/log" \
    </dev/null >"$work/plan.txt"
  t1=$(now)
  grep -aq 'Gefunden: 100000 ' "$work/plan.txt" ||
    { echo "$label did not find 100,000 files" >&2; exit 1; }
  printf '%s: %.2f s, %.0f files/s, peak RSS %s KB\n' "$label" "$(echo "$t1 - $t0" | bc -l)" \
    "$(echo "100000 / ($t1 - $t0)" | bc -l)" \
    "$(awk -F': ' '/Maximum resident/ {print $2}' "$work/plan.time")"
}
plan "the plan alone (-V)" "$sondrel" -V
plan "a run (plan, then nothing to convert)" "$sondrel"
if [ -n "$earlier" ]; then plan "the earlier build's run (walk with probing)" "$earlier"; fi
# 49 of every folder's 100 files at other rates: 49,000 conversions planned.
tone "$work/other.mp3" 64 22050 0.3
andere=$(seq -f 't%03g.mp3' 52 100)
for t in $andere; do cp "$work/other.mp3" "$work/quelle/$t"; done
for b in $(seq -w 1 1000); do
  (cd "$work/in/Buch$b" && rm $andere && ln $(printf "$work/quelle/%s " $andere) .)
done
plan "the plan alone (-V) with 49,000 files to convert" "$sondrel" -V
grep -aq "Würde 49.000 Dateien bearbeiten" "$work/plan.txt" ||
  { echo "the preview did not plan 49,000 conversions" >&2; exit 1; }
# Those 49,000 done, as a stopped run leaves them (one conversion, linked in
# every place): the preview with -F checks each output's stream and its
# mark against its input.
mkdir -p "$work/klein/B" "$work/klein-out"
cp "$work/one.mp3" "$work/klein/B/a1.mp3"; cp "$work/one.mp3" "$work/klein/B/a2.mp3"
cp "$work/other.mp3" "$work/klein/B/x.mp3"
"$sondrel" "$work/klein" "$work/klein-out" "-E:$work/log" </dev/null >/dev/null
for b in $(seq -w 1 1000); do
  mkdir -p "$work/out/Buch$b"
  for t in $andere; do ln "$work/klein-out/B/x.mp3" "$work/out/Buch$b/$t"; done
done
plan "the preview with -F, 49,000 outputs done" "$sondrel" -V -F
grep -aq "Schon fertig: 49.000 Dateien" "$work/plan.txt" ||
  { echo "the preview with -F did not keep 49,000 outputs" >&2; exit 1; }
if [ -n "$earlier" ]; then plan "the earlier build's preview with -F" "$earlier" -V -F; fi

if ! part d; then exit 0; fi
echo "== d. the same 100,000 files in one folder: its names sorted at once =="
rm -rf "$work/in"; mkdir -p "$work/in/Buch"
python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
for b in range(1, 1001):
    for t in sorted(os.listdir(f"{work}/quelle")):
        os.link(f"{work}/quelle/{t}", f"{work}/in/Buch/Teil{b:04d}-{t}")
PY
plan "the plan alone (-V), one folder" "$sondrel" -V
