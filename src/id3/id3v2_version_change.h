/// @file
/// Rewriting an ID3v2 tag in another major version: the frames that differ
/// between the versions are mapped or dropped by the tables of
/// id3v2_version_change.cpp, everything else is carried byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "id3/id3v2_tag.h"

namespace rillwerk {

/// What ChangeTagVersion did.
struct TVersionChange {
  /// False when a frame cannot be carried into the version (compressed or
  /// encrypted, a text the version cannot encode in a frame whose layout
  /// this library does not write, a version 2.2 frame without a later form);
  /// the tag is then unchanged and `why` names the frame.
  bool done = true;
  std::string why;  ///< which frame could not be carried, and why
  /// What was mapped or dropped, one sentence each ("TDRL dropped: ...").
  std::vector<std::string> notices;
};

/// Rewrites `tag` in version 2.`major` (3 or 4; a version 2.2 tag goes up
/// to either, nothing goes down to 2.2). From 2.3 to 2.4: TYER, TDAT and
/// TIME become one TDRC time stamp, TORY becomes TDOR, IPLS TIPL; TRDA,
/// TSIZ, RVAD and EQUA are dropped. From 2.4 to 2.3: TDRC becomes TYER, TDAT
/// and TIME, TDOR TORY, TIPL and TMCL one IPLS, several values of a text
/// frame are joined by "/", UTF-8 and UTF-16BE texts become UTF-16; the
/// frames version 2.3 lacks are dropped, but for the sort orders TSOA, TSOP
/// and TSOT, which readers of version 2.3 take as well. A chapter's frames
/// are converted with it. A tag already in that version is left as it is.
TVersionChange ChangeTagVersion(TID3v2Tag& tag, uint8_t major);

}  // namespace rillwerk
