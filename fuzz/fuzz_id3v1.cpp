// Arbitrary bytes as the end of an MP3 file: read the ID3v1 tag, every
// getter, then write and remove it on copies of the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "id3/id3v1_tag.h"

using namespace rillwerk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  platform::TMemoryStream stream(bytes);
  TID3v1Tag tag;
  // The first byte picks a code page so the code-page paths are reached too.
  if (size > 0 && (data[0] & 1)) {
    static const uint32_t kCodePages[] = {0, 1251, 932, 65001, 99999};
    tag.SetCharCode({"Fuzz", kCodePages[data[0] % 5], 0});
    tag.SetAutoCorrectCodepage(true);
  }
  const TMP3Error read = tag.ReadFromStream(stream);
  if (read == MP3ERR_None && !tag.Exists()) std::abort();

  tag.Title();
  tag.Artist();
  tag.Album();
  tag.Comment();
  const std::string genre = tag.Genre();
  const std::string track = tag.Track();
  tag.Year();
  tag.Version();

  // Writing back what was read must give a tag that reads the same way.
  platform::TMemoryStream copy(bytes);
  tag.SetGenre(genre);
  tag.SetTrack(track);
  if (tag.WriteToStream(copy) != MP3ERR_None) std::abort();
  const int64_t written = copy.GetSize();
  if (written != static_cast<int64_t>(size) && written != static_cast<int64_t>(size) + 128)
    std::abort();
  TID3v1Tag again;
  again.SetCharCode(tag.CharCode());
  again.SetAutoCorrectCodepage(tag.AutoCorrectCodepage());
  if (again.ReadFromStream(copy) != MP3ERR_None) std::abort();
  if (again.Track() != tag.Track() || again.Genre() != tag.Genre()) std::abort();

  if (tag.RemoveFromStream(copy) != MP3ERR_None) std::abort();
  if (copy.GetSize() != written - 128) std::abort();

  platform::TMemoryStream other(bytes);
  tag.RemoveFromStream(other);
  return 0;
}
