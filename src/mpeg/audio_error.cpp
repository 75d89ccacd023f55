/*
 * Translates error codes by table lookup: TAudioError to its name, and the tag reader's TMP3Error
 * to TAudioError. Both tables are indexed directly by the enum's numeric value, so their order
 * must follow the enum declarations. Each lookup checks the range first and has a fixed answer for
 * values outside it.
 */
#include "mpeg/audio_error.h"

#include <iterator>

namespace rillwerk {

namespace {

// Position is the only link between a name and its value, so a new enumerator needs its name at
// the same place here.
const char* const kAudioErrorNames[] = {
    "FileErr_None",
    "FileErr_NoFile",
    "FileErr_FileCreate",
    "FileErr_FileOpenR",
    "FileErr_FileOpenRW",
    "FileErr_ReadOnly",
    "MP3ERR_StreamRead",
    "MP3ERR_StreamWrite",
    "Mp3ERR_Cache",
    "Mp3ERR_NoTag",
    "MP3ERR_Invalid_Header",
    "Mp3ERR_Compression",
    "Mp3ERR_Unclassified",
    "MP3ERR_NoMpegFrame",
    "OVErr_InvalidFirstPageHeader",
    "OVErr_InvalidFirstPage",
    "OVErr_InvalidSecondPageHeader",
    "OVErr_InvalidSecondPage",
    "OVErr_CommentTooLarge",
    "OVErr_BackupFailed",
    "OVErr_DeleteBackupFailed",
    "OVErr_RemovingNotSupported",
    "FlacErr_InvalidFlacFile",
    "FlacErr_MetaDataTooLarge",
    "FlacErr_BackupFailed",
    "FlacErr_DeleteBackupFailed",
    "FlacErr_RemovingNotSupported",
    "ApeErr_InvalidApeFile",
    "ApeErr_InvalidTag",
    "ApeErr_NoTag",
    "WmaErr_WritingNotSupported",
    "WavErr_WritingNotSupported",
    "M4AErr_64BitNotSupported",
    "M4aErr_Invalid_TopLevelAtom",
    "M4aErr_Invalid_UDTA",
    "M4aErr_Invalid_METAVersion",
    "M4aErr_Invalid_MDHD",
    "M4aErr_Invalid_STSD",
    "M4aErr_Invalid_STCO",
    "M4aErr_Invalid_STBL",
    "M4aErr_Invalid_TRAK",
    "M4aErr_Invalid_MDIA",
    "M4aErr_Invalid_MINF",
    "M4aErr_Invalid_MOOV",
    "M4aErr_Invalid_DuplicateUDTA",
    "M4aErr_Invalid_DuplicateTRAK",
    "M4aErr_RemovingNotSupported",
    "FileErr_NotSupportedFileType",
};
// Catches a missing or surplus name at compile time, but not two names that have changed places.
static_assert(std::size(kAudioErrorNames) == kAudioErrorCount, "one name per value");

// Indexed by TMP3Error. Both open errors of a writer land on the one
// read-write code, the interface has no separate write-only value.
const TAudioError kFromMP3Error[] = {
    FileErr_None,           // MP3ERR_None
    FileErr_NoFile,         // MP3ERR_NoFile
    FileErr_FileCreate,     // MP3ERR_FOpenCrt
    FileErr_FileOpenR,      // MP3ERR_FOpenR
    FileErr_FileOpenRW,     // MP3ERR_FOpenRW
    FileErr_FileOpenRW,     // MP3ERR_FOpenW
    MP3ERR_StreamRead,      // MP3ERR_SRead
    MP3ERR_StreamWrite,     // MP3ERR_SWrite
    Mp3ERR_Cache,           // ID3ERR_Cache
    Mp3ERR_NoTag,           // ID3ERR_NoTag
    MP3ERR_Invalid_Header,  // ID3ERR_Invalid_Header
    Mp3ERR_Compression,     // ID3ERR_Compression
    Mp3ERR_Unclassified,    // ID3ERR_Unclassified
    MP3ERR_NoMpegFrame,     // MPEGERR_NoFrame
};
// Relies on MPEGERR_NoFrame being the last TMP3Error. Its value is 13, which makes 14 entries; a
// code added behind it would not trip this check.
static_assert(std::size(kFromMP3Error) == MPEGERR_NoFrame + 1, "one entry per TMP3Error");

}  // namespace

const char* AudioErrorName(TAudioError error) {
  const int i = static_cast<int>(error);
  // The range is checked on the int, before the array is touched. An unknown value gives an empty
  // string and not a null pointer, so callers can print the result directly.
  return i >= 0 && i < kAudioErrorCount ? kAudioErrorNames[i] : "";
}

TAudioError MP3ErrorToAudioError(TMP3Error error) {
  const int i = static_cast<int>(error);
  // Value 14 is one past the last entry and so becomes Mp3ERR_Unclassified, as does any negative
  // value.
  return i >= 0 && i < static_cast<int>(std::size(kFromMP3Error)) ? kFromMP3Error[i]
                                                                  : Mp3ERR_Unclassified;
}

}  // namespace rillwerk
