#!/usr/bin/env bash
# Planning at the speed of the disk, side by side in one run:
#  a. A library of 2,000 files in 40 book folders on a stand-in share that
#     answers every request after a delay (bench/share_standin.py, FUSE,
#     kernel caches off): the preview (-V, the plan alone) against the
#     floor of the same work with 16 requests under way (list every folder,
#     open each *.mp3, read its head, close; bench/share_floor.py), and,
#     when given, the earlier build's preview.
#  b. 100,000 files in 1,000 folders on the local disk, warm cache: the
#     preview's time and peak memory, and the earlier build's.
#  c. -F over a finished library of long files (half an hour each): the
#     preview with -F on the share, the bytes read per output and its time,
#     and the earlier build's.
# Needs root, /dev/fuse, fuse3 and python3-fusepy (SONDREL_BENCH=1
# scripts/setup.sh installs them).
# Usage: bench/bench_share.sh [build dir] [earlier sondrel]
#        (DELAY=ms per request, default 1; RUNS=n, best kept, default 3)
set -euo pipefail
earlier=${2:+$(realpath "$2")}
cd "$(dirname "$0")/.."
build=${1:-build}
source bench/bench_lib.sh
bench_setup "$build"
delay=${DELAY:-1}
runs=${RUNS:-3}
python=/usr/bin/python3
[ -e /dev/fuse ] || { echo "no /dev/fuse: the share stand-in cannot be mounted" >&2; exit 1; }
$python -c 'import fusepy' 2>/dev/null ||
  { echo "python3-fusepy is missing (SONDREL_BENCH=1 scripts/setup.sh)" >&2; exit 1; }

share_pid=""
unmount() {
  if [ -n "$share_pid" ]; then
    fusermount -u "$work/share" 2>/dev/null || umount -l "$work/share" 2>/dev/null || true
    wait "$share_pid" 2>/dev/null || true
    share_pid=""
  fi
}
trap 'unmount; rm -rf "$work"' EXIT

# mount <folder>: the folder behind the stand-in at $work/share
mount_share() {
  unmount
  mkdir -p "$work/share"
  $python bench/share_standin.py "$1" "$work/share" "$delay" 2>"$work/standin.log" &
  share_pid=$!
  for _ in $(seq 1 100); do
    mountpoint -q "$work/share" && return
    sleep 0.1
  done
  echo "the share stand-in did not come up" >&2; cat "$work/standin.log" >&2; exit 1
}

# seconds <program> <input> [switches...]: one preview, checked for its count
seconds() {
  local prog=$1 inp=$2 t0 t1; shift 2
  t0=$(now)
  "$prog" "$inp" "$work/out" "-E:$work/log" -V "$@" </dev/null >"$work/plan.txt"
  t1=$(now)
  grep -aq "Gefunden: $expected " "$work/plan.txt" ||
    { echo "$prog did not find $expected files" >&2; tr -d '\r' <"$work/plan.txt" | tail -3 >&2; exit 1; }
  echo "$t1 - $t0" | bc -l
}

echo "== a. 2,000 files in 40 folders on a share answering after $delay ms, best of $runs =="
mkdir -p "$work/quelle" "$work/lib" "$work/out"
for i in $(seq 1 10); do tone "$work/quelle/t$i.mp3" 64 44100 60; done
tone "$work/quelle/anders.mp3" 32 22050 60
for b in $(seq -w 1 40); do
  mkdir -p "$work/lib/Buch$b"
  for k in $(seq -w 1 50); do
    if [ "$k" = 07 ]; then src=anders; else src=t$(((10#$k % 10) + 1)); fi
    ln "$work/quelle/$src.mp3" "$work/lib/Buch$b/Teil$k.mp3"
  done
done
expected=2000
mount_share "$work/lib"
s="" f="" e=""
for r in $(seq 1 "$runs"); do
  t=$(seconds "$sondrel" "$work/share"); s=$(min "$s" "$t")
  t=$($python bench/share_floor.py "$work/share" 16 | cut -d' ' -f1); f=$(min "$f" "$t")
done
[ -n "$earlier" ] && e=$(seconds "$earlier" "$work/share")
printf 'sondrel -V %.2f s | floor, 16 under way %.2f s | ratio %.2f (target <= 1.5)' \
  "$s" "$f" "$(echo "$s / $f" | bc -l)"
[ -n "$e" ] && printf ' | earlier sondrel -V %.2f s (%.1f x the floor)' "$e" "$(echo "$e / $f" | bc -l)"
echo
unmount

echo "== b. 100,000 files in 1,000 folders on the local disk, warm cache, best of $runs =="
rm -rf "$work/lib" "$work/quelle"
linked_tree "$work/lib"
expected=100000
# local <program>: best time and the peak memory of that run
local_plan() {
  local best="" rss="" t0 t1 t
  for r in $(seq 1 "$runs"); do
    t0=$(now)
    /usr/bin/time -f '%M' -o "$work/time" "$1" "$work/lib" "$work/out" "-E:$work/log" -V \
      </dev/null >"$work/plan.txt"
    t1=$(now)
    grep -aq "Gefunden: 100000 " "$work/plan.txt" || { echo "$1 did not find 100,000" >&2; exit 1; }
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; rss=$(cat "$work/time"); fi
  done
  printf '%.2f s, peak RSS %s KB' "$best" "$rss"
}
local_plan "$sondrel" >/dev/null  # the cache warm
printf 'sondrel -V %s' "$(local_plan "$sondrel")"
[ -n "$earlier" ] && printf ' | earlier sondrel -V %s' "$(local_plan "$earlier")"
echo

echo "== c. -F over a finished library: 20 outputs of 30 minutes, on the share =="
rm -rf "$work/lib" "$work/quelle" "$work/out"; mkdir -p "$work/lib/Buch" "$work/out"
tone "$work/lang.mp3" 64 44100 1800
tone "$work/gleich.mp3" 32 22050 1800
for k in $(seq -w 1 20); do cp "$work/lang.mp3" "$work/lib/Buch/Teil$k.mp3"; done
for k in $(seq -w 21 41); do ln "$work/gleich.mp3" "$work/lib/Buch/Teil$k.mp3"; done
"$sondrel" "$work/lib" "$work/out" "-E:$work/log" </dev/null >/dev/null
mv "$work/out" "$work/lib-out"
mkdir -p "$work/both"
mv "$work/lib" "$work/both/in"; mv "$work/lib-out" "$work/both/out"
mount_share "$work/both"
expected=41
# resume <program>: seconds of the preview with -F, and the bytes it reads
# (traced in a second run): those of the outputs, and of the inputs the
# plan probes and the marks' digests sample
resume() {
  local t0 t1 bytes
  t0=$(now)
  "$1" "$work/share/in" "$work/share/out" "-E:$work/log" -V -F </dev/null >"$work/plan.txt"
  t1=$(now)
  grep -aq "Schon fertig: 20 Dateien" "$work/plan.txt" ||
    { echo "$1 did not keep the 20 outputs" >&2; tr -d '\r' <"$work/plan.txt" | tail -4 >&2; exit 1; }
  strace -f -y -qq -e trace=pread64,read -e status=successful -o "$work/trace" \
    "$1" "$work/share/in" "$work/share/out" "-E:$work/log" -V -F </dev/null >/dev/null
  read -r outputs inputs < <(awk -v out="$work/share/out/" -v inp="$work/share/in/" '
    /p?read(64)?\(/ { n = $NF + 0; if (index($0, out)) o += n; else if (index($0, inp)) i += n }
    END { print o + 0, i + 0 }' "$work/trace")
  printf '%.2f s; read %d KB of each kept output (of %d MB), %d KB of the inputs in all' \
    "$(echo "$t1 - $t0" | bc -l)" "$((outputs / 20 / 1024))" \
    "$(($(stat -c %s "$work/both/out/Buch/Teil01.mp3") / 1000000))" "$((inputs / 1024))"
}
printf 'sondrel -V -F %s\n' "$(resume "$sondrel")"
[ -n "$earlier" ] && printf 'earlier sondrel -V -F %s\n' "$(resume "$earlier")"
unmount
