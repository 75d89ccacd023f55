// Result of every stream and file operation of the MPEG reader and the ID3 tags.
#pragma once

namespace rillwerk {

enum TMP3Error {
  MP3ERR_None,
  MP3ERR_NoFile,
  MP3ERR_FOpenCrt,
  MP3ERR_FOpenR,
  MP3ERR_FOpenRW,
  MP3ERR_FOpenW,
  MP3ERR_SRead,
  MP3ERR_SWrite,
  ID3ERR_Cache,
  ID3ERR_NoTag,
  ID3ERR_Invalid_Header,
  ID3ERR_Compression,
  ID3ERR_Unclassified,
  MPEGERR_NoFrame,
};

const char* MP3ErrorName(TMP3Error error);

}  // namespace rillwerk
