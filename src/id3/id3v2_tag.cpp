#include "id3/id3v2_tag.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <optional>

#include "id3/error_report.h"
#include "id3/id3_bytes.h"
#include "id3/temp_file.h"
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

constexpr int64_t kID3v1Size = 128;
constexpr char kID3v1Magic[] = "TAG";
constexpr uint32_t kFallbackClusterSize = 2048;

bool AcceptedVersion(uint8_t major) { return major >= 2 && major <= 4; }

bool IsFrameIDByte(uint8_t b) { return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z'); }

uint32_t BigEndian32(const uint8_t b[4]) {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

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
  stream.SetPosition(std::max<int64_t>(0, stream.GetSize() - kID3v1Size));
  char magic[kMagicSize];
  if (stream.Read(magic, kMagicSize) < kMagicSize) return 0;
  return std::memcmp(magic, kID3v1Magic, kMagicSize) == 0 ? 0 : kID3v1Size;
}

void ReportKeptCopy(const std::string& what, const std::string& copy) {
  ReportTagError(what + "; the audio is kept in \"" + copy + "\"");
}

}  // namespace

TID3v2Tag::TID3v2Tag() = default;
TID3v2Tag::~TID3v2Tag() = default;

void TID3v2Tag::Clear() {
  fVersion = {3, 0};
  fTagSize = fDataSize = fPaddingSize = 0;
  fExists = false;
  fFlgUnsynch = fFlgCompression = fFlgExtended = fFlgExperimental = false;
  fFlgFooterPresent = fFlgUnknown = false;
  fUsePadding = fUseClusteredPadding = true;
  Frames.clear();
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

    if (fFlgCompression) return ID3ERR_Compression;
    if (fFlgExtended) {
      uint8_t ext[kExtendedSizeBytes];
      if (stream.Read(ext, kExtendedSizeBytes) < kExtendedSizeBytes) return MP3ERR_SRead;
      if (major == 3) {
        stream.Seek(BigEndian32(ext), platform::TSeekOrigin::soCurrent);
      } else {
        int64_t whole = DecodeSynchsafe(ext);
        stream.Seek(std::max<int64_t>(0, whole - static_cast<int64_t>(kExtendedSizeBytes)),
                    platform::TSeekOrigin::soCurrent);
      }
    }
    return MP3ERR_None;
  } catch (const std::exception& e) {
    ReportTagError(e.what());
    return ID3ERR_Unclassified;
  }
}

TMP3Error TID3v2Tag::ReadFromStream(platform::TStream& stream) {
  Clear();
  TMP3Error result = ReadHeader(stream);
  if (!fExists || result != MP3ERR_None) return result;

  int64_t position = stream.GetPosition();
  int64_t bodySize = std::max<int64_t>(0, int64_t{fTagSize} - position);
  int64_t available = std::max<int64_t>(0, stream.GetSize() - position);
  if (fFlgUnsynch && fVersion.Major <= 3) {
    // What the stream holds of the tag, never what the header merely claims.
    std::vector<uint8_t> raw(static_cast<size_t>(std::min(bodySize, available)));
    if (!raw.empty()) raw.resize(stream.Read(raw.data(), raw.size()));
    platform::TMemoryStream body;
    RemoveUnsynchronisation(raw.data(), raw.size(), body);
    body.SetPosition(0);
    return ReadFrames(body);
  }
  // A header may claim far more than the stream holds. The frames are read
  // straight from the stream: a large picture is then held once, in its
  // frame, and not a second time in a copy of the whole tag.
  if (bodySize > available) throw platform::EStreamError("Stream read error");
  platform::TStreamSlice body(stream, position, bodySize);
  TMP3Error framesResult = ReadFrames(body);
  stream.SetPosition(position + bodySize);
  return framesResult;
}

TMP3Error TID3v2Tag::ReadFrames(platform::TStream& body) {
  fUsePadding = false;
  Frames.clear();
  const size_t idLength = fVersion.Major == 2 ? 3 : 4;
  try {
    while (body.GetPosition() < body.GetSize()) {
      int64_t idStart = body.GetPosition();
      std::string id(idLength, '\0');
      size_t got = body.Read(id.data(), idLength);
      bool valid = got == idLength &&
                   std::all_of(id.begin(), id.end(), [](char c) { return IsFrameIDByte(c); });
      if (!valid) {
        fPaddingSize = static_cast<uint32_t>(body.GetSize() - idStart);
        fUsePadding = true;
        break;
      }
      auto frame = std::make_unique<TID3v2Frame>(id, fVersion.Major);
      frame->ReadFromStream(body);
      frame->SetAlwaysWriteUnicode(fAlwaysWriteUnicode);
      frame->SetCharCode(fCharCode);
      frame->SetAutoCorrectCodepage(fAutoCorrectCodepage);
      Frames.push_back(std::move(frame));
    }
    return MP3ERR_None;
  } catch (const platform::EStreamError&) {
    return MP3ERR_SRead;
  } catch (const std::exception& e) {
    ReportTagError(e.what());
    return ID3ERR_Unclassified;
  }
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
  try {
    return WriteTag(stream);
  } catch (const std::exception& e) {
    ReportTagError(e.what());
    return ID3ERR_Unclassified;
  }
}

TMP3Error TID3v2Tag::WriteTag(platform::TStream& stream) {
  if (Frames.empty()) SetTitle(" ");

  std::optional<TTempFile> tagFile;
  try {
    tagFile.emplace();
  } catch (const platform::EStreamError&) {
    return MP3ERR_FOpenCrt;
  }
  platform::TStream& assembled = tagFile->Stream();
  try {
    AssembleTag(assembled);
  } catch (const platform::EStreamError&) {
    return MP3ERR_SWrite;
  }
  const int64_t newSize = assembled.GetSize();
  if (newSize - static_cast<int64_t>(kHeaderSize) > int64_t{kMaxSynchsafe}) {
    ReportTagError("The tag is too large for its size field");
    return ID3ERR_Unclassified;
  }

  TID3v2Tag probe;
  probe.ReadHeader(stream);
  const int64_t oldSize = probe.Exists() ? probe.Size() : 0;
  if (oldSize > stream.GetSize()) return RefuseTagPastEnd();
  const bool inPlace = fUsePadding && newSize + kInPlaceMinRoom < oldSize &&
                       oldSize <= newSize + kInPlaceMaxExcess;

  // Rewriting: the audio (and an ID3v1 tag behind it) goes to a second
  // temporary file first, while the stream is still untouched.
  std::optional<TTempFile> audioFile;
  int64_t audioSize = 0;
  int64_t reserve = 0;
  if (!inPlace) {
    try {
      audioFile.emplace();
      audioSize = std::max<int64_t>(0, stream.GetSize() - oldSize);
      stream.SetPosition(oldSize);
      if (!CopyExactly(audioFile->Stream(), stream, audioSize)) return ID3ERR_Cache;
      reserve = ID3v1Reserve(stream);
    } catch (const std::exception&) {
      return ID3ERR_Cache;
    }
  }

  fDataSize = static_cast<uint32_t>(newSize);
  if (!fUsePadding) {
    fPaddingSize = 0;
  } else if (inPlace) {
    fPaddingSize = static_cast<uint32_t>(oldSize - newSize);
  } else {
    fPaddingSize = ClusteredPaddingSize(fFilename, fUseClusteredPadding,
                                        static_cast<uint64_t>(newSize + audioSize + reserve));
  }
  fTagSize = static_cast<uint32_t>(newSize) + fPaddingSize;
  if (fTagSize - kHeaderSize > kMaxSynchsafe) {
    ReportTagError("The tag is too large for its size field");
    return ID3ERR_Unclassified;
  }

  auto sizeBytes = EncodeSynchsafe(fTagSize - kHeaderSize);
  assembled.SetPosition(kSizeOffset);
  try {
    assembled.WriteBuffer(sizeBytes.data(), sizeBytes.size());
  } catch (const platform::EStreamError&) {
    return MP3ERR_SWrite;
  }

  // From here on the stream changes. When rewriting, the audio's only
  // complete copy may be the temporary file: it stays until all is back.
  if (audioFile) audioFile->Keep(true);
  try {
    stream.SetPosition(0);
    assembled.SetPosition(0);
    if (!CopyExactly(stream, assembled, newSize)) throw platform::EStreamError("Stream read error");
    WriteZeros(stream, fPaddingSize);
  } catch (const std::exception& e) {
    if (audioFile) ReportKeptCopy(e.what(), audioFile->FileName());
    return MP3ERR_SWrite;
  }
  if (audioFile) {
    try {
      audioFile->Stream().SetPosition(0);
      if (!CopyExactly(stream, audioFile->Stream(), audioSize)) {
        ReportKeptCopy("The audio could not be copied back", audioFile->FileName());
        return MP3ERR_FOpenR;
      }
      TruncateStream(stream);
    } catch (const std::exception& e) {
      ReportKeptCopy(e.what(), audioFile->FileName());
      return MP3ERR_FOpenR;
    }
    audioFile->Keep(false);
  }
  return MP3ERR_None;
}

// ---------------------------------------------------------------- removing

TMP3Error TID3v2Tag::RemoveFromStream(platform::TStream& stream) {
  try {
    return RemoveTag(stream);
  } catch (const std::exception& e) {
    ReportTagError(e.what());
    return ID3ERR_Unclassified;
  }
}

// The old header claims more bytes than the stream holds: where the audio
// begins is unknown, and replacing or cutting "the tag" would take it along.
TMP3Error TID3v2Tag::RefuseTagPastEnd() {
  ReportTagError("The old tag claims to reach past the end of the file; the file is left unchanged");
  return ID3ERR_Cache;
}

TMP3Error TID3v2Tag::RemoveTag(platform::TStream& stream) {
  TID3v2Tag probe;
  probe.ReadHeader(stream);
  if (!probe.Exists()) return ID3ERR_NoTag;
  if (probe.Size() > stream.GetSize()) return RefuseTagPastEnd();

  std::optional<TTempFile> audioFile;
  try {
    audioFile.emplace();
  } catch (const platform::EStreamError&) {
    return MP3ERR_FOpenCrt;
  }
  const int64_t tagSize = probe.Size();
  const int64_t audioSize = std::max<int64_t>(0, stream.GetSize() - tagSize);
  try {
    stream.SetPosition(std::min<int64_t>(tagSize, stream.GetSize()));
    if (!CopyExactly(audioFile->Stream(), stream, audioSize)) return ID3ERR_Cache;
  } catch (const platform::EStreamError&) {
    return MP3ERR_SWrite;
  }

  // Shortening the stream leaves the temporary file as the only whole copy.
  audioFile->Keep(true);
  try {
    stream.SetPosition(audioSize);
    TruncateStream(stream);
    stream.SetPosition(0);
    audioFile->Stream().SetPosition(0);
    if (!CopyExactly(stream, audioFile->Stream(), audioSize)) {
      ReportKeptCopy("The audio could not be copied back", audioFile->FileName());
      return ID3ERR_Cache;
    }
  } catch (const std::exception& e) {
    ReportKeptCopy(e.what(), audioFile->FileName());
    return MP3ERR_SWrite;
  }
  audioFile->Keep(false);
  return MP3ERR_None;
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
  if (!platform::FileExists(filename)) return MP3ERR_NoFile;
  fFilename = filename;
  try {
    platform::TFileStream file(filename, platform::TFileMode::fmOpenReadWrite);
    return WriteToStream(file);
  } catch (const std::exception&) {
    return MP3ERR_FOpenRW;
  }
}

TMP3Error TID3v2Tag::RemoveFromFile(const std::string& filename) {
  if (!platform::FileExists(filename)) return MP3ERR_NoFile;
  fFilename = filename;
  try {
    platform::TFileStream file(filename, platform::TFileMode::fmOpenReadWrite);
    return RemoveFromStream(file);
  } catch (const std::exception&) {
    return MP3ERR_FOpenRW;
  }
}

}  // namespace rillwerk
