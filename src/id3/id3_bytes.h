// Byte helpers shared by the ID3 tag and MPEG code: numbers of four bytes
// (synchsafe, big-endian, little-endian), unsynchronisation and cutting a
// stream at its position.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/stream.h"

namespace rillwerk {

// Four bytes of 7 significant bits each, most significant first. Bit 7 of a
// byte is not masked off (a tag header with such a byte reads larger).
uint32_t DecodeSynchsafe(const uint8_t bytes[4]);
// The same four bytes weighted 2^21, 2^14, 2^7 and 1 and added: the size of
// a version 4 extended header. It differs from the form above when a byte
// has bit 7 set (00 01 80 00: 32768 here, 16384 there).
uint32_t DecodeSynchsafeSum(const uint8_t bytes[4]);
// The low 28 bits of `value`, 7 to a byte, bit 7 clear.
std::array<uint8_t, 4> EncodeSynchsafe(uint32_t value);

// Four bytes of 8 bits, most significant first (ID3v2.3 sizes, Xing and
// VBRI frame counts) or least significant first (APE tags).
uint32_t DecodeBigEndian32(const uint8_t bytes[4]);
uint32_t DecodeLittleEndian32(const uint8_t bytes[4]);

// Writes the unsynchronised form of `source` (from its position to its end)
// to `target`: a 0x00 goes after every 0xFF followed by 0x00 or a byte of
// 0xE0 and up, and after a final 0xFF. True when a byte was inserted.
bool ApplyUnsynchronisation(platform::TStream& source, platform::TStream& target);

// Writes `data` to `target` with every 0x00 that follows a 0xFF dropped.
void RemoveUnsynchronisation(const uint8_t* data, size_t length, platform::TMemoryStream& target);

// Ends the stream at its current position (file and memory streams).
void TruncateStream(platform::TStream& stream);

// Moves everything from `from` to the end of the stream so that it starts
// at `to`, within the stream itself: forward from the front, or backward
// from the end when it moves back (the stream grows first, so a full disk
// stops it before anything is overwritten). A stream that shrinks is cut
// behind the moved bytes. Raises EStreamError; the stream is then damaged.
void MoveTail(platform::TStream& stream, int64_t from, int64_t to);

}  // namespace rillwerk
