#!/usr/bin/env bash
# Reading MP3 files through the installed libraries, side by side: Rillwerk
# (installed from this tree into a prefix of its own, found by pkg-config)
# and TagLib (Debian's libtag1-dev, found by pkg-config). Each program does
# what a newcomer's program does with each file: open it, read title,
# artist, album, track, bit rate, sample rate, playing time and the size of
# the cover. Two sets: plain files, and the same with a 300 KB cover.
#
#   bench/bench_installed.sh [build dir] [files per set] [rounds]
#
# Prints files per second of each library and set (the best of the rounds,
# warm cache), and checks that both read the same values.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh
build=${1:-build}
count=${2:-400}
rounds=${3:-5}
pkg-config --exists taglib || { echo "libtag1-dev is missing (SONDREL_BENCH=1 scripts/setup.sh)" >&2; exit 1; }

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target rillwerk >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" --component dev >/dev/null
export PKG_CONFIG_PATH=$(dirname "$(find "$work/prefix" -name rillwerk.pc)")

# Rillwerk looks at the cover where it lies (CoverPictureRef, as TagLib's
# picture() shares its bytes); rillwerk-copy takes a copy (CoverPicture).
cat > "$work/rillwerk.cpp" <<'CPP'
#include <rillwerk/rillwerk.h>
#include <cstdio>
#include <cstdlib>
#include <string>
int main(int argc, char** argv) {
  long sum = 0;
  for (int i = 1; i < argc; ++i) {
    rillwerk::TMP3File file;
    file.ReadFromFile(argv[i]);
#ifdef COPY
    const auto cover = rillwerk::CoverPicture(file.ID3v2Tag());
    const size_t coverSize = cover ? cover->data.size() : 0;
#else
    const auto cover = rillwerk::CoverPictureRef(file.ID3v2Tag());
    const size_t coverSize = cover ? cover->size : 0;
#endif
    sum += file.Title().size() + file.Artist().size() + file.Album().size() +
           std::to_string(std::atoi(file.Track().c_str())).size() +
           file.Bitrate() + file.Samplerate() + file.Duration() + coverSize;
  }
  std::printf("%ld\n", sum);
}
CPP
cat > "$work/taglib.cpp" <<'CPP'
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <cstdio>
#include <string>
int main(int argc, char** argv) {
  long sum = 0;
  for (int i = 1; i < argc; ++i) {
    TagLib::MPEG::File file(argv[i], true, TagLib::AudioProperties::Average);
    TagLib::Tag* tag = file.tag();
    sum += tag->title().to8Bit(true).size() + tag->artist().to8Bit(true).size() +
           tag->album().to8Bit(true).size() + std::to_string(tag->track()).size();
    const TagLib::AudioProperties* audio = file.audioProperties();
    sum += audio->bitrate() + audio->sampleRate() + audio->lengthInSeconds();
    if (file.ID3v2Tag()) {
      const TagLib::ID3v2::FrameList pictures = file.ID3v2Tag()->frameList("APIC");
      if (!pictures.isEmpty())
        sum += static_cast<TagLib::ID3v2::AttachedPictureFrame*>(pictures.front())->picture().size();
    }
  }
  std::printf("%ld\n", sum);
}
CPP
g++ -O2 -std=c++17 $(pkg-config --cflags rillwerk) -o "$work/read_rillwerk" "$work/rillwerk.cpp" $(pkg-config --libs rillwerk)
g++ -O2 -std=c++17 -DCOPY $(pkg-config --cflags rillwerk) -o "$work/read_rillwerk-copy" "$work/rillwerk.cpp" $(pkg-config --libs rillwerk)
g++ -O2 -std=c++17 $(pkg-config --cflags taglib) -o "$work/read_taglib" "$work/taglib.cpp" $(pkg-config --libs taglib)

# The files: 10 s of CBR 128 kbit/s with a title, artist, album and track;
# the second set also with a 300 KB front cover.
mkdir -p "$work/plain" "$work/cover"
ffmpeg -v error -nostdin -f lavfi -i "sine=frequency=440:duration=10" -ac 2 -ar 44100 -b:a 128k \
  -c:a libmp3lame -id3v2_version 3 -metadata title="Ein Titel" -metadata artist=Jemand \
  -metadata album="Ein Album" -metadata track=3/9 -y "$work/one.mp3"
head -c 300000 /dev/urandom > "$work/noise.bin"
/usr/bin/python3 - "$work/one.mp3" "$work/noise.bin" "$work/covered.mp3" <<'PY'
import shutil, sys, mutagen.id3
shutil.copy(sys.argv[1], sys.argv[3])
tag = mutagen.id3.ID3(sys.argv[3])
data = b"\xff\xd8\xff\xe0" + open(sys.argv[2], "rb").read()
tag.add(mutagen.id3.APIC(encoding=3, mime="image/jpeg", type=3, desc="", data=data))
tag.save(v2_version=3)
PY
for i in $(seq 1 "$count"); do
  cp "$work/one.mp3" "$work/plain/$i.mp3"
  cp "$work/covered.mp3" "$work/cover/$i.mp3"
done

for set in plain cover; do
  ours=$("$work/read_rillwerk" "$work/$set"/*.mp3)
  copied=$("$work/read_rillwerk-copy" "$work/$set"/*.mp3)
  theirs=$("$work/read_taglib" "$work/$set"/*.mp3)
  [ "$ours" = "$theirs" ] && [ "$copied" = "$theirs" ] ||
    echo "warning: $set: the sums differ (rillwerk $ours, copy $copied, taglib $theirs)" >&2
  for lib in rillwerk rillwerk-copy taglib; do
    best=
    for _ in $(seq 1 "$rounds"); do
      start=$(now)
      "$work/read_$lib" "$work/$set"/*.mp3 >/dev/null
      t=$(echo "$(now) - $start" | bc -l)
      if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    eval "best_${lib//-/_}=$best"
    printf '%-6s %-13s %8.0f files/s (%d files, best of %d: %.3f s)\n' "$set" "$lib" \
      "$(echo "$count / $best" | bc -l)" "$count" "$rounds" "$best"
  done
  printf '%-6s taglib time / rillwerk time: %.2fx (with the copy: %.2fx)\n' "$set" \
    "$(echo "$best_taglib / $best_rillwerk" | bc -l)" "$(echo "$best_taglib / $best_rillwerk_copy" | bc -l)"
done
