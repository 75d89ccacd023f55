// Builds MPEG audio headers and frames byte by byte for the unit tests.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rillwerk::testframes {

// Header fields in their coded form (the bits as they stand in the header).
struct THeaderBits {
  int version = 3;  // 11 = MPEG-1, 10 = MPEG-2, 00 = MPEG-2.5, 01 reserved
  int layer = 1;    // 01 = III, 10 = II, 11 = I, 00 reserved
  bool crc = false;
  int bitrate = 9;  // MPEG-1 Layer III: 128 kbit/s
  int samplerate = 0;
  bool padding = false;
  int mode = 0;
  int extension = 0;
  bool copyright = false;
  bool original = false;
  int emphasis = 0;

  std::array<uint8_t, 4> Bytes() const {
    return {0xFF, static_cast<uint8_t>(0xE0 | version << 3 | layer << 1 | (crc ? 0 : 1)),
            static_cast<uint8_t>(bitrate << 4 | samplerate << 2 | (padding ? 2 : 0)),
            static_cast<uint8_t>(mode << 6 | extension << 4 | (copyright ? 8 : 0) |
                                 (original ? 4 : 0) | emphasis)};
  }
};

// Common headers with their frame lengths.
inline THeaderBits Mpeg1Layer3_128k_44100() { return {}; }  // 417 bytes
constexpr int kLen128k44100 = 417;
inline THeaderBits Mpeg1Layer3_128k_48000() {
  THeaderBits h;
  h.samplerate = 1;
  return h;
}  // 384
constexpr int kLen128k48000 = 384;
inline THeaderBits Mpeg2Layer3_64k_24000() {
  THeaderBits h;
  h.version = 2;
  h.bitrate = 8;
  h.samplerate = 1;
  return h;
}  // 192
constexpr int kLen64k24000 = 192;
inline THeaderBits Mpeg25Layer3_8k_8000() {
  THeaderBits h;
  h.version = 0;
  h.bitrate = 1;
  h.samplerate = 2;
  return h;
}  // 72
constexpr int kLen8k8000 = 72;

class TBytes {
 public:
  TBytes& Junk(size_t count, uint8_t value = 0x00) {
    FBytes.insert(FBytes.end(), count, value);
    return *this;
  }
  TBytes& Raw(std::initializer_list<uint8_t> values) {
    FBytes.insert(FBytes.end(), values);
    return *this;
  }
  // A frame of `length` bytes: the header, then zeros.
  TBytes& Frame(const THeaderBits& h, size_t length) {
    size_t at = FBytes.size();
    auto b = h.Bytes();
    FBytes.insert(FBytes.end(), b.begin(), b.end());
    FBytes.resize(at + length, 0x00);
    return *this;
  }
  TBytes& Frames(const THeaderBits& h, size_t length, int count) {
    for (int i = 0; i < count; ++i) Frame(h, length);
    return *this;
  }
  // A frame carrying a "Xing"/"Info" tag at `offset` with the given flags,
  // count and byte count (where it stands behind a count).
  TBytes& XingFrame(const THeaderBits& h, size_t length, size_t offset, const char* tag,
                    uint32_t flags, uint32_t count, uint32_t bytes = 0) {
    size_t at = FBytes.size();
    Frame(h, length);
    std::memcpy(&FBytes[at + offset], tag, 4);
    Put32(at + offset + 4, flags);
    Put32(at + offset + 8, count);
    Put32(at + offset + 12, bytes);
    return *this;
  }
  TBytes& VbriFrame(const THeaderBits& h, size_t length, uint32_t count, uint32_t bytes = 0) {
    size_t at = FBytes.size();
    Frame(h, length);
    std::memcpy(&FBytes[at + 36], "VBRI", 4);
    Put32(at + 46, bytes);
    Put32(at + 50, count);
    return *this;
  }
  TBytes& Append(const std::vector<uint8_t>& bytes) {
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  size_t Size() const { return FBytes.size(); }
  const std::vector<uint8_t>& Get() const { return FBytes; }

 private:
  void Put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) FBytes[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  }
  std::vector<uint8_t> FBytes;
};

}  // namespace rillwerk::testframes
