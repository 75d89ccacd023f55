// What tells a file that an interrupted copy cut from any other file. A file
// with several names gets its new version by having it copied over its old
// bytes (OverwriteInPlace): room for a longer version first, zeros behind the
// old bytes, then the new bytes from the start on, then the end cut off. A
// stop at any write leaves the new version's bytes up to some point and the
// old version's (or those zeros) after it. The record of the old version,
// kept behind the new one in the copy that waits to be finished, tells that
// state from a file that was changed since, restored from elsewhere, or is
// another file that took the old one's identity: its size, and a digest of
// each of its pieces (a page of 4096 bytes, the unit a stopped write leaves
// whole; cut at the sizes of both versions too).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/stream.h"

namespace rillwerk {

class TCopyRecord {
 public:
  // The record for copying a new version of `newSize` bytes over `original`
  // as it is now. Raises platform::EStreamError when it cannot be read.
  static TCopyRecord Of(platform::TStream& original, int64_t newSize);
  // The record behind the new version at the end of `copy`; none when the
  // copy ends in no whole record.
  static std::optional<TCopyRecord> ReadFrom(platform::TStream& copy);

  // Writes the record at the position of `copy`, which is the end of its
  // new version.
  void AppendTo(platform::TStream& copy) const;
  // How much of the copy is the new version: the bytes before the record.
  int64_t NewSize() const { return FNewSize; }
  // True when `file` holds what copying the new version in `copy` over the
  // old version leaves when stopped before, at or after any of its writes.
  // Raises platform::EStreamError when either cannot be read.
  bool LeftBy(platform::TStream& file, platform::TStream& copy) const;

 private:
  TCopyRecord(int64_t oldSize, int64_t newSize) : FOldSize(oldSize), FNewSize(newSize) {}
  // The ends of the pieces in order: every page boundary below the larger
  // size, and both sizes.
  std::vector<int64_t> PieceEnds() const;
  bool PieceIsOld(platform::TStream& file, int64_t start, int64_t end, size_t piece) const;

  int64_t FOldSize;
  int64_t FNewSize;
  std::vector<uint64_t> FOldDigests;  // of the pieces of the old version
};

}  // namespace rillwerk
