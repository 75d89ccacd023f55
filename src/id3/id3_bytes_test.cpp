/*
 * Checks the byte-level helpers of the ID3 code: moving a stream's tail, decoding and encoding
 * four-byte numbers, adding and dropping unsynchronisation zeros, and cutting a stream at its
 * position. Several tests run a table of inputs with worked results through one function. Unsync
 * and Resync wrap the stream-based functions so that the tables can hold plain byte vectors, and
 * what the first is expected to produce is fed to the second as a round trip.
 */
#include "id3/id3_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace rillwerk;

namespace {

std::vector<uint8_t> Unsync(std::vector<uint8_t> in, bool* inserted) {
  platform::TMemoryStream src(in), dst;
  *inserted = ApplyUnsynchronisation(src, dst);
  return dst.Bytes();
}

std::vector<uint8_t> Resync(std::vector<uint8_t> in) {
  platform::TMemoryStream dst;
  RemoveUnsynchronisation(in.data(), in.size(), dst);
  return dst.Bytes();
}

// The tail moves within the stream, in chunks and overlapping itself: it
// must arrive byte for byte, from either end.
TEST(MoveTail, ArrivesWholeWhereverItGoes) {
  // With from = size the tail is empty: 100 to 7 only shortens the stream, and 100 to 130 only
  // lengthens it by 30 bytes. The last row moves the tail past the old end of the stream.
  const struct {
    int64_t size, from, to;
  } cases[] = {
      {100, 10, 40},
      {100, 40, 10},
      {100, 30, 30},
      {100, 100, 7},
      {100, 100, 130},
      {(5 << 19) + 3, 1000, 4000},
      {(5 << 19) + 3, 4000, 1000},
      {(5 << 19) + 3, 100, (3 << 20) + 5},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(static_cast<size_t>(c.size));
    // i * 7 alone repeats every 256 bytes; adding i / 251 makes bytes that far apart differ, so a
    // block copied to the wrong place shows up.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    platform::TMemoryStream stream(bytes);
    MoveTail(stream, c.from, c.to);
    const std::vector<uint8_t>& moved = stream.Bytes();
    // The tail of size - from bytes ends the stream: for 100, 10, 40 that is 40 + 90 = 130.
    ASSERT_EQ(static_cast<int64_t>(moved.size()), c.to + c.size - c.from)
        << c.from << " -> " << c.to;
    EXPECT_TRUE(std::equal(bytes.begin() + c.from, bytes.end(), moved.begin() + c.to))
        << c.from << " -> " << c.to;
    // Only the bytes before both positions must survive; those between them may be overwritten or
    // stale.
    const int64_t kept = std::min(c.from, c.to);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + kept, moved.begin()))
        << c.from << " -> " << c.to;
  }
}

}  // namespace

TEST(Synchsafe, DecodeAndEncode) {
  const uint8_t b257[4] = {0x00, 0x00, 0x02, 0x01};
  EXPECT_EQ(257u, DecodeSynchsafe(b257));
  EXPECT_EQ((std::array<uint8_t, 4>{0x00, 0x00, 0x02, 0x01}), EncodeSynchsafe(257));
  const uint8_t high[4] = {0x00, 0x00, 0x00, 0x80};  // bit 7 is not masked
  EXPECT_EQ(128u, DecodeSynchsafe(high));
  // The format holds 4 * 7 = 28 bits, so the top four bits of the value are lost.
  EXPECT_EQ((std::array<uint8_t, 4>{0x7F, 0x7F, 0x7F, 0x7F}), EncodeSynchsafe(0xFFFFFFFF));
  for (uint32_t v : {0u, 127u, 128u, 16383u, 16384u, 0x0FFFFFFFu}) {
    auto e = EncodeSynchsafe(v);
    EXPECT_EQ(v, DecodeSynchsafe(e.data()));
  }
}

// The bytes are weighted by 2^21, 2^14, 2^7 and 1. In 00 01 80 0A the second and third byte both
// give 16384: OR keeps one of them, 16384 + 10 = 16394, while the sum carries, 32768 + 10 = 32778.
TEST(Synchsafe, SumDiffersFromOrWhereBit7MeetsTheNextByte) {
  struct Case {
    uint8_t bytes[4];
    uint32_t asOr, asSum;
  } cases[] = {
      {{0x00, 0x00, 0x02, 0x01}, 257, 257},
      {{0x00, 0x00, 0x00, 0x80}, 128, 128},
      {{0x00, 0x01, 0x80, 0x0A}, 16394, 32778},
      {{0x00, 0x00, 0x81, 0x80}, 16512, 16640},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0x1FFFFFFF, 0x2020407F},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.asOr, DecodeSynchsafe(c.bytes)) << c.asSum;
    EXPECT_EQ(c.asSum, DecodeSynchsafeSum(c.bytes)) << c.asOr;
  }
}

TEST(ByteOrder, BothOrdersOfFourBytes) {
  struct Case {
    uint8_t bytes[4];
    uint32_t bigEndian, littleEndian;
  } cases[] = {
      {{0x00, 0x00, 0x01, 0x02}, 0x00000102, 0x02010000},
      {{0x12, 0x34, 0x56, 0x78}, 0x12345678, 0x78563412},
      {{0xFF, 0x00, 0x00, 0x80}, 0xFF000080, 0x800000FF},  // no sign, no 7-bit bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.bigEndian, DecodeBigEndian32(c.bytes));
    EXPECT_EQ(c.littleEndian, DecodeLittleEndian32(c.bytes));
  }
}

// A zero goes between FF and a byte whose top three bits are set (E0 and up) or a 00, and behind a
// final FF. DF stays as it is, since its top bits are 110. In FF FF both rules apply, one to each
// byte.
TEST(Unsynchronisation, InsertsAfterFalseSyncAndFinalFF) {
  struct Case {
    std::vector<uint8_t> in, out;
    bool inserted;
  } cases[] = {
      {{0xFF, 0xE0, 0x00, 0xFF}, {0xFF, 0x00, 0xE0, 0x00, 0xFF, 0x00}, true},
      {{0x12, 0x34}, {0x12, 0x34}, false},
      {{0xFF, 0x00}, {0xFF, 0x00, 0x00}, true},
      {{0xFF, 0xDF}, {0xFF, 0xDF}, false},
      {{0xFF, 0xFF}, {0xFF, 0x00, 0xFF, 0x00}, true},
      {{}, {}, false},
  };
  for (const auto& c : cases) {
    bool inserted = false;
    EXPECT_EQ(c.out, Unsync(c.in, &inserted));
    EXPECT_EQ(c.inserted, inserted);
    EXPECT_EQ(c.in, Resync(c.out)) << "round trip";
  }
}

// One zero goes for each FF, so the second of two zeros is data and stays. A zero in front of FF
// and a final FF without a zero are left alone.
TEST(Unsynchronisation, ResyncDropsOnlyZeroAfterFF) {
  EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x00}), Resync({0xFF, 0x00, 0x00}));
  EXPECT_EQ((std::vector<uint8_t>{0x00, 0xFF}), Resync({0x00, 0xFF}));
}

TEST(TruncateStream, MemoryStreamEndsAtPosition) {
  platform::TMemoryStream s({1, 2, 3, 4});
  s.SetPosition(2);
  TruncateStream(s);
  EXPECT_EQ(2, s.GetSize());
  s.SetPosition(0);
  TruncateStream(s);
  EXPECT_EQ(0, s.GetSize());
}
