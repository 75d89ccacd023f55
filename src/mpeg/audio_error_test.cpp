/*
 * Pins down the numbers, names and conversions of the audio error codes. The tables under test
 * depend on order alone, and their compile-time checks compare only sizes, so these tests catch
 * entries that are swapped or shifted.
 */
#include "mpeg/audio_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rillwerk {
namespace {

TEST(MP3ErrorToAudioError, ConvertsEveryReaderCode) {
  const struct {
    TMP3Error from;
    TAudioError to;
  } cases[] = {
      {MP3ERR_None, FileErr_None},
      {MP3ERR_NoFile, FileErr_NoFile},
      {MP3ERR_FOpenCrt, FileErr_FileCreate},
      {MP3ERR_FOpenR, FileErr_FileOpenR},
      {MP3ERR_FOpenRW, FileErr_FileOpenRW},
      {MP3ERR_FOpenW, FileErr_FileOpenRW},
      {MP3ERR_SRead, MP3ERR_StreamRead},
      {MP3ERR_SWrite, MP3ERR_StreamWrite},
      {ID3ERR_Cache, Mp3ERR_Cache},
      {ID3ERR_NoTag, Mp3ERR_NoTag},
      {ID3ERR_Invalid_Header, MP3ERR_Invalid_Header},
      {ID3ERR_Compression, Mp3ERR_Compression},
      {ID3ERR_Unclassified, Mp3ERR_Unclassified},
      {MPEGERR_NoFrame, MP3ERR_NoMpegFrame},
  };
  for (const auto& c : cases) {
    // The source code's name is added to the message, because the numbers alone would not show
    // which case failed.
    EXPECT_EQ(MP3ErrorToAudioError(c.from), c.to) << MP3ErrorName(c.from);
  }
}

TEST(MP3ErrorToAudioError, UnknownCodeIsUnclassified) {
  // 14 is the first value behind MPEGERR_NoFrame and -1 the last one before the start, so both
  // ends of the range check are tested.
  EXPECT_EQ(MP3ErrorToAudioError(static_cast<TMP3Error>(14)), Mp3ERR_Unclassified);
  EXPECT_EQ(MP3ErrorToAudioError(static_cast<TMP3Error>(-1)), Mp3ERR_Unclassified);
}

// The codes are compared by number across formats, so every value keeps its place.
TEST(AudioErrorName, ValuesKeepTheirPlaces) {
  // Samples spread over the formats are enough: a value inserted or removed between them shifts
  // all later ones.
  const struct {
    int value;
    const char* name;
  } cases[] = {
      {0, "FileErr_None"},
      {5, "FileErr_ReadOnly"},
      {6, "MP3ERR_StreamRead"},
      {13, "MP3ERR_NoMpegFrame"},
      {14, "OVErr_InvalidFirstPageHeader"},
      {21, "OVErr_RemovingNotSupported"},
      {22, "FlacErr_InvalidFlacFile"},
      {27, "ApeErr_InvalidApeFile"},
      {30, "WmaErr_WritingNotSupported"},
      {32, "M4AErr_64BitNotSupported"},
      {46, "M4aErr_RemovingNotSupported"},
      {47, "FileErr_NotSupportedFileType"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(AudioErrorName(static_cast<TAudioError>(c.value)), c.name) << c.value;
  }
  EXPECT_EQ(kAudioErrorCount, 48);
  EXPECT_STREQ(AudioErrorName(static_cast<TAudioError>(48)), "");
}

// A set keeps equal strings once, so a name entered twice in the table makes it smaller than
// kAudioErrorCount.
TEST(AudioErrorName, NamesAreDistinct) {
  std::set<std::string> names;
  for (int i = 0; i < kAudioErrorCount; ++i) {
    names.insert(AudioErrorName(static_cast<TAudioError>(i)));
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kAudioErrorCount));
}

}  // namespace
}  // namespace rillwerk
