/*
 * Applies the ID3v2 edits of the options to the tag in memory; the audio file is read here but not
 * written. ApplyID3v2Edits runs the steps in a fixed order: copied frames, version change, --set
 * and --delete, pictures, chapters. Later steps depend on the version and frames the earlier ones
 * leave. A failure stops the run with the edits so far still in the tag, so the caller must then
 * not write it, as EditFile does by returning.
 */
#include "tools/info_frame_edits.h"

#include <algorithm>
#include <memory>
#include <set>

#include "id3/id3v2_pictures.h"
#include "id3/id3v2_version_change.h"
#include "mpeg/frame_walk.h"
#include "platform/codepage.h"
#include "platform/stream.h"
#include "tools/frame_key.h"

namespace sondrel {

using namespace rillwerk;

namespace {

constexpr char kDefaultLanguage[] = "eng";
constexpr uint8_t kOldestFourLetterVersion = 3;
constexpr int64_t kMsPerSecond = 1000;

using TFrames = std::vector<std::unique_ptr<TID3v2Frame>>;

bool IsUserText(const std::string& id) { return id == "TXXX"; }
bool IsUserURL(const std::string& id) { return id == "WXXX"; }
bool IsCommentLike(const std::string& id) { return id == "COMM" || id == "USLT"; }

// Whether `frame` is one the key names: its ID, and its description and
// language where the key gives them.
bool Matches(const TID3v2Frame& frame, const TFrameKey& key) {
  if (frame.FrameIDString() != key.id) return false;
  // A bare "COMM" names every COMM frame, while "COMM:" names those with an empty description.
  // "COMM:Notiz" matches in any language.
  if (!key.description) return true;
  std::string description, language;
  if (IsUserText(key.id)) {
    frame.GetUserText(description);
  } else if (IsUserURL(key.id)) {
    frame.GetUserdefinedURL(description);
  } else if (IsCommentLike(key.id)) {
    frame.GetCommentsLyrics(language, description);
    if (key.language && language != *key.language) return false;
  }
  return description == *key.description;
}

// Carries out the --set and --delete edits of one run on a tag it refers to but does not own. It
// has to live through the whole run, since FSetNow is what tells a repeated --set from a first
// one.
class TFrameEditor {
 public:
  explicit TFrameEditor(TID3v2Tag& tag) : FTag(tag) {}

  bool Apply(const TFrameEdit& edit, std::string& why) {
    TFrameKey key;
    // The version check covers deletions too, so on an ID3v2.2 tag both options are refused.
    if (!ParseFrameKey(edit.key, key, why) || !InVersion(key.id, why)) return false;
    // An empty value deletes the frame. Forgetting the key lets a later --set start anew instead
    // of adding to values that are gone.
    if (edit.remove || edit.value.empty()) {
      Delete(key);
      FSetNow.erase(edit.key);
      return true;
    }
    // The first --set of a key replaces the old values, further ones add: TPE1 set to "A" and then
    // to "B" ends with the list A, B. Comments, lyrics and URLs hold one value, so there the last
    // one wins.
    const bool adding = FSetNow.count(edit.key) > 0;
    FSetNow.insert(edit.key);
    Set(key, edit.value, adding);
    return true;
  }

 private:
  // A frame ID of the frame table that only the other version has.
  bool InVersion(const std::string& id, std::string& why) const {
    const uint8_t version = FTag.Version().Major;
    if (version < kOldestFourLetterVersion) {
      why = "an ID3v2.2 tag has IDs of three letters; rewrite it with --id3v2-version 3 or 4 first";
      return false;
    }
    const uint8_t other = version == 3 ? 4 : 3;
    // An ID that neither version's table has passes, so frames unknown to the table can still be
    // deleted.
    if (!FindFrameID(id, version) && FindFrameID(id, other)) {
      why = id + " is no frame of ID3v2." + std::to_string(version) + " (ID3v2." +
            std::to_string(other) + " has it)";
      return false;
    }
    return true;
  }

  void Delete(const TFrameKey& key) {
    auto& frames = FTag.Frames;
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&](const auto& frame) { return Matches(*frame, key); }),
                 frames.end());
  }

  // The first frame the key names (the others go); a new one at the end.
  TID3v2Frame& OneFrame(const TFrameKey& key, bool& made) {
    auto& frames = FTag.Frames;
    auto first = std::find_if(frames.begin(), frames.end(),
                              [&](const auto& frame) { return Matches(*frame, key); });
    made = first == frames.end();
    if (made) {
      auto frame = std::make_unique<TID3v2Frame>(key.id, FTag.Version().Major);
      // A new frame takes over the tag's text settings before Set gives it a value.
      frame->SetAlwaysWriteUnicode(FTag.AlwaysWriteUnicode());
      frame->SetCharCode(FTag.CharCode());
      frame->SetAutoCorrectCodepage(FTag.AutoCorrectCodepage());
      frames.push_back(std::move(frame));
      return *frames.back();
    }
    // The vector holds owning pointers, so erasing the later matches does not move the frame
    // itself.
    TID3v2Frame* kept = first->get();
    frames.erase(std::remove_if(std::next(first), frames.end(),
                                [&](const auto& frame) { return Matches(*frame, key); }),
                 frames.end());
    return *kept;
  }

  // A key without a description sets an empty one: "TXXX" alone leaves a single TXXX frame, its
  // description "".
  void Set(const TFrameKey& key, const std::string& value, bool adding) {
    bool made = false;
    TID3v2Frame& frame = OneFrame(key, made);
    const std::string description = key.description.value_or("");
    if (IsUserText(key.id)) {
      std::string old;
      std::vector<std::string> values =
          adding ? frame.GetUserTextList(old) : std::vector<std::string>{};
      values.push_back(value);
      frame.SetUserTextList(description, values);
    } else if (IsUserURL(key.id)) {
      // In ID3v2 the link of a URL frame has no encoding byte, unlike the description here, so the
      // UTF-8 value is converted first.
      frame.SetUserdefinedURL(description, platform::Utf8ToAnsi(value));
    } else if (IsCommentLike(key.id)) {
      std::string language, oldDescription;
      if (!made) frame.GetCommentsLyrics(language, oldDescription);
      // The key's language wins, then the one the frame had, then "eng". Setting "COMM:Notiz" on a
      // German comment thus leaves it "deu".
      if (key.language || language.empty()) language = key.language.value_or(kDefaultLanguage);
      frame.SetCommentsLyrics(language, description, value);
    } else if (key.id[0] == 'T') {
      std::vector<std::string> values = adding ? frame.GetTextList() : std::vector<std::string>{};
      values.push_back(value);
      frame.SetTextList(values);
    } else {
      // Expects a URL frame (W...). This class does not call SettableFrame, so other IDs have to
      // be refused before they get here.
      frame.SetURL(platform::Utf8ToAnsi(value));
    }
  }

  TID3v2Tag& FTag;
  std::set<std::string> FSetNow;  // keys --set has given a value in this run
};

// Copies each frame, so `source` keeps its own. The tag also takes over the source's version,
// which a version change then starts from.
void CopyFrames(const TID3v2Tag& source, TID3v2Tag& tag) {
  TFrames frames;
  for (const auto& frame : source.Frames) frames.push_back(std::make_unique<TID3v2Frame>(*frame));
  tag.ReplaceFrames(source.Version(), std::move(frames));
}

bool ChangeVersion(int version, TID3v2Tag& tag, std::vector<std::string>& notices,
                   std::string& why) {
  const TVersionChange change = ChangeTagVersion(tag, static_cast<uint8_t>(version));
  if (!change.done) {
    why =
        "the ID3v2 tag cannot be rewritten in ID3v2." + std::to_string(version) + ": " + change.why;
    return false;
  }
  notices.insert(notices.end(), change.notices.begin(), change.notices.end());
  return true;
}

void DeletePictures(TID3v2Tag& tag) {
  const std::string id = FrameIDString(IDv2_PICTURE, tag.Version().Major);
  auto& frames = tag.Frames;
  frames.erase(std::remove_if(frames.begin(), frames.end(),
                              [&](const auto& frame) { return frame->FrameIDString() == id; }),
               frames.end());
}

// The picture of the same type and description is replaced, else one added.
void PutPicture(const TPictureInput& picture, TID3v2Tag& tag) {
  rillwerk::PutPicture(tag, {picture.mime, picture.type, picture.description, picture.bytes});
}

// Without a VBR header the search counts the frames as the audio's bytes
// give at the first frame's length; frames of several bit rates are fewer.
// A walk that finds every frame whole counts them exactly.
int32_t FrameCount(const TMpegInfo& info, const std::string& path) {
  try {
    platform::TFileStream stream(path, platform::TFileMode::fmOpenRead);
    const TFrameWalk walk = WalkFrames(stream);
    if (walk.Complete()) return walk.frames;
  } catch (const std::exception&) {
    // Read as far as the search did: its count stands.
  }
  return info.Frames();
}

}  // namespace

// Gives 0 when there is no valid audio or no sample rate, which also keeps the division below from
// dividing by zero.
uint32_t PlayingTimeMs(const TMP3File& file, const std::string& path) {
  const TMpegInfo& info = file.MpegInfo();
  if (!file.Valid() || info.Samplerate() <= 0) return 0;
  // Samples per frame: 384 in Layer I, 1152 in Layer II and in MPEG-1 Layer III, 576 else.
  const int64_t samples = info.Layer() == 1                            ? 384
                          : (info.Layer() == 2 || info.Version() == 1) ? 1152
                                                                       : 576;
  // Worked out in 64 bits: 10000 frames of 1152 samples times 1000 is 11520000000, too much for 32
  // bits. At 44100 Hz that gives 261224 ms, the fraction cut off.
  return static_cast<uint32_t>(int64_t{FrameCount(info, path)} * samples * kMsPerSecond /
                               info.Samplerate());
}

bool ApplyID3v2Edits(const TInfoOptions& options, const TEditInputs& inputs, TMP3File& file,
                     const std::string& path, std::vector<std::string>& notices, std::string& why) {
  TID3v2Tag& tag = file.ID3v2Tag();
  if (inputs.copied) CopyFrames(*inputs.copied, tag);
  // Comes before the frame edits, so that their IDs are checked against the new version. An
  // ID3v2.2 tag rewritten as ID3v2.3 can then take four-letter keys in the same run.
  if (options.id3v2Version && !ChangeVersion(*options.id3v2Version, tag, notices, why))
    return false;
  TFrameEditor editor(tag);
  for (const TFrameEdit& edit : options.frameEdits) {
    if (!editor.Apply(edit, why)) {
      why = (edit.remove ? "--delete " : "--set ") + edit.key + ": " + why;
      return false;
    }
  }
  // Old pictures go before the new ones come in, so both options together replace the whole set.
  if (options.deletePictures) DeletePictures(tag);
  for (const TPictureInput& picture : inputs.pictures) PutPicture(picture, tag);
  if (inputs.chapters) {
    if (!file.Valid()) {
      why = "--chapters: the file holds no MPEG audio to give the last chapter its end";
      return false;
    }
    // The time comes from the file at `path`, whose audio the edits in memory have not touched.
    if (!SetChapters(tag, *inputs.chapters, PlayingTimeMs(file, path), why)) {
      why = "--chapters: " + why;
      return false;
    }
  }
  return true;
}

}  // namespace sondrel
