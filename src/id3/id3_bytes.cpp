#include "id3/id3_bytes.h"

#include <vector>

namespace rillwerk {

uint32_t DecodeSynchsafe(const uint8_t b[4]) {
  return (uint32_t{b[0]} << 21) | (uint32_t{b[1]} << 14) | (uint32_t{b[2]} << 7) | b[3];
}

uint32_t DecodeSynchsafeSum(const uint8_t b[4]) {
  return (uint32_t{b[0]} << 21) + (uint32_t{b[1]} << 14) + (uint32_t{b[2]} << 7) + b[3];
}

std::array<uint8_t, 4> EncodeSynchsafe(uint32_t value) {
  return {static_cast<uint8_t>((value >> 21) & 0x7F), static_cast<uint8_t>((value >> 14) & 0x7F),
          static_cast<uint8_t>((value >> 7) & 0x7F), static_cast<uint8_t>(value & 0x7F)};
}

bool ApplyUnsynchronisation(platform::TStream& source, platform::TStream& target) {
  std::vector<uint8_t> in(static_cast<size_t>(source.GetSize() - source.GetPosition()));
  in.resize(source.Read(in.data(), in.size()));
  std::vector<uint8_t> out;
  out.reserve(in.size() + in.size() / 16 + 1);
  bool inserted = false;
  for (size_t i = 0; i < in.size(); ++i) {
    out.push_back(in[i]);
    if (in[i] != 0xFF) continue;
    bool last = i + 1 == in.size();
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
    if (data[i] == 0x00 && i > 0 && data[i - 1] == 0xFF) continue;
    out.push_back(data[i]);
  }
  target.WriteBuffer(out.data(), out.size());
}

void TruncateStream(platform::TStream& stream) { stream.TruncateHere(); }

}  // namespace rillwerk
