/*
 * Rewrites the frame list of an ID3v2 tag for another major version. ChangeTagVersion checks the
 * target version, then a TConverter builds a second list beside the first; the way from 2.2 to 2.4
 * leads through 2.3. A frame is dropped by table, mapped to another frame, rewritten in another
 * text encoding, or copied with its body as it is. Chapters and tables of contents send their
 * inner frames through the same Convert. Notices and the reason for a refusal gather in one shared
 * TVersionChange, and the tag takes the new list only once the whole of it has been converted.
 */
#include "id3/id3v2_version_change.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "id3/id3_timestamp.h"
#include "id3/id3v2_frame_records.h"
#include "id3/id3v2_picture_types.h"
#include "platform/stream.h"

namespace rillwerk {
namespace {

using TFrames = std::vector<std::unique_ptr<TID3v2Frame>>;

// One row of a drop table. `why` is the tail of a notice such as "TSIZ dropped: the size of the
// audio, ...", so it is a phrase, not a sentence.
struct TDroppedFrame {
  const char* id;
  const char* why;
};

// Version 2.3 frames that version 2.4 has no frame for.
constexpr TDroppedFrame kDroppedGoingUp[] = {
    {"TRDA", "recording dates in free text, which ID3v2.4 has no frame for"},
    {"TSIZ", "the size of the audio, which ID3v2.4 has no frame for"},
    {"RVAD", "a volume adjustment in the layout of ID3v2.3, which ID3v2.4 lacks"},
    {"EQUA", "an equalisation in the layout of ID3v2.3, which ID3v2.4 lacks"},
};

// Version 2.4 frames that version 2.3 has no frame for.
constexpr TDroppedFrame kDroppedGoingDown[] = {
    {"ASPI", "an audio seek point index, which ID3v2.3 has no frame for"},
    {"EQU2", "an equalisation in the layout of ID3v2.4, which ID3v2.3 lacks"},
    {"RVA2", "a volume adjustment in the layout of ID3v2.4, which ID3v2.3 lacks"},
    {"SEEK", "a seek frame, which ID3v2.3 has no frame for"},
    {"SIGN", "a signature, which ID3v2.3 has no frame for"},
    {"TDEN", "the encoding time, which ID3v2.3 has no frame for"},
    {"TDRL", "the release time, which ID3v2.3 has no frame for"},
    {"TDTG", "the tagging time, which ID3v2.3 has no frame for"},
    {"TMOO", "the mood, which ID3v2.3 has no frame for"},
    {"TPRO", "the produced notice, which ID3v2.3 has no frame for"},
    {"TSST", "the set subtitle, which ID3v2.3 has no frame for"},
};

// A pair of IDs whose bodies need no change on the way up. Up3To4 alone reads this table: going
// down, TDOR may have to lose its month and TIPL may have to take in TMCL, so those two have
// methods of their own.
struct TRenamedFrame {
  const char* v3;
  const char* v4;
};

// The same content under another ID (the original release year is a time
// stamp of a year alone in version 2.4).
constexpr TRenamedFrame kRenamed[] = {{"TORY", "TDOR"}, {"IPLS", "TIPL"}};

// Version 2.4 frames whose content goes into one version 2.3 frame.
constexpr const char* kPeopleListsV4[] = {"TIPL", "TMCL"};
constexpr char kPeopleListV3[] = "IPLS";

// The recording time in its parts (version 2.3) and whole (version 2.4).
constexpr char kYearV3[] = "TYER";
// TDAT holds the day before the month, TIME the hours before the minutes: "0305" and "1430" are 3
// May, 14:30.
constexpr char kDateV3[] = "TDAT";
constexpr char kTimeV3[] = "TIME";
constexpr char kRecordingTimeV4[] = "TDRC";
constexpr char kOriginalYearV4[] = "TDOR";
constexpr char kOriginalYearV3[] = "TORY";

// Frames whose body starts with a text encoding byte, besides the text frames.
constexpr const char* kEncodedFrames[] = {"COMM", "USLT", "APIC", "WXXX", "GEOB",
                                          "SYLT", "USER", "OWNE", "COMR"};
// Version 2.2 frames whose layout differs from their later form in more
// than the ID (a frame ID of three letters inside).
constexpr const char* kUnconvertibleV2[] = {"LNK", "CRM"};

// ID3v2.3 knows the encoding bytes 0 and 1 only. A body that starts with 2 or 3 therefore cannot
// go down as it is, and Down has to write its text anew.
constexpr uint8_t kEncodingUtf16BE = 2;
constexpr uint8_t kEncodingUtf8 = 3;

// The result points into the constant table, so nobody has to free it; nullptr means that the
// frame is not to be dropped and the caller goes on to its other cases.
template <size_t N>
const TDroppedFrame* Dropped(const TDroppedFrame (&table)[N], const std::string& id) {
  for (const TDroppedFrame& row : table)
    if (id == row.id) return &row;
  return nullptr;
}

template <size_t N>
bool Among(const char* const (&table)[N], const std::string& id) {
  return std::any_of(std::begin(table), std::end(table), [&](const char* x) { return id == x; });
}

TBuffer BodyOf(const TID3v2Frame& frame) {
  platform::TMemoryStream body;
  frame.GetData(body);
  return body.Bytes();
}

void SetBody(TID3v2Frame& frame, TBuffer body) {
  platform::TMemoryStream data(std::move(body));
  frame.SetData(data);
}

// TXXX is left out because its body has a description ahead of the value, so the plain text calls
// do not fit it.
bool IsTextFrame(const std::string& id) { return !id.empty() && id[0] == 'T' && id != "TXXX"; }

class TConverter {
 public:
  // The converter keeps a reference: `result` must outlive it, and its notices and refusal are
  // written there directly.
  explicit TConverter(TVersionChange& result) : FResult(result) {}

  // Also called by WithFramesConverted for the frames inside a chapter, so it must keep no state
  // of its own between calls. False means that FResult already holds the reason and `out` may be
  // half filled.
  bool Convert(const TFrames& frames, uint8_t from, uint8_t to, TFrames& out) {
    TFrames current;
    if (from == 2) {
      if (!Up2To3(frames, current)) return false;
      from = 3;
      if (to == 3) {
        out = std::move(current);
        return true;
      }
      // The second step starts from the 2.3 frames just made, so the rules for 2.3 to 2.4 hold for
      // a 2.2 tag too: TYE becomes TYER here and then TDRC.
      return Up3To4(current, out);
    }
    if (from == 3 && to == 4) return Up3To4(frames, out);
    if (from == 4 && to == 3) return Down4To3(frames, out);
    return Fail("an ID3v2." + std::to_string(from) + " tag is not rewritten in ID3v2." +
                std::to_string(to));
  }

 private:
  // Returns false so that a caller can refuse and leave in one statement. Callers further up pass
  // the false on without calling Fail again, which keeps the ID of the inner frame in `why`.
  bool Fail(const std::string& why) {
    FResult.done = false;
    FResult.why = why;
    return false;
  }
  void Notice(const std::string& text) { FResult.notices.push_back(text); }

  // A compressed or encrypted body cannot be taken apart or re-encoded, so one such frame refuses
  // the whole change.
  bool Readable(const TID3v2Frame& frame) {
    if (frame.Parsable()) return true;
    return Fail("frame " + frame.FrameIDString() + " is compressed or encrypted");
  }

  // A frame with the same body under `id` in version `to`; a chapter or a
  // table of contents with its own frames converted too.
  std::unique_ptr<TID3v2Frame> Carried(const TID3v2Frame& frame, const std::string& id,
                                       uint8_t from, uint8_t to) {
    auto carried = std::make_unique<TID3v2Frame>(id, to);
    // Two separate answers: `done` says that the record was read and handled, `converted` that the
    // frames inside it could be carried. Only a failure of the second refuses the change.
    bool converted = true;
    bool done = false;
    if (id == kChapterFrameID) {
      done = WithFramesConverted<TChapterContent>(
          frame, *carried, from, to, converted, &TID3v2Frame::GetChapter, &TID3v2Frame::SetChapter);
    } else if (id == kTableOfContentsFrameID) {
      done = WithFramesConverted<TTableOfContentsContent>(frame, *carried, from, to, converted,
                                                          &TID3v2Frame::GetTableOfContents,
                                                          &TID3v2Frame::SetTableOfContents);
    }
    if (!converted) return nullptr;
    // Other frames, and a chapter whose record could not be read, get their body copied byte for
    // byte.
    if (!done) SetBody(*carried, BodyOf(frame));
    // The flags are taken over by meaning, not by bits: read-only and grouped is 10 40 in version
    // 2.4 and 20 20 in version 2.3.
    carried->TakeFlagsOf(frame);
    return carried;
  }

  // Reads the record of `frame`, converts the frames inside it and writes
  // it into `carried`; false when `frame` holds no such record.
  template <typename TContent>
  bool WithFramesConverted(const TID3v2Frame& frame, TID3v2Frame& carried, uint8_t from, uint8_t to,
                           bool& converted, bool (TID3v2Frame::*get)(TContent&) const,
                           void (TID3v2Frame::*set)(const TContent&)) {
    TContent content;
    if (!(frame.*get)(content)) return false;
    TFrames inside;
    // Runs the whole conversion on the inner list, so a TDRL inside a chapter is dropped with a
    // notice just like one in the tag.
    converted = Convert(content.subFrames, from, to, inside);
    content.subFrames = std::move(inside);
    if (converted) (carried.*set)(content);
    return true;
  }

  // ---- 2.2 to 2.3: the frame table's later IDs ----

  bool Up2To3(const TFrames& frames, TFrames& out) {
    for (const auto& frame : frames) {
      const std::string& id = frame->FrameIDString();
      const std::optional<TFrameIDs> row = FindFrameID(id, 2);
      const std::string later = row ? FrameIDString(*row, 3) : "";
      // The first test covers IDs the table does not know, the second those whose body would need
      // more than a new ID, the third rows without a usable 2.3 ID. Dropping such a frame silently
      // would lose data, so the change is refused.
      if (!row || Among(kUnconvertibleV2, id) || !IsValidFrameID(later, 3)) {
        return Fail("frame " + id + " of the ID3v2.2 tag has no ID3v2.3 form");
      }
      if (*row == IDv2_PICTURE) {
        out.push_back(PictureUp(*frame));
      } else {
        out.push_back(Carried(*frame, later, 2, 3));
      }
    }
    return true;
  }

  // PIC names its image format in three letters, APIC by a MIME type.
  static std::unique_ptr<TID3v2Frame> PictureUp(const TID3v2Frame& frame) {
    std::string format, description;
    uint8_t type = 0;
    platform::TMemoryStream data;
    frame.GetPicture(format, type, description, data);
    // The picture's own bytes decide first. The three letters count only when the bytes are not
    // recognised, and then whatever is not "PNG" is taken for JPEG.
    std::string mime = PictureMimeType(data.Memory(), data.Bytes().size());
    if (mime.empty()) mime = format == "PNG" ? "image/png" : "image/jpeg";
    auto picture = std::make_unique<TID3v2Frame>(FrameIDString(IDv2_PICTURE, 3), 3);
    picture->SetPicture(mime, type, description, data);
    return picture;
  }

  // ---- 2.3 to 2.4 ----

  bool Up3To4(const TFrames& frames, TFrames& out) {
    std::string year, date, time;
    // A pass of its own, because the parts may stand in any order: a TDAT ahead of TYER must be
    // known when the stamp is made. Of several frames with the same ID the last one counts.
    for (const auto& frame : frames) {
      const std::string& id = frame->FrameIDString();
      if (id == kYearV3) year = frame->GetText();
      if (id == kDateV3) date = frame->GetText();
      if (id == kTimeV3) time = frame->GetText();
    }
    for (const auto& frame : frames) {
      const std::string& id = frame->FrameIDString();
      // Comes before the drop table, so even a frame that would be dropped refuses the change when
      // it is compressed or encrypted.
      if (!Readable(*frame)) return false;
      if (const TDroppedFrame* dropped = Dropped(kDroppedGoingUp, id)) {
        Notice(id + " dropped: " + dropped->why);
      } else if (id == kYearV3) {
        // The stamp takes the place of TYER in the order of frames; TDAT and TIME leave no frame
        // behind.
        out.push_back(RecordingTime(year, date, time));
      } else if (id == kDateV3 || id == kTimeV3) {
        // With a year the text has gone into TDRC, and RecordingTime reports that. Without one
        // there is no stamp to hold it, so the loss is told here.
        if (year.empty()) Notice(id + " dropped: a day or time without a year");
      } else {
        std::string to = id;
        for (const TRenamedFrame& renamed : kRenamed)
          if (id == renamed.v3) to = renamed.v4;
        auto carried = Carried(*frame, to, 3, 4);
        if (!carried) return false;
        out.push_back(std::move(carried));
      }
    }
    return true;
  }

  std::unique_ptr<TID3v2Frame> RecordingTime(const std::string& year, const std::string& date,
                                             const std::string& time) {
    auto frame = std::make_unique<TID3v2Frame>(kRecordingTimeV4, 4);
    const auto stamp = TimestampFromParts(year, date, time);
    // "2021", "0305" and "1430" give "2021-05-03T14:30". If the parts make no stamp, the text of
    // the year is written as it stands.
    frame->SetText(stamp ? stamp->Text() : year);
    // A year alone, "1999", merely changes its frame ID and is not worth a notice.
    if (!date.empty() || !time.empty()) {
      Notice(std::string("TYER") + (date.empty() ? "" : ", TDAT") + (time.empty() ? "" : ", TIME") +
             " became TDRC");
    }
    return frame;
  }

  // ---- 2.4 to 2.3 ----

  bool Down4To3(const TFrames& frames, TFrames& out) {
    bool peopleDone = false;
    for (const auto& frame : frames) {
      const std::string& id = frame->FrameIDString();
      if (!Readable(*frame)) return false;
      if (const TDroppedFrame* dropped = Dropped(kDroppedGoingDown, id)) {
        Notice(id + " dropped: " + dropped->why);
      } else if (id == kRecordingTimeV4) {
        RecordingTimeParts(*frame, out);
      } else if (id == kOriginalYearV4) {
        OriginalYear(*frame, out);
      } else if (Among(kPeopleListsV4, id)) {
        // The first list found stands for all: PeopleList searches the full frame list itself, so
        // later TIPL or TMCL frames are passed over, or their people would appear twice.
        if (!peopleDone) out.push_back(PeopleList(frames));
        peopleDone = true;
      } else {
        auto carried = Down(*frame);
        if (!carried) return false;
        out.push_back(std::move(carried));
      }
    }
    return true;
  }

  // Copies the body where version 2.3 can read it and otherwise decodes the text and sets it in a
  // new 2.3 frame. Returns nullptr after Fail, both its own and that of a frame inside a chapter.
  std::unique_ptr<TID3v2Frame> Down(const TID3v2Frame& frame) {
    const std::string& id = frame.FrameIDString();
    const TBuffer body = BodyOf(frame);
    const bool encoded = IsTextFrame(id) || id == "TXXX" || Among(kEncodedFrames, id);
    // The empty test guards body[0]; a frame without a body has no encoding to change and is
    // copied.
    const bool newEncoding =
        encoded && !body.empty() && (body[0] == kEncodingUtf8 || body[0] == kEncodingUtf16BE);
    auto frame3 = std::make_unique<TID3v2Frame>(id, 3);
    frame3->TakeFlagsOf(frame);
    if (IsTextFrame(id)) {
      const auto values = frame.GetTextList();
      // Copying leaves a text that is already valid untouched. Two values need the new frame even
      // in an old encoding: "A" and "B" become "A/B".
      if (!newEncoding && values.size() <= 1) return Carried(frame, id, 4, 3);
      if (values.size() > 1) Notice(id + ": its values were joined by \"/\"");
      frame3->SetTextList(values);
    } else if (id == "TXXX") {
      std::string description;
      const auto values = frame.GetUserTextList(description);
      if (!newEncoding && values.size() <= 1) return Carried(frame, id, 4, 3);
      frame3->SetUserTextList(description, values);
    } else if (!newEncoding) {
      // Reached by chapters and by frames without text as well, so from here on the body is known
      // to start with encoding 2 or 3.
      return Carried(frame, id, 4, 3);
    } else if (id == "COMM" || id == "USLT") {
      std::string language, description;
      const std::string text = frame.GetCommentsLyrics(language, description);
      // Makes the comment UTF-16 even where 8 bits would do: an "ä" in UTF-8 comes out as FF FE E4
      // 00, while the same letter in a text frame becomes a single E4.
      frame3->SetAlwaysWriteUnicode(true);
      frame3->SetCommentsLyrics(language, description, text);
    } else if (id == "WXXX") {
      std::string description;
      const std::string url = frame.GetUserdefinedURL(description);
      frame3->SetUserdefinedURL(description, url);
    } else if (id == "APIC") {
      std::string mime, description;
      uint8_t type = 0;
      platform::TMemoryStream data;
      frame.GetPicture(mime, type, description, data);
      frame3->SetPicture(mime, type, description, data);
    } else {
      // What is left are the kEncodedFrames without a branch above, such as GEOB or SYLT. Copying
      // one would leave an encoding byte that version 2.3 does not define.
      Fail("frame " + id + " holds text in UTF-8 or UTF-16BE, which ID3v2.3 cannot hold");
      return nullptr;
    }
    frame3->TakeFlagsOf(frame);
    return frame3;
  }

  void RecordingTimeParts(const TID3v2Frame& frame, TFrames& out) {
    const auto values = frame.GetTextList();
    const std::string text = values.empty() ? "" : values.front();
    const auto stamp = ParseTimestamp(text);
    // A text that is no stamp has no year to put into TYER, so the frame is given up with a
    // notice; the change itself goes on.
    if (!stamp) {
      Notice(std::string(kRecordingTimeV4) + " dropped: \"" + text + "\" is no time stamp");
      return;
    }
    const std::pair<const char*, std::string> parts[] = {
        {kYearV3, stamp->YearText()}, {kDateV3, stamp->DateText()}, {kTimeV3, stamp->TimeText()}};
    std::string made;
    for (const auto& [id, value] : parts) {
      // Parts the stamp lacks make no frame: "1999" gives TYER alone.
      if (value.empty()) continue;
      auto part = std::make_unique<TID3v2Frame>(id, 3);
      part->SetText(value);
      out.push_back(std::move(part));
      made += (made.empty() ? "" : ", ") + std::string(id);
    }
    if (!stamp->DateText().empty()) Notice("TDRC became " + made);
    // A negative Second stands for a stamp without seconds; 0 is a real value and is reported as
    // lost.
    if (stamp->Second >= 0) Notice("TDRC: the seconds were dropped, TIME holds hours and minutes");
  }

  void OriginalYear(const TID3v2Frame& frame, TFrames& out) {
    const auto stamp = ParseTimestamp(frame.GetText());
    if (!stamp) {
      Notice(std::string(kOriginalYearV4) + " dropped: \"" + frame.GetText() +
             "\" is no time stamp");
      return;
    }
    auto year = std::make_unique<TID3v2Frame>(kOriginalYearV3, 3);
    year->SetText(stamp->YearText());
    // Month is 0 when the stamp is a year alone, and then nothing was lost: "1980-01" gives a
    // notice, "1980" none.
    if (stamp->Month != 0) Notice("TDOR became TORY, which holds the year alone");
    out.push_back(std::move(year));
  }

  // TIPL and TMCL list pairs of (role, person); IPLS lists them likewise.
  std::unique_ptr<TID3v2Frame> PeopleList(const TFrames& frames) {
    std::vector<std::string> pairs;
    int lists = 0;
    for (const auto& frame : frames) {
      if (!Among(kPeopleListsV4, frame->FrameIDString())) continue;
      const auto values = frame->GetTextList();
      pairs.insert(pairs.end(), values.begin(), values.end());
      ++lists;
    }
    // The pairs are set in a version 2.4 frame first because its values stay apart by a NUL; a 2.3
    // text frame would join them with "/". The finished body is then put under IPLS.
    TID3v2Frame separated(kPeopleListsV4[0], 4);
    separated.SetTextList(pairs);
    auto list = std::make_unique<TID3v2Frame>(kPeopleListV3, 3);
    SetBody(*list, BodyOf(separated));
    if (lists > 1) Notice("TIPL and TMCL became one IPLS");
    return list;
  }

  TVersionChange& FResult;
};

}  // namespace

// A target other than 3 or 4 is refused before the versions are compared, so asking for 2 fails
// even on a 2.2 tag.
TVersionChange ChangeTagVersion(TID3v2Tag& tag, uint8_t major) {
  TVersionChange result;
  const uint8_t from = tag.Version().Major;
  if (major != 3 && major != 4) {
    result.done = false;
    result.why = "tags are rewritten in ID3v2.3 or ID3v2.4 only";
    return result;
  }
  // Nothing to do: the result keeps its default of done, without notices.
  if (from == major) return result;
  TFrames converted;
  TConverter converter(result);
  if (!converter.Convert(tag.Frames, from, major, converted)) {
    // The notices tell of frames dropped from the abandoned list. The tag still has them, so only
    // `why` is kept.
    result.notices.clear();
    return result;
  }
  // The one place where the tag is changed. Version and frames are replaced together, so it never
  // holds frames of one version under the number of the other.
  tag.ReplaceFrames({major, 0}, std::move(converted));
  return result;
}

}  // namespace rillwerk
