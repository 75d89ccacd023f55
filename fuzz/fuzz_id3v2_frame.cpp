// One ID3v2 frame from arbitrary bytes: read it, run every content getter,
// write it plainly and unsynchronised, and read both back. The body must
// survive both round trips.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "helpers/id3v2_frame_bytes.h"
#include "id3/id3v2_frame.h"
#include "id3/id3v2_frame_records.h"

using namespace rillwerk;

namespace {

// The result is true only if the reader stops exactly at the end of the written bytes, so a frame
// size that is too small or too large is noticed even when the body matches. The body is filled in
// either case.
bool ReadBack(uint8_t version, const std::vector<uint8_t>& bytes, std::vector<uint8_t>& body) {
  platform::TMemoryStream stream(bytes);
  body = frametest::Body(frametest::ReadFrame(version, stream));
  return stream.GetPosition() == stream.GetSize();
}

// Results are dropped, as the calls only have to survive. The strings and the stream are shared
// between getters, so later ones also meet what earlier ones left there.
void RunGetters(const TID3v2Frame& frame) {
  std::string a, b;
  uint8_t type = 0;
  platform::TMemoryStream out;
  frame.GetText();
  frame.GetUserText(a);
  frame.GetCommentsLyrics(a, b);
  frame.GetURL();
  frame.GetUserdefinedURL(a);
  frame.GetPicture(a, type, b, out);
  frame.GetRating(a);
  frame.GetPersonalPlayCounter(a);
  frame.GetPrivateFrame(a, out);
  frame.GetTextList();
  frame.GetUserTextList(a);
  TChapterContent chapter;
  TTableOfContentsContent toc;
  TVolumeAdjustment volume;
  TGeneralObject object;
  TUniqueFileID id;
  frame.GetChapter(chapter);
  frame.GetTableOfContents(toc);
  frame.GetVolumeAdjustment(volume);
  frame.GetGeneralObject(object);
  frame.GetUniqueFileID(id);
  frame.FrameType();
  frame.FrameTypeDescription();
  frame.FrameID();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Gives 2, 3 or 4: a first byte of 7 leaves remainder 1 and so version 3.
  const uint8_t version = 2 + data[0] % 3;
  const bool autoCorrect = data[1] & 1;
  const std::vector<uint8_t> bytes(data + 2, data + size);

  platform::TMemoryStream stream(bytes);
  TID3v2Frame frame = frametest::FrameOfNextId(version, stream);
  frame.SetAutoCorrectCodepage(autoCorrect);
  frame.SetCharCode({"", autoCorrect ? 1251u : 0u, 0});
  try {
    frame.ReadFromStream(stream);
  } catch (const platform::EStreamError&) {
    return 0;
  }
  RunGetters(frame);
  // The reference is the body the frame holds, not the input, which may go on behind the frame.
  platform::TMemoryStream original;
  frame.GetData(original);

  platform::TMemoryStream plain, unsynced;
  frame.WriteToStream(plain);
  frame.WriteUnsyncedToStream(unsynced);
  for (const platform::TMemoryStream* written : {&plain, &unsynced}) {
    std::vector<uint8_t> body;
    // ReadBack has to run first, as it fills the body compared after it.
    if (!ReadBack(version, written->Bytes(), body) || body != original.Bytes()) std::abort();
  }
  return 0;
}
