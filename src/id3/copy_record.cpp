#include "id3/copy_record.h"

#include <algorithm>
#include <cstring>

#include "id3/digest.h"

namespace rillwerk {
namespace {

// A stopped write leaves whole pages: the system copies a write into its
// cache a page at a time and lets a killed process stop only between pages.
constexpr int64_t kPiece = 4096;
constexpr uint64_t kVersion = 1;
constexpr char kStartMark[8] = {'S', 'o', 'n', 'd', 'r', 'e', 'l', 'C'};
constexpr char kEndMark[8] = {'o', 'p', 'y', 'R', 'e', 'c', 'r', 'd'};
// Start mark, version, both sizes, piece size, count; then the digests;
// then the record's own digest, its length and the end mark.
constexpr size_t kHead = 8 + 5 * 8;
constexpr size_t kTail = 8 + 8 + 8;
// No record is larger: the digests of a file of 32 GiB.
constexpr uint64_t kMostDigests = 8u << 20;

void PutNumber(std::vector<uint8_t>& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t NumberAt(const std::vector<uint8_t>& in, size_t at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | in[at + static_cast<size_t>(i)];
  return value;
}

// Reads `size` bytes at `at`; false when fewer are there.
bool ReadAt(platform::TStream& stream, int64_t at, uint8_t* buffer, size_t size) {
  stream.SetPosition(at);
  size_t got = 0;
  while (got < size) {
    const size_t n = stream.Read(buffer + got, size - got);
    if (n == 0) return false;
    got += n;
  }
  return true;
}

uint64_t DigestAt(platform::TStream& stream, int64_t start, int64_t end) {
  uint8_t buffer[kPiece];
  const auto size = static_cast<size_t>(end - start);
  if (!ReadAt(stream, start, buffer, size)) throw platform::EStreamError("Stream read error");
  return Digest(buffer, size);
}

bool SameAt(platform::TStream& a, platform::TStream& b, int64_t start, int64_t end) {
  uint8_t x[kPiece], y[kPiece];
  const auto size = static_cast<size_t>(end - start);
  return ReadAt(a, start, x, size) && ReadAt(b, start, y, size) && std::memcmp(x, y, size) == 0;
}

bool ZerosAt(platform::TStream& stream, int64_t start, int64_t end) {
  uint8_t buffer[kPiece];
  const auto size = static_cast<size_t>(end - start);
  return ReadAt(stream, start, buffer, size) &&
         std::all_of(buffer, buffer + size, [](uint8_t b) { return b == 0; });
}

}  // namespace

std::vector<int64_t> TCopyRecord::PieceEnds() const {
  const int64_t larger = std::max(FOldSize, FNewSize);
  std::vector<int64_t> ends;
  for (int64_t end = kPiece; end < larger; end += kPiece) ends.push_back(end);
  for (int64_t size : {FOldSize, FNewSize})
    if (size > 0) ends.push_back(size);
  std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  return ends;
}

TCopyRecord TCopyRecord::Of(platform::TStream& original, int64_t newSize) {
  TCopyRecord record(original.GetSize(), newSize);
  int64_t start = 0;
  for (int64_t end : record.PieceEnds()) {
    if (end > record.FOldSize) break;
    record.FOldDigests.push_back(DigestAt(original, start, end));
    start = end;
  }
  return record;
}

void TCopyRecord::AppendTo(platform::TStream& copy) const {
  std::vector<uint8_t> bytes(kStartMark, kStartMark + sizeof kStartMark);
  for (uint64_t n : {kVersion, static_cast<uint64_t>(FNewSize), static_cast<uint64_t>(FOldSize),
                     static_cast<uint64_t>(kPiece), uint64_t{FOldDigests.size()}})
    PutNumber(bytes, n);
  for (uint64_t digest : FOldDigests) PutNumber(bytes, digest);
  PutNumber(bytes, Digest(bytes.data(), bytes.size()));
  PutNumber(bytes, bytes.size() + 8 + sizeof kEndMark);
  bytes.insert(bytes.end(), kEndMark, kEndMark + sizeof kEndMark);
  copy.WriteBuffer(bytes.data(), bytes.size());
}

std::optional<TCopyRecord> TCopyRecord::ReadFrom(platform::TStream& copy) {
  const int64_t size = copy.GetSize();
  uint8_t end[16];
  if (size < int64_t{kHead + kTail} || !ReadAt(copy, size - 16, end, sizeof end) ||
      std::memcmp(end + 8, kEndMark, sizeof kEndMark) != 0)
    return std::nullopt;
  const uint64_t length = NumberAt(std::vector<uint8_t>(end, end + 8), 0);
  if (length < kHead + kTail || length > static_cast<uint64_t>(size) ||
      length > kHead + kTail + 8 * kMostDigests || (length - kHead - kTail) % 8 != 0)
    return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  const int64_t at = size - static_cast<int64_t>(length);
  if (!ReadAt(copy, at, bytes.data(), bytes.size()) ||
      std::memcmp(bytes.data(), kStartMark, sizeof kStartMark) != 0)
    return std::nullopt;
  const size_t digestsEnd = bytes.size() - kTail;
  const uint64_t count = NumberAt(bytes, 40);
  // Whole (its own digest), of this kind, behind as many bytes as the new
  // version has, and agreeing with itself: its digests fill it, and are as
  // many as the old version has pieces.
  if (NumberAt(bytes, digestsEnd) != Digest(bytes.data(), digestsEnd) ||
      NumberAt(bytes, 8) != kVersion || NumberAt(bytes, 16) != static_cast<uint64_t>(at) ||
      NumberAt(bytes, 32) != static_cast<uint64_t>(kPiece) || kHead + 8 * count != digestsEnd)
    return std::nullopt;
  TCopyRecord record(static_cast<int64_t>(NumberAt(bytes, 24)), at);
  for (size_t i = 0; i < count; ++i) record.FOldDigests.push_back(NumberAt(bytes, kHead + 8 * i));
  const auto ends = record.PieceEnds();
  if (count != static_cast<uint64_t>(std::count_if(
                   ends.begin(), ends.end(), [&](int64_t e) { return e <= record.FOldSize; })))
    return std::nullopt;
  return record;
}

bool TCopyRecord::PieceIsOld(platform::TStream& file, int64_t start, int64_t end,
                             size_t piece) const {
  if (end <= FOldSize) return DigestAt(file, start, end) == FOldDigests[piece];
  return ZerosAt(file, start, end);
}

bool TCopyRecord::LeftBy(platform::TStream& file, platform::TStream& copy) const {
  const int64_t size = file.GetSize();
  const int64_t larger = std::max(FOldSize, FNewSize);
  // The room is taken before anything is copied; the end is cut off after.
  if (size != FNewSize && (size < FOldSize || size > larger)) return false;
  // Seen from its start the file holds new pieces, then old ones (or the
  // zeros of the room taken); the copy may have begun only once the room
  // was there. A piece that is both counts as new.
  bool copied = size == larger || size == FNewSize;
  int64_t start = 0;
  size_t piece = 0;
  for (int64_t end : PieceEnds()) {
    if (start >= size) break;
    const int64_t stop = std::min(end, size);
    if (copied && !(end <= FNewSize && SameAt(file, copy, start, end))) copied = false;
    if (!copied && !PieceIsOld(file, start, stop, piece)) return false;
    if (end <= FOldSize) ++piece;
    start = end;
  }
  // Shorter than the old version: cut off after a complete copy.
  return size >= FOldSize || copied;
}

}  // namespace rillwerk
