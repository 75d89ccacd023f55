/// @file
/// Carrying the tags of one MP3 file over to another file that holds the same
/// sound in a new encoding (a converted copy).
#pragma once

#include <string>
#include <vector>

#include "id3/id3v2_frame.h"
#include "id3/id3v2_tag.h"
#include "id3/mp3_error.h"

namespace rillwerk {

/// True when the frame locates something in the audio by byte position, by
/// MPEG frame count or by sample, which a new encoding no longer matches:
/// MLLT, SEEK, ASPI, AENC, TSIZ (and their version 2 forms), RBUF with an
/// offset to the next tag, ETCO, SYTC, SYLT, POSS counting in MPEG frames,
/// and the iTunes gapless note (a comment or user text described "iTunSMPB":
/// the old encoder's delay and padding, and its sample count). Those that
/// count in milliseconds stay; one whose unit cannot be read (compressed,
/// encrypted, cut short) is taken to count in frames.
bool PointsIntoAudio(const TID3v2Frame& frame);

/// Removes the frames of PointsIntoAudio from the tag; the byte offsets of
/// CHAP frames are set to "not given", their times stay.
void DropAudioPositions(TID3v2Tag& tag);

/// What TransferTags did.
struct TTransferResult {
  /// Writing the target: MP3ERR_None, or why it failed (the target is then
  /// damaged and to be discarded).
  TMP3Error written = MP3ERR_None;
  /// What of the source's tags could not be read and is missing on the
  /// target: the ID of a frame that runs past the end of its tag (the frames
  /// before it are carried), "ID3v2" for a tag of which nothing could be
  /// read (an unknown version, a compressed version 2 tag, a size beyond
  /// the file) or only the frames before bytes that are neither frames nor
  /// padding (those frames are carried, and `messages` says where), "ID3v1".
  std::vector<std::string> notCarried;
  /// What the library reported on the way; nothing is shown to anyone.
  std::vector<std::string> messages;
};

/// A private frame (PRIV) the copy gets besides its source's tags: the note
/// of a program on what the copy was made from. It takes the place of the
/// source's frames of the same owner (a source that is itself such a copy).
struct TCopyMark {
  std::string owner;  ///< the PRIV frame's owner identifier
  TBuffer data;       ///< its data
};

/// Puts the tags of `source` on `target` in place of whatever tags `target`
/// has: the ID3v2 tag frame for frame in its own version and with its flags,
/// less DropAudioPositions, as far as it can be read, and the 128 bytes of an
/// ID3v1 tag as they are. A tag the source lacks is removed from the target;
/// with a `mark`, the ID3v2 tag is there all the same (version 2.3, without
/// padding, when the source has none) and ends in the mark's frame. Bytes of
/// `target` between its tags stay as they are. The target is changed in
/// place, its audio moved within it, without a second copy: meant for a file
/// just made that nobody else sees yet.
TTransferResult TransferTags(const std::string& source, const std::string& target,
                             const TCopyMark* mark = nullptr);

/// The ID3v2 tag of `source` as TransferTags carries it to a copy, read into
/// `tag`: the frames that can be read (a second tag's added), less
/// DropAudioPositions, in the source tag's version; `written` stays
/// MP3ERR_None, notCarried and messages tell what could not be read. For a
/// caller that puts those frames on a file of its own.
TTransferResult ReadCarriedID3v2Tag(const std::string& source, TID3v2Tag& tag);

/// What TransferTags finds of `source` on its way, written nothing: its
/// notCarried and messages for a target it writes whole. For a copy made
/// earlier from the same source.
TTransferResult CheckTransfer(const std::string& source);

}  // namespace rillwerk
