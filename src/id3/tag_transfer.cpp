#include "id3/tag_transfer.h"

#include <algorithm>
#include <optional>

#include "id3/error_report.h"
#include "id3/id3v1_tag.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace rillwerk {
namespace {

constexpr uint8_t kTimestampInFrames = 1;
constexpr const char* kGaplessNote = "iTunSMPB";
using TID3v1Bytes = TID3v1Tag::TBlock;

struct TPositionRule {
  const char* v2;  // version 2 ID, or empty
  const char* v3;  // version 3 and 4 ID
  int formatAt;    // index of the timestamp format byte; -1: always a position
};

constexpr TPositionRule kPositionRules[] = {
    {"MLL", "MLLT", -1}, {"", "SEEK", -1},    {"", "ASPI", -1},
    {"CRA", "AENC", -1}, {"TSI", "TSIZ", -1}, {"ETC", "ETCO", 0},
    {"STC", "SYTC", 0},  {"", "POSS", 0},     {"SLT", "SYLT", 4},
};

const TPositionRule* RuleOf(const TID3v2Frame& frame) {
  const std::string& id = frame.FrameIDString();
  for (const TPositionRule& rule : kPositionRules) {
    if (id == (frame.Version() == 2 ? rule.v2 : rule.v3)) return &rule;
  }
  return nullptr;
}

bool Readable(const TID3v2Frame& frame) {
  return !frame.FlagCompression() && !frame.FlagEncryption() && !frame.FlagUnknownEncoding();
}

TBuffer BodyOf(const TID3v2Frame& frame) {
  platform::TMemoryStream body;
  frame.GetData(body);
  return body.Bytes();
}

// RBUF: buffer size (3), flags (1), then an optional offset to the next tag.
bool HasNextTagOffset(const TID3v2Frame& frame) {
  const bool buffer = frame.FrameIDString() == (frame.Version() == 2 ? "BUF" : "RBUF");
  return buffer && (!Readable(frame) || frame.DataSize() >= 8);
}

// iTunes notes the encoder delay, the padding and the sample count of the
// encoding in a comment of this description; other programs put the same
// note in a user text frame, and ffmpeg reads either. A frame that cannot
// be read is taken for one of the user's.
bool IsGaplessNote(const TID3v2Frame& frame) {
  const bool v2 = frame.Version() == 2;
  const std::string& id = frame.FrameIDString();
  if (!Readable(frame)) return false;
  std::string description;
  if (id == (v2 ? "COM" : "COMM")) {
    std::string language;
    frame.GetCommentsLyrics(language, description);
  } else if (id == (v2 ? "TXX" : "TXXX")) {
    frame.GetUserText(description);
  }
  return description == kGaplessNote;
}

// CHAP: element ID, NUL, start and end time, start and end byte offset.
void ForgetChapterOffsets(TID3v2Frame& frame) {
  if (frame.Version() == 2 || frame.FrameIDString() != "CHAP" || !Readable(frame)) return;
  TBuffer body = BodyOf(frame);
  const auto nul = std::find(body.begin(), body.end(), uint8_t{0});
  const size_t offsets = static_cast<size_t>(nul - body.begin()) + 1 + 8;
  if (nul == body.end() || body.size() < offsets + 8) return;
  if (std::all_of(body.begin() + offsets, body.begin() + offsets + 8,
                  [](uint8_t b) { return b == 0xFF; })) {
    return;
  }
  std::fill(body.begin() + offsets, body.begin() + offsets + 8, uint8_t{0xFF});
  platform::TMemoryStream data(std::move(body));
  data.SetPosition(0);
  frame.SetData(data);
}

// Reads what can be read of the source's ID3v2 tag into `tag` and notes in
// `result` what cannot.
void ReadSourceID3v2(const std::string& source, TID3v2Tag& tag, TTransferResult& result) {
  const TMP3Error read = tag.ReadFromFile(source);
  if (read == ID3ERR_NoTag) return;
  if (read == MP3ERR_None) {
    // Read in part without a failure (bytes behind the frames that are no
    // padding, an extended header passing over bytes): what was read is
    // carried, and why the rest is not is told.
    if (tag.ReadInPart()) {
      result.notCarried.push_back("ID3v2");
      result.messages.push_back(tag.WhyReadInPart());
    }
    return;
  }
  if (read == MP3ERR_SRead && !tag.UnreadFrameID().empty()) {
    result.notCarried.push_back(tag.UnreadFrameID());
    return;
  }
  // Unknown version, a compressed version 2 tag, a header claiming more
  // than the file holds: nothing of it can be told apart from the audio.
  tag.Clear();
  result.notCarried.push_back("ID3v2");
}

bool HasFrame(const TID3v2Tag& tag, const std::string& id) {
  return std::any_of(tag.Frames.begin(), tag.Frames.end(),
                     [&id](const auto& frame) { return frame->FrameIDString() == id; });
}

// Some taggers put a new tag in front of the old one instead of replacing
// it, and readers that see both take from the second what the first lacks.
// Those frames join the first tag; a second tag of another version, or one
// that cannot be read whole, is named instead.
void AddSecondID3v2(const std::string& source, TID3v2Tag& tag, TTransferResult& result) {
  if (!tag.Exists()) return;
  try {
    platform::TFileStream file(source, platform::TFileMode::fmOpenRead);
    const int64_t behind = int64_t{tag.Size()};
    if (file.GetSize() <= behind) return;
    platform::TStreamSlice rest(file, behind, file.GetSize() - behind);
    TID3v2Tag second;
    const TMP3Error read = second.ReadFromStream(rest);
    if (!second.Exists()) return;
    if (read != MP3ERR_None || second.ReadInPart() ||
        second.Version().Major != tag.Version().Major) {
      result.notCarried.push_back("ID3v2");
      return;
    }
    for (auto& frame : second.Frames) {
      if (!HasFrame(tag, frame->FrameIDString())) tag.Frames.push_back(std::move(frame));
    }
  } catch (const std::exception& e) {
    result.notCarried.push_back("ID3v2");
    result.messages.push_back(e.what());
  }
}

std::optional<TID3v1Bytes> ReadSourceID3v1(const std::string& source, TTransferResult& result) {
  try {
    platform::TFileStream file(source, platform::TFileMode::fmOpenRead);
    return TID3v1Tag::ReadBlock(file);
  } catch (const std::exception& e) {
    result.notCarried.push_back("ID3v1");
    result.messages.push_back(e.what());
    return std::nullopt;
  }
}

TMP3Error WriteTags(TID3v2Tag& tag, const std::optional<TID3v1Bytes>& v1,
                    const std::string& target) {
  try {
    platform::TFileStream file(target, platform::TFileMode::fmOpenReadWrite);
    // A tag left without frames is not written: the writer would give it a title.
    TMP3Error written = MP3ERR_None;
    if (tag.Frames.empty()) {
      written = tag.RemoveMovingAudio(file);
      if (written == ID3ERR_NoTag) written = MP3ERR_None;
    } else {
      written = tag.WriteMovingAudio(file);
    }
    if (written != MP3ERR_None) return written;
    TID3v1Tag::PutBlock(file, v1);
    file.Flush();
    return MP3ERR_None;
  } catch (const std::exception& e) {
    ReportTagError(e.what());
    return MP3ERR_SWrite;
  }
}

}  // namespace

bool PointsIntoAudio(const TID3v2Frame& frame) {
  if (HasNextTagOffset(frame) || IsGaplessNote(frame)) return true;
  const TPositionRule* rule = RuleOf(frame);
  if (rule == nullptr) return false;
  if (rule->formatAt < 0) return true;
  // A format that cannot be seen may be frames.
  if (!Readable(frame) || frame.DataSize() <= rule->formatAt) return true;
  return BodyOf(frame)[static_cast<size_t>(rule->formatAt)] == kTimestampInFrames;
}

void DropAudioPositions(TID3v2Tag& tag) {
  auto& frames = tag.Frames;
  frames.erase(std::remove_if(frames.begin(), frames.end(),
                              [](const auto& frame) { return PointsIntoAudio(*frame); }),
               frames.end());
  for (auto& frame : frames) ForgetChapterOffsets(*frame);
}

namespace {

void ReadCarriedID3v2(const std::string& source, TID3v2Tag& tag, TTransferResult& result) {
  ReadSourceID3v2(source, tag, result);
  AddSecondID3v2(source, tag, result);
  DropAudioPositions(tag);
}

// The source's tags as they go onto a target; what cannot be read is noted
// in `result`.
void ReadSourceTags(const std::string& source, TID3v2Tag& tag, std::optional<TID3v1Bytes>& v1,
                    TTransferResult& result) {
  ReadCarriedID3v2(source, tag, result);
  v1 = ReadSourceID3v1(source, result);
}

bool IsFrameOf(const TID3v2Frame& frame, const std::string& owner) {
  if (frame.FrameID() != IDv2_PRIVATE) return false;
  std::string found;
  platform::TMemoryStream data;
  frame.GetPrivateFrame(found, data);
  return found == owner;
}

// The mark's frame at the end of the tag, in place of the owner's frames
// the source has. A tag made for the mark takes no padding: the source
// asked for none.
void PutMark(TID3v2Tag& tag, const TCopyMark& mark) {
  auto& frames = tag.Frames;
  frames.erase(std::remove_if(frames.begin(), frames.end(),
                              [&mark](const auto& frame) { return IsFrameOf(*frame, mark.owner); }),
               frames.end());
  if (!tag.Exists()) tag.SetUsePadding(false);
  platform::TMemoryStream data{TBuffer(mark.data)};
  data.SetPosition(0);
  tag.SetPrivateFrame(mark.owner, &data);
}

}  // namespace

TTransferResult ReadCarriedID3v2Tag(const std::string& source, TID3v2Tag& tag) {
  TTransferResult result;
  TReportCollector reports;
  ReadCarriedID3v2(source, tag, result);
  for (const std::string& message : reports.Messages()) result.messages.push_back(message);
  return result;
}

TTransferResult TransferTags(const std::string& source, const std::string& target,
                             const TCopyMark* mark) {
  TTransferResult result;
  TReportCollector reports;
  if (!platform::FileExists(target)) {
    result.written = MP3ERR_NoFile;
    return result;
  }
  TID3v2Tag tag;
  std::optional<TID3v1Bytes> v1;
  ReadSourceTags(source, tag, v1, result);
  if (mark != nullptr) PutMark(tag, *mark);
  result.written = WriteTags(tag, v1, target);
  for (const std::string& message : reports.Messages()) result.messages.push_back(message);
  return result;
}

TTransferResult CheckTransfer(const std::string& source) {
  TTransferResult result;
  TReportCollector reports;
  TID3v2Tag tag;
  std::optional<TID3v1Bytes> v1;
  ReadSourceTags(source, tag, v1, result);
  for (const std::string& message : reports.Messages()) result.messages.push_back(message);
  return result;
}

}  // namespace rillwerk
