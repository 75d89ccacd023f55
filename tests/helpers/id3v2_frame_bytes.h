// Byte-building helpers for the ID3v2 frame and tag tests and the frame fuzz target.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "id3/id3v2_frame.h"
#include "platform/stream.h"

namespace rillwerk::frametest {

// "01 FF fe" -> {0x01, 0xFF, 0xFE}; blanks are ignored.
inline TBuffer Hex(std::string_view text) {
  TBuffer out;
  int high = -1;
  for (char c : text) {
    if (c == ' ') continue;
    const int v = std::isdigit(static_cast<unsigned char>(c))
                      ? c - '0'
                      : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline TBuffer Raw(std::string_view text) { return TBuffer(text.begin(), text.end()); }

inline TBuffer operator+(TBuffer a, const TBuffer& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Four size bytes: synchsafe (7 bits to a byte) or a plain big-endian number.
inline TBuffer SizeBytes(uint32_t value, bool synchsafe) {
  if (synchsafe) {
    return {uint8_t((value >> 21) & 0x7F), uint8_t((value >> 14) & 0x7F),
            uint8_t((value >> 7) & 0x7F), uint8_t(value & 0x7F)};
  }
  return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// A frame of version 3 or 4 with its size coded as asked, flags clear.
inline TBuffer FrameBytes(const std::string& id, const TBuffer& body, bool synchsafe) {
  return Raw(id) + SizeBytes(uint32_t(body.size()), synchsafe) + TBuffer{0, 0} + body;
}

// A tag header of `version` and `flags` whose size field gives `size`.
inline TBuffer TagHeader(uint8_t version, uint32_t size, uint8_t flags = 0) {
  return Raw("ID3") + TBuffer{version, 0, flags} + SizeBytes(size, true);
}

// The tag reads a frame's ID first and makes the frame from it; the frame
// then reads the rest from the stream.
inline TID3v2Frame FrameOfNextId(uint8_t version, platform::TStream& stream) {
  std::string id(version == 2 ? 3 : 4, '\0');
  stream.Read(id.data(), id.size());
  return TID3v2Frame(id, version);
}

inline TID3v2Frame ReadFrame(uint8_t version, platform::TStream& stream) {
  TID3v2Frame frame = FrameOfNextId(version, stream);
  frame.ReadFromStream(stream);
  return frame;
}

inline TID3v2Frame ReadFrame(uint8_t version, const TBuffer& bytes) {
  platform::TMemoryStream stream(bytes);
  return ReadFrame(version, stream);
}

inline TBuffer Written(TID3v2Frame& frame) {
  platform::TMemoryStream out;
  frame.WriteToStream(out);
  return out.Bytes();
}

inline TBuffer WrittenUnsynced(TID3v2Frame& frame) {
  platform::TMemoryStream out;
  frame.WriteUnsyncedToStream(out);
  return out.Bytes();
}

inline TBuffer Body(const TID3v2Frame& frame) {
  platform::TMemoryStream out;
  frame.GetData(out);
  return out.Bytes();
}

// A frame of `version` whose body is `body`, flags clear.
inline TID3v2Frame WithBody(const std::string& id, uint8_t version, const TBuffer& body) {
  TID3v2Frame frame(id, version);
  platform::TMemoryStream data(body);
  frame.SetData(data);
  return frame;
}

}  // namespace rillwerk::frametest
