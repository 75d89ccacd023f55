/*
 * Converts four-byte numbers, adds and removes unsynchronisation bytes, and shifts the tail of a
 * stream in place. The number helpers work on plain bytes and keep no state. Both
 * unsynchronisation functions build their whole result in memory and write it once. MoveTail works
 * through MoveChunk with one buffer of limited size, so a long tail is never held in memory whole.
 */
#include "id3/id3_bytes.h"

#include <algorithm>
#include <vector>

namespace rillwerk {

uint32_t DecodeSynchsafe(const uint8_t b[4]) {
  // Each byte is widened before its shift; 00 00 02 01 gives 2 * 128 + 1 = 257.
  return (uint32_t{b[0]} << 21) | (uint32_t{b[1]} << 14) | (uint32_t{b[2]} << 7) | b[3];
}

uint32_t DecodeSynchsafeSum(const uint8_t b[4]) {
  return (uint32_t{b[0]} << 21) + (uint32_t{b[1]} << 14) + (uint32_t{b[2]} << 7) + b[3];
}

std::array<uint8_t, 4> EncodeSynchsafe(uint32_t value) {
  return {static_cast<uint8_t>((value >> 21) & 0x7F), static_cast<uint8_t>((value >> 14) & 0x7F),
          static_cast<uint8_t>((value >> 7) & 0x7F), static_cast<uint8_t>(value & 0x7F)};
}

uint32_t DecodeBigEndian32(const uint8_t b[4]) {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

uint32_t DecodeLittleEndian32(const uint8_t b[4]) {
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

bool ApplyUnsynchronisation(platform::TStream& source, platform::TStream& target) {
  std::vector<uint8_t> in(static_cast<size_t>(source.GetSize() - source.GetPosition()));
  // A short read shortens the buffer, so that only bytes really read are converted.
  in.resize(source.Read(in.data(), in.size()));
  std::vector<uint8_t> out;
  out.reserve(in.size() + in.size() / 16 + 1);
  bool inserted = false;
  for (size_t i = 0; i < in.size(); ++i) {
    out.push_back(in[i]);
    if (in[i] != 0xFF) continue;
    bool last = i + 1 == in.size();
    // FF 00 becomes FF 00 00 and FF FB becomes FF 00 FB, while FF 41 stays as it is. `last` is
    // tested first, as there is no next byte to look at then.
    if (last || in[i + 1] == 0x00 || in[i + 1] >= 0xE0) {
      out.push_back(0x00);
      inserted = true;
    }
  }
  target.WriteBuffer(out.data(), out.size());
  return inserted;
}

void RemoveUnsynchronisation(const uint8_t* data, size_t length, platform::TMemoryStream& target) {
  std::vector<uint8_t> out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    // Looks at the input, not at what was kept: of FF 00 00 only the first 00 goes. Compared with
    // the output, the second would follow the FF too and be lost.
    if (data[i] == 0x00 && i > 0 && data[i - 1] == 0xFF) continue;
    out.push_back(data[i]);
  }
  target.WriteBuffer(out.data(), out.size());
}

void TruncateStream(platform::TStream& stream) { stream.TruncateHere(); }

namespace {

constexpr int64_t kMoveChunk = 1 << 20;

// The chunk is read completely before it is written, so its old and new place may overlap.
void MoveChunk(platform::TStream& stream, std::vector<uint8_t>& buffer, int64_t from, int64_t to,
               int64_t count) {
  buffer.resize(static_cast<size_t>(count));
  stream.SetPosition(from);
  stream.ReadBuffer(buffer.data(), buffer.size());
  stream.SetPosition(to);
  stream.WriteBuffer(buffer.data(), buffer.size());
}

}  // namespace

void MoveTail(platform::TStream& stream, int64_t from, int64_t to) {
  const int64_t size = stream.GetSize();
  const int64_t length = size - from;
  std::vector<uint8_t> buffer;
  if (to > from) {
    // The room first: a disk that has none fails here, the bytes still whole.
    buffer.assign(static_cast<size_t>(std::min(kMoveChunk, to - from)), 0);
    stream.SetPosition(size);
    for (int64_t grown = 0; grown < to - from;) {
      const int64_t count = std::min(kMoveChunk, to - from - grown);
      stream.WriteBuffer(buffer.data(), static_cast<size_t>(count));
      grown += count;
    }
    for (int64_t done = 0; done < length;) {
      const int64_t count = std::min(kMoveChunk, length - done);
      done += count;
      // The last chunk goes first, or the write would cover bytes not yet moved. `size` is still
      // the old length: with size 10, from 4 and to 6, the six bytes at 4 land at 6 and end at 12.
      MoveChunk(stream, buffer, size - done, size - done + (to - from), count);
    }
  } else if (to < from) {
    for (int64_t done = 0; done < length;) {
      const int64_t count = std::min(kMoveChunk, length - done);
      // Moving towards the front, the first chunk goes first, for the same reason.
      MoveChunk(stream, buffer, from + done, to + done, count);
      done += count;
    }
    // The new end; without the cut the old last bytes would remain behind the moved ones.
    stream.SetPosition(to + length);
    if (!stream.TruncateHere()) throw platform::EStreamError("Stream cannot be shortened");
  }
}

}  // namespace rillwerk
