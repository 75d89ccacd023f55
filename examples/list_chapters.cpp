// Lists the chapters of an MP3 file (an audio book's CHAP frames):
//   list_chapters FILE     one line each: start, end, element ID, title
#include <rillwerk/rillwerk.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: list_chapters FILE\n";
    return 2;
  }
  rillwerk::TID3v2Tag tag;
  // Without a tag there are no chapters (ID3ERR_NoTag); that is no failure.
  const rillwerk::TMP3Error result = tag.ReadFromFile(argv[1]);
  if (result == rillwerk::MP3ERR_NoFile || result == rillwerk::MP3ERR_FOpenR) {
    std::cerr << argv[1] << ": cannot be read (" << rillwerk::MP3ErrorName(result) << ")\n";
    return 1;
  }
  for (const rillwerk::TChapterContent& chapter : rillwerk::Chapters(tag)) {
    std::cout << rillwerk::FormatChapterTime(chapter.startTime) << " "
              << rillwerk::FormatChapterTime(chapter.endTime) << " " << chapter.elementID << " "
              << rillwerk::SubFrameText(chapter.subFrames, rillwerk::IDv2_TITEL) << "\n";
  }
  return 0;
}
