// Arbitrary bytes as the start of an MP3 file: the tag is read, every frame
// is asked for every content kind, and the tag is written to memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "id3/id3v2_tag.h"

using namespace rillwerk;

namespace {

void QueryFrame(const TID3v2Frame& frame) {
  std::string a, b;
  uint8_t type = 0;
  platform::TMemoryStream sink;
  (void)frame.FrameType();
  (void)frame.FrameTypeDescription();
  (void)frame.FrameID();
  (void)frame.FlagTagAlterPreservation();
  (void)frame.FlagFileAlterPreservation();
  (void)frame.FlagReadOnly();
  (void)frame.FlagCompression();
  (void)frame.FlagEncryption();
  (void)frame.FlagGroupingIndentity();
  (void)frame.FlagUnsynchronisation();
  (void)frame.FlagDataLengthIndicator();
  (void)frame.FlagUnknownStatus();
  (void)frame.FlagUnknownEncoding();
  (void)frame.GetText();
  (void)frame.GetUserText(a);
  (void)frame.GetCommentsLyrics(a, b);
  (void)frame.GetURL();
  (void)frame.GetUserdefinedURL(a);
  (void)frame.GetPicture(a, type, b, sink);
  (void)frame.GetRating(a);
  (void)frame.GetPersonalPlayCounter(a);
  (void)frame.GetPrivateFrame(a, sink);
  frame.GetData(sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TID3v2Tag tag;
  platform::TMemoryStream in(std::vector<uint8_t>(data, data + size));
  try {
    tag.ReadFromStream(in);
  } catch (const platform::EStreamError&) {
    // A tag that claims more than the stream holds raises the read error.
  }
  for (const auto& frame : tag.Frames) QueryFrame(*frame);
  platform::TMemoryStream sink;
  (void)tag.Genre();
  (void)tag.Year();
  (void)tag.Comment();
  (void)tag.Rating();
  (void)tag.GetPicture(sink, "*");
  (void)tag.GetAllowedTextFrames();

  platform::TMemoryStream out(std::vector<uint8_t>(data, data + size));
  tag.WriteToStream(out);
  return 0;
}
