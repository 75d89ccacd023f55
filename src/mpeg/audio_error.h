// Result of the audio-file interface (TBaseAudioFile and its descendants).
#pragma once

#include "id3/mp3_error.h"

namespace rillwerk {

// The interface is shared with audio formats this library does not read;
// their values keep their places so that codes stay comparable.
enum TAudioError {
  FileErr_None,
  FileErr_NoFile,
  FileErr_FileCreate,
  FileErr_FileOpenR,
  FileErr_FileOpenRW,
  FileErr_ReadOnly,
  MP3ERR_StreamRead,
  MP3ERR_StreamWrite,
  Mp3ERR_Cache,
  Mp3ERR_NoTag,
  MP3ERR_Invalid_Header,
  Mp3ERR_Compression,
  Mp3ERR_Unclassified,
  MP3ERR_NoMpegFrame,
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

constexpr int kAudioErrorCount = FileErr_NotSupportedFileType + 1;

// The enumerator's name; "" for a value outside the enumeration.
const char* AudioErrorName(TAudioError error);

// Values outside TMP3Error convert to Mp3ERR_Unclassified.
TAudioError MP3ErrorToAudioError(TMP3Error error);

}  // namespace rillwerk
