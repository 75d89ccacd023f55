/// @file
/// Result of every stream and file operation of the MPEG reader and the ID3 tags.
#pragma once

namespace rillwerk {

/// The result of a tag or stream operation of the ID3 classes and TMpegInfo.
enum TMP3Error {
  MP3ERR_None,      ///< Done; for a read: a tag was found and read.
  MP3ERR_NoFile,    ///< The file does not exist.
  MP3ERR_FOpenCrt,  ///< A file (the new version of a file being rewritten) could not be created.
  MP3ERR_FOpenR,  ///< The file could not be opened or read (permissions, a folder, a device error).
  MP3ERR_FOpenRW,  ///< The file could not be opened for writing; it is unchanged.
  MP3ERR_FOpenW,   ///< Kept for the numbering of the codes; no operation returns it.
  MP3ERR_SRead,    ///< The stream ends inside the tag; what could be read is kept
                   ///< (ReadInPart).
  MP3ERR_SWrite,   ///< Writing the stream failed midway.
  ID3ERR_Cache,    ///< The audio behind the tag could not be parked while the file was rewritten.
  ID3ERR_NoTag,    ///< The file has no tag of this kind: no failure, the object is empty and can be
                   ///< written.
  ID3ERR_Invalid_Header,  ///< The tag header is not one this library reads (an unknown major
                          ///< version).
  ID3ERR_Compression,     ///< The tag is compressed as a whole (version 2.2), which is not read.
  ID3ERR_Unclassified,    ///< An unexpected failure; its message was reported (ReportTagError).
  MPEGERR_NoFrame,        ///< No MPEG audio frame was found.
};

/// The enumerator's name ("ID3ERR_NoTag"), for messages and logs.
const char* MP3ErrorName(TMP3Error error);

}  // namespace rillwerk
