#!/bin/bash
# Builds the seed corpus of every fuzz target in fuzz/corpus/<target>/ from
# small real files (ffmpeg, id3v2, eyeD3, mid3v2) and hand-made bytes. The
# result is kept in the repository; run again only to renew it.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"/fuzz_mpeg "$out"/fuzz_id3v1 "$out"/fuzz_id3v2 "$out"/fuzz_id3v2_frame

tone() {  # name rate bitrate channels [extra ffmpeg args]
  local name=$1 rate=$2 br=$3 ch=$4; shift 4
  ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=0.3" \
    -ac "$ch" -ar "$rate" -c:a libmp3lame -b:a "$br" "$@" "$work/$name.mp3"
}
tone m1_44k_128 44100 128k 2 -write_xing 0 -id3v2_version 0
tone m1_48k_320 48000 320k 2 -id3v2_version 0
tone m1_32k_32_xing 32000 32k 1 -id3v2_version 0
tone m2_22k_64 22050 64k 1 -write_xing 0 -id3v2_version 0
tone m2_16k_8 16000 8k 1 -id3v2_version 0
tone m25_8k_8 8000 8k 1 -write_xing 0 -id3v2_version 0
ffmpeg -v error -y -f lavfi -i "sine=frequency=300:sample_rate=44100:duration=0.3" \
  -c:a libmp3lame -q:a 4 -id3v2_version 0 "$work/vbr.mp3"

# MPEG streams: the first frames only, some behind a tag or junk.
for f in "$work"/*.mp3; do head -c 3000 "$f" >"$out/fuzz_mpeg/$(basename "$f" .mp3)"; done
{ printf 'ID3\x03\x00\x00\x00\x00\x00\x0a'; head -c 10 /dev/zero; head -c 2000 "$work/m1_44k_128.mp3"; } \
  >"$out/fuzz_mpeg/behind_tag"
{ printf '\x00junk\xff\xfb'; head -c 2000 "$work/m2_22k_64.mp3"; } >"$out/fuzz_mpeg/behind_junk"

# ID3v1 tags: the end of a file, written by the peers.
cp "$work/m1_44k_128.mp3" "$work/v1.mp3"
id3v2 -1 -a "Künstler" -A "Album" -t "Titel" -y 1999 -g 12 -T 7 -c "Kommentar" "$work/v1.mp3"
tail -c 400 "$work/v1.mp3" >"$out/fuzz_id3v1/id3v2_v11_track"
cp "$work/m1_44k_128.mp3" "$work/v10.mp3"
id3v2 -1 -a "A" -t "Ein sehr langer Titel der die Feldgrenze erreicht" -c "Kommentar ohne Spur, volle dreissig" "$work/v10.mp3"
tail -c 300 "$work/v10.mp3" >"$out/fuzz_id3v1/id3v2_v10_long"
{ printf '\x01'; head -c 50 /dev/zero; printf 'TAG'; printf '\xc4\xd6\xdc\xdf'; head -c 121 /dev/zero; } \
  >"$out/fuzz_id3v1/cp1252_umlauts"
{ printf '\x03'; printf 'TAG'; printf '\xcf\xf0\xe8\xe2\xe5\xf2'; head -c 119 /dev/zero; } \
  >"$out/fuzz_id3v1/cp1251_text"

# ID3v2 tags: each peer and version, unsynchronised, with an extended header.
head -c 400 "$work/m1_44k_128.mp3" >"$work/base.mp3"
tagged() {  # name tool-command...
  local name=$1; shift
  cp "$work/base.mp3" "$work/$name.mp3"
  if ! "$@" "$work/$name.mp3" >"$work/tool.log" 2>&1; then
    echo "skipped $name: $(tail -n 1 "$work/tool.log")" >&2
    return
  fi
  head -c 3000 "$work/$name.mp3" >"$out/fuzz_id3v2/$name"
}
tagged id3v2_v23 id3v2 -2 -a "Künstler" -t "Titel" -A "Album" -y 2001 -T 3/12 -g 17 -c "deu":"":"Kommentar"
tagged mid3v2_v24 mid3v2 -a "Künstler" -t "Tïtel ☃" -A "Album" -T 3/12 -c "Kommentar" --TXXX "Quelle:Platte" --WXXX "Netz:http://x.example"
tagged eyed3_v24 eyeD3 --to-v2.4 -a "Künstler" -t "Titel" --add-comment "Kommentar:Beschr:deu" --play-count 42 --user-text-frame "ID:wert"
# v2.4 with an extended header and unsynchronisation flag, hand-made.
python3 - "$out" <<'PY'
import struct, sys, os
out = sys.argv[1]
def syncsafe(n): return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])
def frame24(fid, body, flags=b"\0\0"): return fid + syncsafe(len(body)) + flags + body
def frame23(fid, body, flags=b"\0\0"): return fid + struct.pack(">I", len(body)) + flags + body
def frame22(fid, body): return fid + struct.pack(">I", len(body))[1:] + body
text = b"\x03Titel \xc3\xa4\xc3\xb6"
ext = syncsafe(6) + b"\x01\x00"
body = ext + frame24(b"TIT2", text) + frame24(b"TPE1", b"\x01\xff\xfeA\x00B\x00") + b"\0" * 20
open(os.path.join(out, "fuzz_id3v2", "v24_ext_header"), "wb").write(
    b"ID3\x04\x00\x40" + syncsafe(len(body)) + body + b"\xff\xfb\x90\x00")
unsync = frame23(b"TIT2", b"\x00A\xff\x00\xe0B") + b"\0" * 8
open(os.path.join(out, "fuzz_id3v2", "v23_unsync"), "wb").write(
    b"ID3\x03\x00\x80" + syncsafe(len(unsync)) + unsync)
# Frames: a version selector byte (0: v2.2, 1: v2.3, 2: v2.4), an auto-correct byte, the frame.
fr = os.path.join(out, "fuzz_id3v2_frame")
seeds = {
    "v22_text": b"\x00\x00" + frame22(b"TT2", b"\x00Title"),
    "v22_comment": b"\x00\x01" + frame22(b"COM", b"\x00engdesc\x00text"),
    "v23_text_utf16": b"\x01\x00" + frame23(b"TIT2", b"\x01\xff\xfeT\x00i\x00"),
    "v23_comment": b"\x01\x01" + frame23(b"COMM", b"\x00deuBeschr\x00Kommentar \xe4"),
    "v23_apic": b"\x01\x00" + frame23(b"APIC", b"\x00image/png\x00\x03Cover\x00\x89PNGdata"),
    "v23_txxx": b"\x01\x00" + frame23(b"TXXX", b"\x00Quelle\x00Platte"),
    "v23_wxxx": b"\x01\x00" + frame23(b"WXXX", b"\x00Netz\x00http://x.example"),
    "v23_popm": b"\x01\x00" + frame23(b"POPM", b"a@b.c\x00\xc8\x00\x00\x00\x05"),
    "v23_pcnt": b"\x01\x00" + frame23(b"PCNT", b"\x00\x00\x00\x2a"),
    "v23_priv": b"\x01\x00" + frame23(b"PRIV", b"owner\x00\x01\x02\x03"),
    "v23_wcom": b"\x01\x00" + frame23(b"WCOM", b"http://shop.example"),
    "v24_text_utf8": b"\x02\x00" + frame24(b"TIT2", b"\x03Titel \xe2\x98\x83"),
    "v24_text_utf16be": b"\x02\x00" + frame24(b"TPE1", b"\x02\x00A\x00B"),
    "v24_unsync_flag": b"\x02\x00" + frame24(b"TALB", b"\x00\xff\x00\xe0", b"\x00\x02"),
    "v24_uslt": b"\x02\x01" + frame24(b"USLT", b"\x01deu\xff\xfe\x00\x00\xff\xfeL\x00"),
}
for name, data in seeds.items():
    open(os.path.join(fr, name), "wb").write(data)
PY
find "$out" -type f | wc -l
