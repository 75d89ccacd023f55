/*
 * Maps error codes to their enumerator names through a table indexed by value.
 */
#include "id3/mp3_error.h"

namespace rillwerk {

const char* MP3ErrorName(TMP3Error error) {
  // Must keep the order of TMP3Error, or codes get the wrong name.
  static const char* const kNames[] = {
      "MP3ERR_None",         "MP3ERR_NoFile",  "MP3ERR_FOpenCrt",       "MP3ERR_FOpenR",
      "MP3ERR_FOpenRW",      "MP3ERR_FOpenW",  "MP3ERR_SRead",          "MP3ERR_SWrite",
      "ID3ERR_Cache",        "ID3ERR_NoTag",   "ID3ERR_Invalid_Header", "ID3ERR_Compression",
      "ID3ERR_Unclassified", "MPEGERR_NoFrame"};
  // A negative value turns huge and so takes the fallback.
  unsigned i = static_cast<unsigned>(error);
  return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "ID3ERR_Unclassified";
}

}  // namespace rillwerk
