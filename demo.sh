#!/usr/bin/env bash
# Builds sondrel, makes a small library of audio books whose MP3 files differ
# in bit and sample rate, harmonises it in this terminal, and shows the result.
# Run it again at any time: the sample library is made afresh each time.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

echo "== build (release) =="
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target sondrel

demo=$PWD/build/demo
library="$demo/Hörbücher"
output="$demo/Hörbücher-Neu"
rm -rf "$demo"
mkdir -p "$library" "$output"

# tone <file> <kbit/s> <Hz> <tone frequency> <seconds>
tone() {
  mkdir -p "$(dirname "$1")"
  ffmpeg -v error -nostdin -f lavfi -i "sine=frequency=$4:duration=$5" -ac 1 \
    -ar "$3" -b:a "$2k" -c:a libmp3lame -y "$1"
}

echo "== sample library in $library =="
tone "$library/Der Zauberberg/01 Ankunft.mp3"        128 44100 440 4
tone "$library/Der Zauberberg/02 Im Sanatorium.mp3"  128 44100 494 4
tone "$library/Der Zauberberg/03 Schnee.mp3"         128 44100 523 4
tone "$library/Der Zauberberg/04 Der Donnerschlag.mp3" 64 22050 587 4
tone "$library/Krabat/CD1/01 Die Mühle.mp3"           96 44100 330 3
tone "$library/Krabat/CD1/02 Der Meister.mp3"         96 44100 349 3
tone "$library/Krabat/CD2/01 Die Rabenkappe.mp3"     128 48000 392 3
tone "$library/Momo/Kapitel 1.mp3"                   128 44100 262 3
tone "$library/Momo/Kapitel 2.mp3"                   128 44100 294 3
tone "$library/Die Räuber/Akt 1.mp3"                 128 44100 220 3
tone "$library/Die Räuber/Akt 2.mp3"                 160 48000 247 3

# show <folder>: every MP3 below it with its bit rate and sample rate
show() {
  (cd "$1" && find . -type f -iname '*.mp3' | sort | while IFS= read -r f; do
    read -r sr br < <(ffprobe -v error -select_streams a:0 \
      -show_entries stream=sample_rate,bit_rate -of csv=p=0 "$f" | tr ',' ' ')
    printf '  %-42s %4d kbit/s %6d Hz\n' "${f#./}" "$((br / 1000))" "$sr"
  done)
}
echo
echo "Before:"
show "$library"

echo
echo "== sondrel \"$library\" \"$output\" =="
./build/sondrel "$library" "$output" "-E:$demo/sondrel.log"

echo
echo "Converted copies in $output (files that already matched their book are not copied):"
show "$output"
