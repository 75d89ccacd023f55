#include "id3/id3v2_tag.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <optional>

#include "id3/error_report.h"
#include "id3/id3_bytes.h"
#include "id3/id3v2_frame_sizes.h"
#include "id3/temp_file.h"
#include "platform/disks.h"
#include "platform/files.h"

namespace rillwerk {
namespace {

// Tag header layout.
constexpr size_t kHeaderSize = 10;
constexpr size_t kFooterSize = 10;
constexpr char kTagMagic[] = "ID3";
constexpr size_t kMagicSize = 3;
constexpr size_t kMajorOffset = 3;
constexpr size_t kMinorOffset = 4;
constexpr size_t kFlagsOffset = 5;
constexpr size_t kSizeOffset = 6;
constexpr size_t kExtendedSizeBytes = 4;
// Extended header sizes: version 3 counts the bytes after the size (6, or
// 10 with a CRC), version 4 the whole header (size, flag count, flags).
constexpr uint32_t kExtendedSizesV3[] = {6, 10};
constexpr int64_t kSmallestExtendedSizeV4 = 6;
// Size, flag count, flags, and the data of all three flags (update, CRC,
// restrictions): the most a version 4 extended header holds.
constexpr int64_t kLargestExtendedSizeV4 = 15;
constexpr uint32_t kMaxSynchsafe = 0x0FFFFFFF;

// Header flag bits.
constexpr uint8_t kFlagUnsynch = 0x80;
constexpr uint8_t kFlagCompressionV2 = 0x40;
constexpr uint8_t kFlagExtended = 0x40;
constexpr uint8_t kFlagExperimental = 0x20;
constexpr uint8_t kFlagFooter = 0x10;
// Bits a version leaves undefined, indexed by major version 2..4.
constexpr uint8_t kUnknownFlagBits[] = {0, 0, 0x3F, 0x1F, 0x0F};

// The window in which a new tag goes into the old one's place.
constexpr uint32_t kInPlaceMinRoom = 30;
constexpr uint32_t kInPlaceMaxExcess = 512000;

constexpr uint32_t kFallbackClusterSize = 2048;

// How a failed file write ends its report.
constexpr char kTagNotWritten[] = "the ID3v2 tag was not written";
constexpr char kTagsNotWritten[] = "the tags were not written";
constexpr char kTagNotRemoved[] = "the ID3v2 tag was not removed";

bool AcceptedVersion(uint8_t major) { return major >= 2 && major <= 4; }

// Copies `count` bytes from `source` to `target`; false when fewer arrived.
bool CopyExactly(platform::TStream& target, platform::TStream& source, int64_t count) {
  return target.CopyFrom(source, count) == count;
}

void WriteZeros(platform::TStream& target, uint64_t count) {
  std::vector<uint8_t> zeros(static_cast<size_t>(std::min<uint64_t>(count, 1 << 16)));
  while (count > 0) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(count, zeros.size()));
    target.WriteBuffer(zeros.data(), n);
    count -= n;
  }
}

// 0 when the stream ends in an ID3v1 tag, else the room one will take.
int64_t ID3v1Reserve(platform::TStream& stream) {
  return TID3v1Tag::SeekToTag(stream) ? 0 : TID3v1Tag::kSize;
}

// The audio behind a tag, parked in a temporary file while the start of the
// stream changes, and put back behind the new start. Once the stream has
// begun to change the parked copy may be the only whole one: it then stays
// in the temporary folder, named in the report, when putting it back fails.
class TParkedAudio {
 public:
  // Raises platform::EStreamError when the file cannot be created.
  explicit TParkedAudio(const std::string& owner) : FFile(owner) {}
  // Copies the stream from `from` to its end; false when fewer bytes arrived.
  bool Park(platform::TStream& stream, int64_t from) {
    FSize = std::max<int64_t>(0, stream.GetSize() - from);
    stream.SetPosition(from);
    return CopyExactly(FFile.Stream(), stream, FSize);
  }
  int64_t Size() const { return FSize; }
  // Called before the stream changes. An empty copy is not worth keeping.
  void Hold() { FFile.Keep(FSize > 0); }
  // Writes the audio at `at` and ends the stream behind it. `shortCopy` when
  // fewer bytes went back, `failed` on any other failure.
  TMP3Error PutBack(platform::TStream& stream, int64_t at, TMP3Error shortCopy, TMP3Error failed) {
    try {
      stream.SetPosition(at);
      FFile.Stream().SetPosition(0);
      if (!CopyExactly(stream, FFile.Stream(), FSize)) {
        ReportKept("The audio could not be copied back");
        return shortCopy;
      }
      TruncateStream(stream);
    } catch (const std::exception& e) {
      ReportKept(e.what());
      return failed;
    }
    FFile.Keep(false);
    return MP3ERR_None;
  }
  void ReportKept(const std::string& what) const {
    if (FSize == 0) {
      ReportTagError(what);
      return;
    }
    ReportTagError(what + "; the audio is kept in \"" + FFile.FileName() + "\"");
  }

 private:
  TParkingFile FFile;
  int64_t FSize = 0;
};

}  // namespace

TID3v2Tag::TID3v2Tag() = default;
TID3v2Tag::~TID3v2Tag() = default;
TID3v2Tag::TID3v2Tag(TID3v2Tag&&) noexcept = default;
TID3v2Tag& TID3v2Tag::operator=(TID3v2Tag&&) noexcept = default;

void TID3v2Tag::Clear() {
  fVersion = {3, 0};
  fTagSize = fDataSize = fPaddingSize = 0;
  fExists = false;
  fFlgUnsynch = fFlgCompression = fFlgExtended = fFlgExperimental = false;
  fFlgFooterPresent = fFlgUnknown = false;
  fUsePadding = fUseClusteredPadding = true;
  Frames.clear();
  fUnreadFrameID.clear();
  fWhyReadInPart.clear();
}

void TID3v2Tag::ReplaceFrames(TID3Version version,
                              std::vector<std::unique_ptr<TID3v2Frame>> frames) {
  fVersion = version;
  Frames = std::move(frames);
  for (auto& frame : Frames) {
    frame->SetAlwaysWriteUnicode(fAlwaysWriteUnicode);
    frame->SetCharCode(fCharCode);
    frame->SetAutoCorrectCodepage(fAutoCorrectCodepage);
  }
}

void TID3v2Tag::SetCharCode(const TCodePage& value) {
  fCharCode = value;
  for (auto& frame : Frames) frame->SetCharCode(value);
}

void TID3v2Tag::SetAutoCorrectCodepage(bool value) {
  fAutoCorrectCodepage = value;
  for (auto& frame : Frames) frame->SetAutoCorrectCodepage(value);
}

// ---------------------------------------------------------------- reading

TMP3Error TID3v2Tag::ReadHeader(platform::TStream& stream) {
  try {
    stream.SetPosition(0);
    uint8_t header[kHeaderSize];
    if (stream.Read(header, kHeaderSize) < kHeaderSize) return MP3ERR_SRead;
    if (std::memcmp(header, kTagMagic, kMagicSize) != 0) return ID3ERR_NoTag;
    uint8_t major = header[kMajorOffset];
    if (!AcceptedVersion(major)) return ID3ERR_Invalid_Header;

    fVersion = {major, header[kMinorOffset]};
    fExists = true;
    uint8_t flags = header[kFlagsOffset];
    fFlgUnsynch = flags & kFlagUnsynch;
    fFlgCompression = major == 2 && (flags & kFlagCompressionV2);
    fFlgExtended = major >= 3 && (flags & kFlagExtended);
    fFlgExperimental = major >= 3 && (flags & kFlagExperimental);
    fFlgFooterPresent = major == 4 && (flags & kFlagFooter);
    fFlgUnknown = flags & kUnknownFlagBits[major];
    // The size field is not masked (a set bit 7 reads larger), so the sum
    // may pass 32 bits; such a tag runs past any stream and fails to read.
    uint64_t size = uint64_t{DecodeSynchsafe(header + kSizeOffset)} + kHeaderSize +
                    (fFlgFooterPresent ? kFooterSize : 0);
    fTagSize = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));

    if (fFlgCompression) {
      NoteReadInPart("a compressed version 2.2 tag is not read");
      return ID3ERR_Compression;
    }
    return fFlgExtended ? SkipExtendedHeader(stream) : MP3ERR_None;
  } catch (const std::exception& e) {
    ReportTagError(e.what());
    return ID3ERR_Unclassified;
  }
}

// Some taggers set the flag without writing an extended header, and what
// follows the header is the first frame. A size that no extended header
// has is taken for that, and the frames start right behind the header: in
// version 3 one other than 6 or 10 (counting the bytes after the size), in
// version 4 one below 6 (counting itself), and one that runs past the tag;
// a frame ID read as a size is one of these (in version 4 it is 100 MB or
// more). A version 4 size with a byte's bit 7 set is weighted as it is: no
// frame ID has such a byte, so what follows the size is no frame either.
TMP3Error TID3v2Tag::SkipExtendedHeader(platform::TStream& stream) {
  const int64_t start = stream.GetPosition();
  uint8_t ext[kExtendedSizeBytes];
  if (stream.Read(ext, kExtendedSizeBytes) < kExtendedSizeBytes) return MP3ERR_SRead;
  int64_t whole = 0;
  bool possible = false;
  if (fVersion.Major == 3) {
    const uint32_t after = DecodeBigEndian32(ext);
    whole = int64_t{after} + static_cast<int64_t>(kExtendedSizeBytes);
    possible = std::find(std::begin(kExtendedSizesV3), std::end(kExtendedSizesV3), after) !=
               std::end(kExtendedSizesV3);
  } else {
    whole = DecodeSynchsafeSum(ext);
    possible = whole >= kSmallestExtendedSizeV4;
  }
  if (!possible || start + whole > FramesEnd()) {
    stream.SetPosition(start);
    return MP3ERR_None;
  }
  // Nothing an extended header holds comes after its first few bytes;
  // anything but zeros there may be frames that the size passes over.
  const int64_t spare = whole - kLargestExtendedSizeV4;
  if (spare > 0) {
    platform::TStreamSlice beyond(stream, start + kLargestExtendedSizeV4, spare);
    if (!IsPadding(beyond, 0)) {
      NoteReadInPart("the extended header claims " + std::to_string(whole) +
                     " bytes, more than one holds, and they are not all zero");
    }
  }
  stream.SetPosition(start + whole);
  return MP3ERR_None;
}

int64_t TID3v2Tag::FramesEnd() const {
  return int64_t{fTagSize} - (fFlgFooterPresent ? static_cast<int64_t>(kFooterSize) : 0);
}

TMP3Error TID3v2Tag::ReadFromStream(platform::TStream& stream) {
  Clear();
  TMP3Error result = ReadHeader(stream);
  if (!fExists || result != MP3ERR_None) return result;

  int64_t position = stream.GetPosition();
  int64_t bodySize = BodySizeBehind(stream, position);
  if (TagLevelUnsynch()) {
    // What the stream holds of the tag, never what the header merely claims.
    int64_t available = std::max<int64_t>(0, stream.GetSize() - position);
    std::vector<uint8_t> raw(static_cast<size_t>(std::min(bodySize, available)));
    if (!raw.empty()) raw.resize(stream.Read(raw.data(), raw.size()));
    platform::TMemoryStream body;
    RemoveUnsynchronisation(raw.data(), raw.size(), body);
    body.SetPosition(0);
    return ReadFrames(body);
  }
  // The frames are read straight from the stream: a large picture is then
  // held once, in its frame, and not a second time in a copy of the whole
  // tag. A footer holds no frames.
  platform::TStreamSlice body(stream, position,
                              std::clamp<int64_t>(FramesEnd() - position, 0, bodySize));
  TMP3Error framesResult = ReadFrames(body);
  stream.SetPosition(position + bodySize);
  return framesResult;
}

TMP3Error TID3v2Tag::ReadHeaderFromStream(platform::TStream& stream) {
  Clear();
  TMP3Error result = ReadHeader(stream);
  if (!fExists || result != MP3ERR_None) return result;
  const int64_t position = stream.GetPosition();
  stream.SetPosition(position + BodySizeBehind(stream, position));
  return MP3ERR_None;
}

int64_t TID3v2Tag::BodySizeBehind(const platform::TStream& stream, int64_t position) const {
  const int64_t bodySize = std::max<int64_t>(0, int64_t{fTagSize} - position);
  const int64_t available = std::max<int64_t>(0, stream.GetSize() - position);
  // A header may claim far more than the stream holds.
  if (!TagLevelUnsynch() && bodySize > available) throw platform::EStreamError("Stream read error");
  return bodySize;
}

TMP3Error TID3v2Tag::ReadFrames(platform::TStream& body) {
  fUsePadding = false;
  Frames.clear();
  const size_t idLength = fVersion.Major == 2 ? 3 : 4;
  try {
    const bool swappedSizes = FrameSizesSwapped(body, fVersion.Major);
    while (body.GetPosition() < body.GetSize()) {
      int64_t idStart = body.GetPosition();
      std::string id(idLength, '\0');
      size_t got = body.Read(id.data(), idLength);
      if (got < idLength || !IsValidFrameID(id, fVersion.Major)) {
        fPaddingSize = static_cast<uint32_t>(body.GetSize() - idStart);
        fUsePadding = true;
        if (!IsPadding(body, idStart)) NoteBytesBehindFrames(fPaddingSize);
        break;
      }
      auto frame = std::make_unique<TID3v2Frame>(id, fVersion.Major);
      frame->SetAlwaysWriteUnicode(fAlwaysWriteUnicode);
      frame->SetCharCode(fCharCode);
      frame->SetAutoCorrectCodepage(fAutoCorrectCodepage);
      try {
        frame->ReadFromStream(body, swappedSizes);
      } catch (const platform::EStreamError&) {
        // Cut short by the end of the tag: kept with the bytes there are,
        // as other readers keep it, and named.
        fUnreadFrameID = id;
        NoteReadInPart("frame " + id + " runs past the end of the tag");
        body.SetPosition(idStart + static_cast<int64_t>(idLength));
        frame->ReadFromStream(body, swappedSizes, true);
        Frames.push_back(std::move(frame));
        return MP3ERR_SRead;
      }
      Frames.push_back(std::move(frame));
    }
    return MP3ERR_None;
  } catch (const platform::EStreamError& e) {
    NoteReadInPart(std::string("the frames could not be read: ") + e.what());
    return MP3ERR_SRead;
  } catch (const std::exception& e) {
    NoteReadInPart(std::string("the frames could not be read: ") + e.what());
    ReportTagError(e.what());
    return ID3ERR_Unclassified;
  }
}

void TID3v2Tag::NoteBytesBehindFrames(uint32_t count) {
  const std::string behind =
      Frames.empty() ? "the tag header" : "frame " + Frames.back()->FrameIDString();
  NoteReadInPart(std::to_string(count) + " bytes behind " + behind +
                 " are neither frames nor padding");
}

void TID3v2Tag::NoteReadInPart(const std::string& why) {
  fWhyReadInPart += (fWhyReadInPart.empty() ? "" : "; ") + why;
}

// ---------------------------------------------------------------- writing

uint32_t TID3v2Tag::ClusteredPaddingSize(const std::string& filename, bool clustered,
                                         uint64_t total) {
  uint64_t cluster = kFallbackClusterSize;
  if (clustered && !filename.empty()) {
    uint32_t reported = platform::ClusterSize(filename);
    if (reported != 0) cluster = reported;
  }
  return static_cast<uint32_t>(cluster * (total / cluster + 1) - total);
}

void TID3v2Tag::AssembleTag(platform::TStream& target) {
  uint8_t header[kHeaderSize] = {};
  std::memcpy(header, kTagMagic, kMagicSize);
  header[kMajorOffset] = fVersion.Major;
  header[kMinorOffset] = fVersion.Minor;
  header[kFlagsOffset] = fFlgUnsynch ? kFlagUnsynch : 0x00;
  target.WriteBuffer(header, kHeaderSize);

  if (fFlgUnsynch && fVersion.Major <= 3) {
    platform::TMemoryStream plain;
    for (auto& frame : Frames) frame->WriteToStream(plain);
    plain.SetPosition(0);
    ApplyUnsynchronisation(plain, target);
  } else if (fFlgUnsynch) {
    for (auto& frame : Frames) frame->WriteUnsyncedToStream(target);
  } else {
    for (auto& frame : Frames) frame->WriteToStream(target);
  }
}

TMP3Error TID3v2Tag::WriteToStream(platform::TStream& stream) {
  return Guarded([&] { return WriteTag(stream); });
}

TMP3Error TID3v2Tag::RemoveFromStream(platform::TStream& stream) {
  return Guarded([&] { return RemoveTag(stream); });
}

struct TID3v2Tag::TWritePlan {
  platform::TMemoryStream tag;  // the assembled tag
  int64_t newSize = 0;          // header and frames
  int64_t oldSize = 0;          // the old tag in the stream, 0 when none
  bool inPlace = false;
};

TMP3Error TID3v2Tag::WriteTag(platform::TStream& stream) {
  TWritePlan plan;
  const TMP3Error planned = PlanWrite(stream, plan);
  if (planned != MP3ERR_None) return planned;
  return plan.inPlace ? WriteInPlace(stream, plan) : RewriteStream(stream, plan);
}

// Assembles the new tag (its size bytes still open), probes the old one and
// decides between writing in place and rewriting; nothing is changed yet.
TMP3Error TID3v2Tag::PlanWrite(platform::TStream& stream, TWritePlan& plan) {
  if (Frames.empty()) SetTitle(" ");
  try {
    AssembleTag(plan.tag);
  } catch (const platform::EStreamError&) {
    return MP3ERR_SWrite;
  }
  plan.newSize = plan.tag.GetSize();
  if (plan.newSize - static_cast<int64_t>(kHeaderSize) > int64_t{kMaxSynchsafe}) {
    ReportTagError("The tag is too large for its size field");
    return ID3ERR_Unclassified;
  }

  TID3v2Tag probe;
  probe.ReadHeader(stream);
  plan.oldSize = probe.Exists() ? probe.Size() : 0;
  if (plan.oldSize > stream.GetSize()) return RefuseTagPastEnd("written");
  plan.inPlace = fUsePadding && plan.newSize + kInPlaceMinRoom < plan.oldSize &&
                 plan.oldSize <= plan.newSize + kInPlaceMaxExcess;
  return MP3ERR_None;
}

// Fixes padding and tag size for what goes behind the tag (the audio and
// the room an ID3v1 tag will take) and puts the size into the header.
TMP3Error TID3v2Tag::SetSizes(TWritePlan& plan, int64_t audioSize, int64_t reserve) {
  fDataSize = static_cast<uint32_t>(plan.newSize);
  if (!fUsePadding) {
    fPaddingSize = 0;
  } else if (plan.inPlace) {
    fPaddingSize = static_cast<uint32_t>(plan.oldSize - plan.newSize);
  } else {
    fPaddingSize = ClusteredPaddingSize(fFilename, fUseClusteredPadding,
                                        static_cast<uint64_t>(plan.newSize + audioSize + reserve));
  }
  fTagSize = static_cast<uint32_t>(plan.newSize) + fPaddingSize;
  if (fTagSize - kHeaderSize > kMaxSynchsafe) {
    ReportTagError("The tag is too large for its size field");
    return ID3ERR_Unclassified;
  }
  auto sizeBytes = EncodeSynchsafe(fTagSize - kHeaderSize);
  platform::TStream& assembled = plan.tag;
  try {
    assembled.SetPosition(kSizeOffset);
    assembled.WriteBuffer(sizeBytes.data(), sizeBytes.size());
  } catch (const platform::EStreamError&) {
    return MP3ERR_SWrite;
  }
  return MP3ERR_None;
}

// The tag and its padding at the start of `target`.
void TID3v2Tag::PutTag(platform::TStream& target, TWritePlan& plan) {
  platform::TStream& assembled = plan.tag;
  target.SetPosition(0);
  assembled.SetPosition(0);
  if (!CopyExactly(target, assembled, plan.newSize))
    throw platform::EStreamError("Stream read error");
  WriteZeros(target, fPaddingSize);
}

TMP3Error TID3v2Tag::WriteInPlace(platform::TStream& stream, TWritePlan& plan) {
  const TMP3Error sized = SetSizes(plan, 0, 0);
  if (sized != MP3ERR_None) return sized;
  try {
    PutTag(stream, plan);
  } catch (const std::exception&) {
    return MP3ERR_SWrite;
  }
  return MP3ERR_None;
}

// The audio goes to a temporary file first, while the stream is still
// untouched; then the tag is written and the audio put back behind it.
TMP3Error TID3v2Tag::RewriteStream(platform::TStream& stream, TWritePlan& plan) {
  std::optional<TParkedAudio> audio;
  int64_t reserve = 0;
  try {
    audio.emplace(fFilename);
  } catch (const platform::EStreamError&) {
    return MP3ERR_FOpenCrt;
  }
  try {
    if (!audio->Park(stream, plan.oldSize)) return ID3ERR_Cache;
    reserve = ID3v1Reserve(stream);
  } catch (const std::exception&) {
    return ID3ERR_Cache;
  }
  const TMP3Error sized = SetSizes(plan, audio->Size(), reserve);
  if (sized != MP3ERR_None) return sized;

  audio->Hold();
  try {
    PutTag(stream, plan);
  } catch (const std::exception& e) {
    audio->ReportKept(e.what());
    return MP3ERR_SWrite;
  }
  return audio->PutBack(stream, fTagSize, MP3ERR_FOpenR, MP3ERR_FOpenR);
}

TMP3Error TID3v2Tag::WriteMovingAudio(platform::TStream& stream) {
  return Guarded([&] {
    TWritePlan plan;
    const TMP3Error planned = PlanWrite(stream, plan);
    if (planned != MP3ERR_None) return planned;
    if (plan.inPlace) return WriteInPlace(stream, plan);
    const TMP3Error sized =
        SetSizes(plan, std::max<int64_t>(0, stream.GetSize() - plan.oldSize), ID3v1Reserve(stream));
    if (sized != MP3ERR_None) return sized;
    try {
      MoveTail(stream, plan.oldSize, fTagSize);
      PutTag(stream, plan);
    } catch (const platform::EStreamError& e) {
      ReportTagError(e.what());
      return MP3ERR_SWrite;
    }
    return MP3ERR_None;
  });
}

TMP3Error TID3v2Tag::RemoveMovingAudio(platform::TStream& stream) {
  return Guarded([&] {
    TID3v2Tag probe;
    probe.ReadHeader(stream);
    if (!probe.Exists()) return ID3ERR_NoTag;
    if (probe.Size() > stream.GetSize()) return RefuseTagPastEnd("removed");
    try {
      MoveTail(stream, probe.Size(), 0);
    } catch (const platform::EStreamError& e) {
      ReportTagError(e.what());
      return MP3ERR_SWrite;
    }
    return MP3ERR_None;
  });
}

// The old header claims more bytes than the stream holds: where the audio
// begins is unknown, and replacing or cutting "the tag" would take it along.
TMP3Error TID3v2Tag::RefuseTagPastEnd(const char* notDone) {
  ReportTagError(
      std::string("The old ID3v2 tag claims to reach past the end of the file; the tag was not ") +
      notDone);
  return ID3ERR_Cache;
}

TMP3Error TID3v2Tag::RemoveTag(platform::TStream& stream) {
  TID3v2Tag probe;
  probe.ReadHeader(stream);
  if (!probe.Exists()) return ID3ERR_NoTag;
  if (probe.Size() > stream.GetSize()) return RefuseTagPastEnd("removed");

  std::optional<TParkedAudio> audio;
  try {
    audio.emplace(fFilename);
  } catch (const platform::EStreamError&) {
    return MP3ERR_FOpenCrt;
  }
  try {
    if (!audio->Park(stream, probe.Size())) return ID3ERR_Cache;
  } catch (const platform::EStreamError&) {
    return MP3ERR_SWrite;
  }
  audio->Hold();
  return audio->PutBack(stream, 0, ID3ERR_Cache, MP3ERR_SWrite);
}

// ---------------------------------------------------------------- files

TMP3Error TID3v2Tag::ReadFromFile(const std::string& filename) {
  if (!platform::FileExists(filename)) return MP3ERR_NoFile;
  fFilename = filename;
  try {
    platform::TFileStream file(filename, platform::TFileMode::fmOpenRead);
    return ReadFromStream(file);
  } catch (const std::exception&) {
    return MP3ERR_FOpenR;
  }
}

TMP3Error TID3v2Tag::WriteToFile(const std::string& filename) {
  return WriteFile(filename, nullptr);
}

TMP3Error TID3v2Tag::WriteToFileWithID3v1(const std::string& filename, const TID3v1Tag& id3v1) {
  return WriteFile(filename, &id3v1);
}

TMP3Error TID3v2Tag::WriteFile(const std::string& filename, const TID3v1Tag* id3v1) {
  if (!platform::FileExists(filename)) return MP3ERR_NoFile;
  fFilename = filename;
  try {
    platform::TFileStream file(filename, platform::TFileMode::fmOpenReadWrite);
    return Guarded([&] { return WriteFileTag(file, id3v1); });
  } catch (const std::exception&) {
    return MP3ERR_FOpenRW;
  }
}

TMP3Error TID3v2Tag::RemoveFromFile(const std::string& filename) {
  if (!platform::FileExists(filename)) return MP3ERR_NoFile;
  fFilename = filename;
  try {
    platform::TFileStream file(filename, platform::TFileMode::fmOpenReadWrite);
    return Guarded([&] { return RemoveFileTag(file); });
  } catch (const std::exception&) {
    return MP3ERR_FOpenRW;
  }
}

// A file is not rewritten through a parked copy of its audio, which a crash
// would leave detached from it: its new version is built beside it and put
// in its place when complete. A tag that fits stays an in-place write,
// unless an ID3v1 tag is to change with it: both then go into the one new
// version, so that a stop at any moment leaves both old or both new.
TMP3Error TID3v2Tag::WriteFileTag(platform::TFileStream& file, const TID3v1Tag* id3v1) {
  const char* notDone = id3v1 ? kTagsNotWritten : kTagNotWritten;
  TWritePlan plan;
  const TMP3Error planned = PlanWrite(file, plan);
  if (planned != MP3ERR_None) return planned;
  if (plan.inPlace && !id3v1) return WriteInPlace(file, plan);
  plan.inPlace = false;

  std::optional<TReplacementFile> next;
  const TMP3Error created = CreateReplacement(next, notDone);
  if (created != MP3ERR_None) return created;
  int64_t audioEnd = 0;
  int64_t reserve = 0;
  try {
    audioEnd = file.GetSize();
    reserve = ID3v1Reserve(file);
  } catch (const std::exception&) {
    return ID3ERR_Cache;
  }
  if (id3v1) {
    // The new ID3v1 tag takes the old one's place.
    if (reserve == 0 && audioEnd - TID3v1Tag::kSize >= plan.oldSize) audioEnd -= TID3v1Tag::kSize;
    reserve = TID3v1Tag::kSize;
  }
  const TMP3Error sized = SetSizes(plan, std::max<int64_t>(0, audioEnd - plan.oldSize), reserve);
  if (sized != MP3ERR_None) return sized;
  try {
    PutTag(next->Stream(), plan);
  } catch (const std::exception& e) {
    return NotDone(e.what(), notDone, MP3ERR_SWrite);
  }
  return FinishReplacement(file, *next, {plan.oldSize, audioEnd}, id3v1, notDone);
}

TMP3Error TID3v2Tag::RemoveFileTag(platform::TFileStream& file) {
  TID3v2Tag probe;
  probe.ReadHeader(file);
  if (!probe.Exists()) return ID3ERR_NoTag;
  if (probe.Size() > file.GetSize()) return RefuseTagPastEnd("removed");
  std::optional<TReplacementFile> next;
  const TMP3Error created = CreateReplacement(next, kTagNotRemoved);
  if (created != MP3ERR_None) return created;
  return FinishReplacement(file, *next, {probe.Size(), file.GetSize()}, nullptr, kTagNotRemoved);
}

TMP3Error TID3v2Tag::CreateReplacement(std::optional<TReplacementFile>& next, const char* notDone) {
  try {
    next.emplace(fFilename);
  } catch (const platform::EStreamError& e) {
    return NotDone(e.what(), notDone, MP3ERR_FOpenCrt);
  }
  return MP3ERR_None;
}

// Copies the audio into the new version, the ID3v1 tag (when given) behind
// it, and puts the new version in the file's place.
TMP3Error TID3v2Tag::FinishReplacement(platform::TFileStream& file, TReplacementFile& next,
                                       TByteRange audio, const TID3v1Tag* id3v1,
                                       const char* notDone) {
  const int64_t audioSize = std::max<int64_t>(0, audio.end - audio.start);
  try {
    file.SetPosition(audio.start);
    if (!CopyExactly(next.Stream(), file, audioSize)) {
      return NotDone("The audio could not be read in full", notDone, ID3ERR_Cache);
    }
    if (id3v1 && id3v1->AppendToStream(next.Stream()) != MP3ERR_None) {
      return NotDone("The ID3v1 tag could not be written", notDone, MP3ERR_SWrite);
    }
    next.Commit(file);
  } catch (const std::exception& e) {
    return NotDone(e.what(), notDone, MP3ERR_SWrite);
  }
  return MP3ERR_None;
}

TMP3Error TID3v2Tag::NotDone(const std::string& why, const char* notDone, TMP3Error code) {
  ReportTagError(why + "; " + notDone);
  return code;
}

}  // namespace rillwerk
