/// @file
/// Result of the audio-file interface (TBaseAudioFile and its descendants).
#pragma once

#include "id3/mp3_error.h"

namespace rillwerk {

/// The interface is shared with audio formats this library does not read;
/// their values keep their places so that codes stay comparable.
/// The result of TBaseAudioFile's (and TMP3File's) reading, writing and removing.
/// The values from OVErr_InvalidFirstPageHeader on belong to other formats.
enum TAudioError {
  FileErr_None,  ///< Done; for a read: the file was read and has an ID3v2 tag (Valid tells whether
                 ///< it holds audio).
  FileErr_NoFile,      ///< The file does not exist.
  FileErr_FileCreate,  ///< A file could not be created.
  FileErr_FileOpenR,   ///< The file could not be opened or read.
  FileErr_FileOpenRW,  ///< The file could not be opened for writing; it is unchanged.
  FileErr_ReadOnly,    ///< The file may not be written.
  MP3ERR_StreamRead,   ///< The ID3v2 tag runs past the end of the file; the rest was read.
  MP3ERR_StreamWrite,  ///< Writing failed midway.
  Mp3ERR_Cache,        ///< The audio could not be parked while the file was rewritten.
  Mp3ERR_NoTag,        ///< The file was read and has no ID3v2 tag: no failure (fields fall back to
                       ///< ID3v1).
  MP3ERR_Invalid_Header,  ///< The ID3v2 header is not one this library reads.
  Mp3ERR_Compression,     ///< The ID3v2 tag is compressed as a whole.
  Mp3ERR_Unclassified,    ///< An unexpected failure; its message was reported.
  MP3ERR_NoMpegFrame,     ///< No MPEG audio frame was found.
  OVErr_InvalidFirstPageHeader,
  OVErr_InvalidFirstPage,
  OVErr_InvalidSecondPageHeader,
  OVErr_InvalidSecondPage,
  OVErr_CommentTooLarge,
  OVErr_BackupFailed,
  OVErr_DeleteBackupFailed,
  OVErr_RemovingNotSupported,
  FlacErr_InvalidFlacFile,
  FlacErr_MetaDataTooLarge,
  FlacErr_BackupFailed,
  FlacErr_DeleteBackupFailed,
  FlacErr_RemovingNotSupported,
  ApeErr_InvalidApeFile,
  ApeErr_InvalidTag,
  ApeErr_NoTag,
  WmaErr_WritingNotSupported,
  WavErr_WritingNotSupported,
  M4AErr_64BitNotSupported,
  M4aErr_Invalid_TopLevelAtom,
  M4aErr_Invalid_UDTA,
  M4aErr_Invalid_METAVersion,
  M4aErr_Invalid_MDHD,
  M4aErr_Invalid_STSD,
  M4aErr_Invalid_STCO,
  M4aErr_Invalid_STBL,
  M4aErr_Invalid_TRAK,
  M4aErr_Invalid_MDIA,
  M4aErr_Invalid_MINF,
  M4aErr_Invalid_MOOV,
  M4aErr_Invalid_DuplicateUDTA,
  M4aErr_Invalid_DuplicateTRAK,
  M4aErr_RemovingNotSupported,
  FileErr_NotSupportedFileType,
};

/// How many values TAudioError has.
constexpr int kAudioErrorCount = FileErr_NotSupportedFileType + 1;

/// The enumerator's name; "" for a value outside the enumeration.
const char* AudioErrorName(TAudioError error);

/// Values outside TMP3Error convert to Mp3ERR_Unclassified.
TAudioError MP3ErrorToAudioError(TMP3Error error);

}  // namespace rillwerk
