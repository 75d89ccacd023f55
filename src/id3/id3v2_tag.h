/// @file
/// The ID3v2 tag at the start of an MP3 file: header fields, the frames, and
/// reading, writing (in place or by rewriting the file) and removing it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "id3/code_page.h"
#include "id3/id3v1_tag.h"
#include "id3/id3v2_frame.h"
#include "id3/id3v2_frame_ids.h"
#include "id3/mp3_error.h"
#include "platform/stream.h"

namespace rillwerk {

class TReplacementFile;

/// The version of an ID3v2 tag: 2.3.0 is Major 3, Minor 0.
struct TID3Version {
  uint8_t Major;  ///< 2, 3 or 4
  uint8_t Minor;  ///< the revision, 0 in practice
};

/// The ID3v2 tag at the start of an MP3 file (versions 2.2, 2.3, 2.4): its
/// header fields and its frames, read and written as a whole. Every frame
/// of the file is in Frames, those this library cannot interpret kept byte
/// for byte; the accessors by meaning find and change the frame of a kind
/// (the first that matches). A tag not read, or read from a file without
/// one (ID3ERR_NoTag), is empty in version 2.3 and can be filled and
/// written. Movable, not copyable.
class TID3v2Tag {
 public:
  TID3v2Tag();
  ~TID3v2Tag();
  TID3v2Tag(const TID3v2Tag&) = delete;
  TID3v2Tag& operator=(const TID3v2Tag&) = delete;
  /// Moving takes the frames along; the moved-from tag is to be cleared or
  /// assigned before further use.
  TID3v2Tag(TID3v2Tag&&) noexcept;
  TID3v2Tag& operator=(TID3v2Tag&&) noexcept;

  /// The frames in file order; removing an entry destroys the frame.
  std::vector<std::unique_ptr<TID3v2Frame>> Frames;

  /// Empties the tag: no frames, version 2.3, the header fields and
  /// padding settings as a new tag has them; the character settings stay.
  void Clear();

  /// Puts `frames`, all of them frames of `version`, in place of the tag's
  /// frames, and the tag takes that version: for a caller that converts the
  /// tag to another version or carries the frames of another file's tag.
  void ReplaceFrames(TID3Version version, std::vector<std::unique_ptr<TID3v2Frame>> frames);

  /// Replaces the contents with the tag at the start of `stream`. A tag
  /// (without tag-level unsynchronisation) that claims more bytes than the
  /// stream holds raises platform::EStreamError, before anything of that size is held.
  TMP3Error ReadFromStream(platform::TStream& stream);
  /// The header alone, for a reader that only needs to know where the audio
  /// begins: Exists, Size, version and flags as ReadFromStream leaves them,
  /// no frames, and the same read error for a tag claiming more than the
  /// stream holds. The result is ReadFromStream's wherever the frames play no
  /// part; where they would, it is MP3ERR_None.
  TMP3Error ReadHeaderFromStream(platform::TStream& stream);
  /// Writes the tag to the start of `stream`, keeping the audio behind the
  /// old tag. When the stream has been changed and the audio could not be
  /// put back, the copy of the audio stays in the temporary folder (its name
  /// is reported) and a failure code is returned.
  TMP3Error WriteToStream(platform::TStream& stream);
  /// Removes the tag at the start of `stream`; the object is not changed.
  TMP3Error RemoveFromStream(platform::TStream& stream);
  /// Writing and removing without a temporary file and without a second
  /// copy of the audio: what follows the old tag is moved within the stream
  /// itself. A failure midway leaves the stream damaged, so these are meant
  /// for a file that nobody else sees yet (an encoder's fresh output), which
  /// the caller discards then. Failures are reported (ReportTagError) with
  /// what the system said.
  TMP3Error WriteMovingAudio(platform::TStream& stream);
  /// Removing so; see WriteMovingAudio.
  TMP3Error RemoveMovingAudio(platform::TStream& stream);
  /// Reads the tag at the start of the file: MP3ERR_None, ID3ERR_NoTag for a
  /// file without one (no failure: the tag is empty), MP3ERR_NoFile,
  /// MP3ERR_FOpenR when it cannot be opened, MP3ERR_SRead for a tag the
  /// file ends in (what it held is read, ReadInPart tells), and the codes
  /// of ReadFromStream.
  TMP3Error ReadFromFile(const std::string& filename);
  /// Writing and removing on a file: a tag that fits the old one's room is
  /// written in place; otherwise the file's new version is built beside it
  /// and put in its place only when complete (see TReplacementFile), so the
  /// file is the old one or the new one whenever the program stops.
  TMP3Error WriteToFile(const std::string& filename);
  /// Writes this tag and `id3v1` as one new version of the file, put in its
  /// place when complete: both tags change, or neither does.
  TMP3Error WriteToFileWithID3v1(const std::string& filename, const TID3v1Tag& id3v1);
  /// Removes the tag from the file as WriteToFile writes one; ID3ERR_NoTag
  /// when the file has none, MP3ERR_NoFile, MP3ERR_FOpenRW when it may not
  /// be written. The object is not changed.
  TMP3Error RemoveFromFile(const std::string& filename);

  /// Padding that brings `total` bytes up to the next cluster boundary of the
  /// file system holding `filename` (2048-byte clusters when unknown, when
  /// `clustered` is off or `filename` is empty): between 1 and the cluster size.
  static uint32_t ClusteredPaddingSize(const std::string& filename, bool clustered, uint64_t total);

  /// The whole tag in bytes (header, frames, padding, footer) as read or
  /// last written: where the audio starts.
  uint32_t Size() const { return fTagSize; }
  /// @name Presence
  ///@{
  /// Whether the last read found a tag (or the last write made one).
  bool Exists() const { return fExists; }
  bool TagExists() const { return fExists; }
  ///@}
  /// @name Padding
  ///@{
  /// The padding behind the frames, in bytes, as read or last written.
  uint32_t Padding() const { return fPaddingSize; }
  uint32_t PaddingSize() const { return fPaddingSize; }
  ///@}
  /// The bytes of the frames as last written (0 after a read).
  uint32_t DataSize() const { return fDataSize; }
  /// The version the tag has and is written in.
  TID3Version Version() const { return fVersion; }
  /// @name Header flags
  ///@{
  /// Unsynchronisation of the whole tag (versions 2.2 and 2.3; SetFlgUnsynch
  /// writes it so), compression (version 2.2, then not read), an extended
  /// header (skipped), the experimental flag, a footer (version 2.4), and
  /// flag bits the version does not define.
  bool FlgUnsynch() const { return fFlgUnsynch; }
  void SetFlgUnsynch(bool value) { fFlgUnsynch = value; }
  bool FlgCompression() const { return fFlgCompression; }
  bool FlgExtended() const { return fFlgExtended; }
  bool FlgExperimental() const { return fFlgExperimental; }
  bool FlgFooterPresent() const { return fFlgFooterPresent; }
  bool FlgUnknown() const { return fFlgUnknown; }
  ///@}
  /// @name Padding of a write
  ///@{
  /// With UsePadding (the default for a new tag; a tag read keeps padding
  /// when it had some), a tag that fits the old one's room is written in
  /// place and the rest stays padding; a new room is padded up to a cluster
  /// boundary of the file system with UseClusteredPadding (the default),
  /// else to one of 2048 bytes. Without it the tag has no padding and the
  /// file is always rewritten.
  bool UsePadding() const { return fUsePadding; }
  void SetUsePadding(bool value) { fUsePadding = value; }
  bool UseClusteredPadding() const { return fUseClusteredPadding; }
  void SetUseClusteredPadding(bool value) { fUseClusteredPadding = value; }
  ///@}
  /// @name Character settings
  ///@{
  /// Handed to every frame of the tag. AlwaysWriteUnicode writes every text as UTF-16; else only a
  /// text that needs it, the rest in 8 bits (the system's ANSI code page). With
  /// AutoCorrectCodepage, 8-bit texts are read in CharCode() where that
  /// converts them, for taggers that wrote their local code page.
  bool AlwaysWriteUnicode() const { return fAlwaysWriteUnicode; }
  void SetAlwaysWriteUnicode(bool value) { fAlwaysWriteUnicode = value; }
  const TCodePage& CharCode() const { return fCharCode; }
  void SetCharCode(const TCodePage& value);
  bool AutoCorrectCodepage() const { return fAutoCorrectCodepage; }
  void SetAutoCorrectCodepage(bool value);
  ///@}
  /// The file of the last ReadFromFile, WriteToFile or RemoveFromFile.
  const std::string& Filename() const { return fFilename; }
  /// After a read that ended in MP3ERR_SRead: the ID of the frame that runs
  /// past the end of the tag; it is the last of Frames, with the bytes the
  /// tag holds of it. Else "".
  const std::string& UnreadFrameID() const { return fUnreadFrameID; }
  /// After a read: whether bytes of the tag that may hold frames were left
  /// unread (a frame cut short by the end of the tag, bytes behind the
  /// frames that are neither frames nor padding, an extended header larger
  /// than one can be over bytes that are not zero, a compressed version 2
  /// tag, a read that failed), and why, in words ("" when read whole). A
  /// frame kept as it is because its body cannot be interpreted counts as
  /// read. Writing such a tag back would drop what was not read.
  bool ReadInPart() const { return !fWhyReadInPart.empty(); }
  /// Why the tag was read in part, in words; "" when it was read whole.
  const std::string& WhyReadInPart() const { return fWhyReadInPart; }

  /// @name Accessors by meaning
  ///@{
  /// Texts are UTF-8; URLs, MIME types, e-mails, owner IDs and languages are
  /// byte strings. A getter gives the value of the first frame that matches,
  /// "" (or 0) when none does. A setter changes the first frame that
  /// matches, adds a frame in the tag's version when none does, and removes
  /// the frame for an empty value. A description or e-mail of "*" matches
  /// any; a language of "*" or "" matches any, and one that is not three
  /// letters is written as "eng". User texts match their description
  /// without regard to case.

  std::string GetText(TFrameIDs frameID) const;
  void SetText(TFrameIDs frameID, const std::string& value);
  std::string GetURL(TFrameIDs frameID) const;
  void SetURL(TFrameIDs frameID, const std::string& value);
  std::string GetUserText(const std::string& description) const;
  void SetUserText(const std::string& description, const std::string& value);
  std::string GetExtendedComment(const std::string& language, const std::string& description) const;
  void SetExtendedComment(const std::string& language, const std::string& description,
                          const std::string& value);
  std::string GetLyrics(const std::string& language, const std::string& description) const;
  void SetLyrics(const std::string& language, const std::string& description,
                 const std::string& value);
  /// Appends the picture bytes to `stream`; returns the MIME type.
  std::string GetPicture(platform::TStream& stream, const std::string& description) const;
  /// `stream` null: delete the picture found; see the accessor file for "*".
  void SetPicture(const std::string& mimeTyp, uint8_t picType, const std::string& description,
                  platform::TStream* stream);
  std::string GetUserDefinedURL(const std::string& description) const;
  void SetUserDefinedURL(const std::string& description, const std::string& value);
  uint8_t GetRating(const std::string& aEMail) const;
  uint32_t GetPersonalPlayCounter(const std::string& aEMail) const;
  /// -1 leaves a value unchanged; other negative values are stored as 0.
  void SetRatingAndCounter(const std::string& aEMail, int64_t aRating, int64_t aCounter);
  bool GetPrivateFrame(const std::string& aOwnerID, platform::TStream& content) const;
  /// `content` null or empty deletes the frame.
  void SetPrivateFrame(const std::string& aOwnerID, platform::TStream* content);
  ///@}

  /// @name Common frames by name
  ///@{
  /// GetText and SetText of the frame's kind; Comment, Lyrics, URL, Rating
  /// and PlayCounter are those of any language, of the empty description,
  /// and of any e-mail.
  std::string Title() const { return GetText(IDv2_TITEL); }
  void SetTitle(const std::string& v) { SetText(IDv2_TITEL, v); }
  std::string Artist() const { return GetText(IDv2_ARTIST); }
  void SetArtist(const std::string& v) { SetText(IDv2_ARTIST, v); }
  std::string Album() const { return GetText(IDv2_ALBUM); }
  void SetAlbum(const std::string& v) { SetText(IDv2_ALBUM, v); }
  std::string Genre() const;
  void SetGenre(const std::string& value);
  std::string Track() const { return GetText(IDv2_TRACK); }
  void SetTrack(const std::string& v) { SetText(IDv2_TRACK, v); }
  /// A year or an ISO 8601 time stamp (yyyy-MM-ddTHH:mm:ss as far as known);
  /// in versions 2.2 and 2.3 the year frame with the date and time frames.
  std::string Year() const;
  /// Stores a year or time stamp of ParseTimestamp in the frames of the
  /// version (version 2.3: TYER, TDAT, TIME as far as they go); any other
  /// text removes them.
  void SetYear(const std::string& value);
  std::string Composer() const { return GetText(IDv2_COMPOSER); }
  void SetComposer(const std::string& v) { SetText(IDv2_COMPOSER, v); }
  std::string OriginalArtist() const { return GetText(IDv2_ORIGINALARTIST); }
  void SetOriginalArtist(const std::string& v) { SetText(IDv2_ORIGINALARTIST, v); }
  std::string Copyright() const { return GetText(IDv2_COPYRIGHT); }
  void SetCopyright(const std::string& v) { SetText(IDv2_COPYRIGHT, v); }
  std::string EncodedBy() const { return GetText(IDv2_ENCODEDBY); }
  void SetEncodedBy(const std::string& v) { SetText(IDv2_ENCODEDBY, v); }
  std::string Languages() const { return GetText(IDv2_LANGUAGES); }
  void SetLanguages(const std::string& v) { SetText(IDv2_LANGUAGES, v); }
  std::string SoftwareSettings() const { return GetText(IDv2_SOFTWARESETTINGS); }
  void SetSoftwareSettings(const std::string& v) { SetText(IDv2_SOFTWARESETTINGS, v); }
  std::string Mediatype() const { return GetText(IDv2_MEDIATYPE); }
  void SetMediatype(const std::string& v) { SetText(IDv2_MEDIATYPE, v); }
  std::string Id3Length() const { return GetText(IDv2_LENGTH); }
  void SetId3Length(const std::string& v) { SetText(IDv2_LENGTH, v); }
  std::string Publisher() const { return GetText(IDv2_PUBLISHER); }
  void SetPublisher(const std::string& v) { SetText(IDv2_PUBLISHER, v); }
  std::string OriginalFilename() const { return GetText(IDv2_ORIGINALFILENAME); }
  void SetOriginalFilename(const std::string& v) { SetText(IDv2_ORIGINALFILENAME, v); }
  std::string OriginalLyricist() const { return GetText(IDv2_ORIGINALLYRICIST); }
  void SetOriginalLyricist(const std::string& v) { SetText(IDv2_ORIGINALLYRICIST, v); }
  std::string OriginalReleaseYear() const { return GetText(IDv2_ORIGINALRELEASEYEAR); }
  void SetOriginalReleaseYear(const std::string& v) { SetText(IDv2_ORIGINALRELEASEYEAR, v); }
  std::string OriginalAlbumTitel() const { return GetText(IDv2_ORIGINALALBUMTITEL); }
  void SetOriginalAlbumTitel(const std::string& v) { SetText(IDv2_ORIGINALALBUMTITEL, v); }

  std::string Comment() const { return GetExtendedComment("*", ""); }
  void SetComment(const std::string& v) { SetExtendedComment("*", "", v); }
  std::string Lyrics() const { return GetLyrics("*", ""); }
  void SetLyrics(const std::string& v) { SetLyrics("*", "", v); }
  std::string URL() const { return GetUserDefinedURL(""); }
  void SetURL(const std::string& v) { SetUserDefinedURL("", v); }
  uint8_t Rating() const { return GetRating("*"); }
  void SetRating(uint8_t v) { SetRatingAndCounter("*", v, -1); }
  uint32_t PlayCounter() const { return GetPersonalPlayCounter("*"); }
  void SetPlayCounter(uint32_t v) { SetRatingAndCounter("*", -1, v); }
  ///@}

  /// @name Frame lists
  ///@{
  /// The frames of a kind in file order, returned or appended to `aList`;
  /// they stay owned by the tag.
  std::vector<TID3v2Frame*> GetAllFrames() const;
  void GetAllFrames(std::vector<TID3v2Frame*>& aList) const;
  std::vector<TID3v2Frame*> GetAllTextFrames() const;
  void GetAllTextFrames(std::vector<TID3v2Frame*>& aList) const;
  std::vector<TID3v2Frame*> GetAllUserTextFrames() const;
  void GetAllUserTextFrames(std::vector<TID3v2Frame*>& aList) const;
  std::vector<TID3v2Frame*> GetAllCommentFrames() const;
  void GetAllCommentFrames(std::vector<TID3v2Frame*>& aList) const;
  std::vector<TID3v2Frame*> GetAllLyricFrames() const;
  void GetAllLyricFrames(std::vector<TID3v2Frame*>& aList) const;
  std::vector<TID3v2Frame*> GetAllUserDefinedURLFrames() const;
  void GetAllUserDefinedURLFrames(std::vector<TID3v2Frame*>& aList) const;
  std::vector<TID3v2Frame*> GetAllPictureFrames() const;
  void GetAllPictureFrames(std::vector<TID3v2Frame*>& aList) const;
  std::vector<TID3v2Frame*> GetAllPopularimeterFrames() const;
  void GetAllPopularimeterFrames(std::vector<TID3v2Frame*>& aList) const;
  std::vector<TID3v2Frame*> GetAllURLFrames() const;
  void GetAllURLFrames(std::vector<TID3v2Frame*>& aList) const;
  std::vector<TID3v2Frame*> GetAllPrivateFrames() const;
  void GetAllPrivateFrames(std::vector<TID3v2Frame*>& aList) const;
  ///@}

  /// @name Room for a new frame
  ///@{
  /// True when no frame of that kind matches yet (the accessors' wildcards).
  bool ValidNewCommentFrame(const std::string& language, const std::string& description) const;
  bool ValidNewLyricFrame(const std::string& language, const std::string& description) const;
  bool ValidNewPictureFrame(const std::string& description) const;
  bool ValidNewUserDefUrlFrame(const std::string& description) const;
  bool ValidNewPopularimeterFrame(const std::string& eMail) const;
  ///@}

  /// @name Kinds to add
  ///@{
  /// Text (2..46) and URL (48..55) kinds the version has and the tag lacks.
  std::vector<TFrameIDs> GetAllowedTextFrames() const;
  std::vector<TFrameIDs> GetAllowedURLFrames() const;
  ///@}

  /// Appends a frame of that kind in the tag's version; it keeps the frame's
  /// own character defaults.
  TID3v2Frame* AddFrame(TFrameIDs aID);
  /// Removes and destroys the frame; a frame not in the list is ignored.
  void DeleteFrame(TID3v2Frame* aFrame);

 private:
  TMP3Error ReadHeader(platform::TStream& stream);
  TMP3Error SkipExtendedHeader(platform::TStream& stream);
  /// Where the frames of the tag end in the stream: before a footer.
  int64_t FramesEnd() const;
  /// How many bytes of the body follow `position`; raises the read error
  /// when the stream holds fewer and the body would be read straight from it.
  int64_t BodySizeBehind(const platform::TStream& stream, int64_t position) const;
  bool TagLevelUnsynch() const { return fFlgUnsynch && fVersion.Major <= 3; }
  TMP3Error ReadFrames(platform::TStream& body);
  void NoteBytesBehindFrames(uint32_t count);
  void NoteReadInPart(const std::string& why);
  /// Writing: plan (assemble, probe, decide), fix the sizes, then either put
  /// the tag in place, or rewrite: a stream through a parked copy of its
  /// audio, a file through a new version built beside it.
  struct TWritePlan;
  TMP3Error WriteTag(platform::TStream& stream);
  TMP3Error PlanWrite(platform::TStream& stream, TWritePlan& plan);
  TMP3Error SetSizes(TWritePlan& plan, int64_t audioSize, int64_t reserve);
  void PutTag(platform::TStream& target, TWritePlan& plan);
  TMP3Error WriteInPlace(platform::TStream& stream, TWritePlan& plan);
  TMP3Error RewriteStream(platform::TStream& stream, TWritePlan& plan);
  TMP3Error WriteFile(const std::string& filename, const TID3v1Tag* id3v1);
  TMP3Error WriteFileTag(platform::TFileStream& file, const TID3v1Tag* id3v1);
  TMP3Error RemoveTag(platform::TStream& stream);
  TMP3Error RemoveFileTag(platform::TFileStream& file);
  TMP3Error CreateReplacement(std::optional<TReplacementFile>& next, const char* notDone);
  struct TByteRange {
    int64_t start = 0;
    int64_t end = 0;
  };
  static TMP3Error FinishReplacement(platform::TFileStream& file, TReplacementFile& next,
                                     TByteRange audio, const TID3v1Tag* id3v1, const char* notDone);
  static TMP3Error NotDone(const std::string& why, const char* notDone, TMP3Error code);
  static TMP3Error RefuseTagPastEnd(const char* notDone);
  void AssembleTag(platform::TStream& target);

  /// Finders: index into Frames of the first match, or -1.
  std::string IDOf(TFrameIDs frameID) const;
  int FindFrame(TFrameIDs frameID) const;
  int FindUserText(const std::string& description) const;
  int FindCommentLyrics(TFrameIDs kind, const std::string& language,
                        const std::string& description) const;
  int FindPicture(const std::string& description) const;
  int FindUserDefinedURL(const std::string& description) const;
  int FindPopularimeter(const std::string& eMail) const;
  int FindPrivate(const std::string& ownerID) const;
  std::string GetCommentLyrics(TFrameIDs kind, const std::string& language,
                               const std::string& description) const;
  void SetCommentLyrics(TFrameIDs kind, const std::string& language, const std::string& description,
                        const std::string& value);
  /// A new frame of that kind with the tag's version and character settings.
  TID3v2Frame* NewFrame(TFrameIDs frameID);
  void DeleteAt(int index);
  template <typename Pred>
  std::vector<TID3v2Frame*> Select(Pred pred) const;
  std::vector<TFrameIDs> AllowedFrames(TFrameIDs first, TFrameIDs last) const;

  bool fExists = false;
  TID3Version fVersion{3, 0};
  bool fFlgUnsynch = false;
  bool fFlgCompression = false;
  bool fFlgExtended = false;
  bool fFlgExperimental = false;
  bool fFlgFooterPresent = false;
  bool fFlgUnknown = false;
  uint32_t fPaddingSize = 0;
  uint32_t fTagSize = 0;
  uint32_t fDataSize = 0;
  bool fUsePadding = false;
  bool fUseClusteredPadding = true;
  std::string fFilename;
  std::string fUnreadFrameID;
  std::string fWhyReadInPart;
  bool fAlwaysWriteUnicode = false;
  bool fAutoCorrectCodepage = false;
  TCodePage fCharCode = kDefaultCodePage;
};

}  // namespace rillwerk
