// Carrying the tags of one MP3 file over to another file that holds the same
// sound in a new encoding (a converted copy).
#pragma once

#include <string>

#include "id3/id3v2_frame.h"
#include "id3/id3v2_tag.h"
#include "id3/mp3_error.h"

namespace rillwerk {

// True when the frame locates something in the audio by byte position or by
// MPEG frame count, which a new encoding no longer matches: MLLT, SEEK,
// ASPI, AENC, TSIZ (and their version 2 forms), RBUF with an offset to the
// next tag, and ETCO, SYTC, SYLT, POSS counting in MPEG frames. Those that
// count in milliseconds stay; one whose unit cannot be read (compressed,
// encrypted, cut short) is taken to count in frames.
bool PointsIntoAudio(const TID3v2Frame& frame);

// Removes the frames of PointsIntoAudio from the tag; the byte offsets of
// CHAP frames are set to "not given", their times stay.
void DropAudioPositions(TID3v2Tag& tag);

// Puts the tags of `source` on `target` in place of whatever tags `target`
// has: the ID3v2 tag frame for frame in its own version and with its flags,
// less DropAudioPositions, and the 128 bytes of an ID3v1 tag as they are. A
// tag the source lacks is removed from the target. Bytes of `target`
// between its tags stay as they are. MP3ERR_None on success; nothing is
// written when the source's tags cannot be read. Meant for a file just made:
// the ID3v1 tag is put in place first, so after a later failure the caller
// discards `target`.
TMP3Error TransferTags(const std::string& source, const std::string& target);

}  // namespace rillwerk
