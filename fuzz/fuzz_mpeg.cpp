// Arbitrary bytes through the MPEG frame search: no crash, no hang, and the
// result must describe a position inside the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mpeg/mpeg_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rillwerk;
  // The first byte picks the start position, so searches from inside the stream are covered too.
  size_t start = size > 0 ? data[0] % 8 : 0;
  platform::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  stream.SetPosition(static_cast<int64_t>(start));
  TMpegInfo info;
  TMP3Error result = info.LoadFromStream(stream);
  if ((result == MP3ERR_None) != info.Valid()) std::abort();
  if (info.Valid()) {
    const int64_t p = info.FirstHeaderPosition();
    if (p < static_cast<int64_t>(start) || p + 4 > static_cast<int64_t>(size)) std::abort();
    if (data[p] != 0xFF || data[p + 1] < 0xE0) std::abort();
    if (info.Bitrate() == 0 || info.Samplerate() == 0) std::abort();
  } else if (info.FirstHeaderPosition() != -1) {
    std::abort();
  }
  return 0;
}
