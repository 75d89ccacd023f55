// Stream reads for frame bodies that never allocate more than the stream
// still holds, so a size field claiming gigabytes costs nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/stream.h"

namespace rillwerk {

// Exactly `count` bytes from the position, or EStreamError.
inline std::vector<uint8_t> ReadExactly(platform::TStream& stream, uint64_t count) {
  const int64_t remaining = stream.GetSize() - stream.GetPosition();
  if (remaining < 0 || count > static_cast<uint64_t>(remaining))
    throw platform::EStreamError("Stream read error");
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// The whole content of `stream`, read from its start.
inline std::vector<uint8_t> ReadWhole(platform::TStream& stream) {
  stream.SetPosition(0);
  return ReadExactly(stream, static_cast<uint64_t>(stream.GetSize()));
}

inline void AppendBytes(platform::TStream& target, const uint8_t* bytes, size_t count) {
  if (count != 0) target.WriteBuffer(bytes, count);
}

}  // namespace rillwerk
