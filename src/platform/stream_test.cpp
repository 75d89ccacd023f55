#include "platform/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>

#include "helpers/counting_stream.h"
#include "helpers/temp_folder.h"

using namespace platform;

TEST(MemoryStream, ReadWriteSeek) {
  TMemoryStream s;
  const uint8_t data[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(5u, s.Write(data, 5));
  EXPECT_EQ(5, s.GetSize());
  EXPECT_EQ(3, s.Seek(-2, TSeekOrigin::soEnd));
  uint8_t out[16] = {};
  EXPECT_EQ(2u, s.Read(out, 8));  // up to n
  EXPECT_EQ(4, out[0]);
  EXPECT_EQ(0u, s.Read(out, 8));
  s.SetPosition(10);  // past the end: reads nothing, a write fills the gap with zeros
  EXPECT_EQ(0u, s.Read(out, 1));
  s.WriteBuffer(data, 1);
  EXPECT_EQ(11, s.GetSize());
  EXPECT_EQ(0, s.Bytes()[7]);
  s.SetPosition(0);
  EXPECT_THROW(s.ReadBuffer(out, 12), EStreamError);
  EXPECT_THROW(s.SetPosition(-1), EStreamError);
}

TEST(FileStream, BufferedReadsSeeWritesAndTruncation) {
  const testhelpers::TTempFolder folder("stream_test");
  const std::string path = folder.File("rw");
  std::vector<uint8_t> bytes(200000);
  std::iota(bytes.begin(), bytes.end(), 0);
  {
    TFileStream f(path, TFileMode::fmCreate);
    f.WriteBuffer(bytes.data(), bytes.size());
  }
  TFileStream f(path, TFileMode::fmOpenReadWrite);
  EXPECT_EQ(200000, f.GetSize());
  uint8_t b[512];
  f.SetPosition(1000);
  f.ReadBuffer(b, 512);
  EXPECT_EQ(static_cast<uint8_t>(1000), b[0]);
  // A write inside the buffered range must be seen by the next read.
  f.SetPosition(1001);
  const uint8_t x = 0xAB;
  f.WriteBuffer(&x, 1);
  f.SetPosition(1000);
  f.ReadBuffer(b, 4);
  EXPECT_EQ(0xAB, b[1]);
  // A large read bypasses the buffer and still returns the right bytes.
  std::vector<uint8_t> big(150000);
  f.SetPosition(50000);
  EXPECT_EQ(150000u, f.Read(big.data(), big.size()));
  EXPECT_EQ(static_cast<uint8_t>(50000 & 0xFF), big[0]);
  f.SetPosition(100);
  EXPECT_TRUE(f.TruncateHere());
  EXPECT_EQ(100, f.GetSize());
  f.SetPosition(99);
  EXPECT_EQ(1u, f.Read(b, 10));
}

// A small read-ahead grows while reads go on and starts small again after a
// seek; whatever the sizes, every read must return the file's own bytes.
TEST(FileStream, SmallReadAheadReturnsTheSameBytes) {
  const testhelpers::TTempFolder folder("stream_test");
  const std::string path = folder.File("ahead");
  std::vector<uint8_t> bytes(300000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  {
    TFileStream f(path, TFileMode::fmCreate);
    f.WriteBuffer(bytes.data(), bytes.size());
  }
  for (const size_t readAhead :
       {size_t{1}, size_t{3}, size_t{4096}, TFileStream::kLargestReadAhead}) {
    TFileStream f(path, TFileMode::fmOpenRead, readAhead);
    // Straight through in odd pieces, some larger than the read-ahead.
    std::vector<uint8_t> seen;
    std::vector<uint8_t> piece(5003);
    for (size_t n = 1; seen.size() < bytes.size(); n = n * 3 % 5003 + 1) {
      const size_t got = f.Read(piece.data(), n);
      seen.insert(seen.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
      if (got == 0) break;
    }
    EXPECT_EQ(bytes, seen) << "read-ahead " << readAhead;
    // Jumps back and forth, past the end included.
    for (const int64_t at :
         {int64_t{299990}, int64_t{10}, int64_t{4095}, int64_t{150000}, int64_t{300000}}) {
      f.SetPosition(at);
      uint8_t b[16] = {};
      const size_t got = f.Read(b, sizeof b);
      ASSERT_EQ(std::min<int64_t>(16, 300000 - at), static_cast<int64_t>(got)) << at;
      for (size_t i = 0; i < got; ++i)
        EXPECT_EQ(bytes[static_cast<size_t>(at) + i], b[i]) << at + static_cast<int64_t>(i);
    }
  }
}

TEST(FileStream, OpenFailuresRaise) {
  EXPECT_THROW(TFileStream("/nonexistent/dir/x", TFileMode::fmOpenRead), EStreamError);
  EXPECT_THROW(TFileStream("/", TFileMode::fmOpenRead), EStreamError);
  const testhelpers::TTempFolder folder("stream_test");
  const std::string path = folder.File("excl");
  { TFileStream f(path, TFileMode::fmCreateNew); }
  EXPECT_THROW(TFileStream(path, TFileMode::fmCreateNew), EStreamError);
}

TEST(Stream, CopyFromStopsAtSourceEnd) {
  TMemoryStream src({1, 2, 3}), dst;
  EXPECT_EQ(3, dst.CopyFrom(src, 10));
  EXPECT_EQ(3, dst.GetSize());
}

TEST(MemoryStream, ZeroLengthReadIntoNoBuffer) {
  TMemoryStream s({1, 2});
  EXPECT_EQ(0u, s.Read(nullptr, 0));  // must not hand a null pointer to memcpy
  EXPECT_EQ(0, s.GetPosition());
}

TEST(StreamSlice, ReadsOnlyItsPartOfTheBase) {
  TMemoryStream base({0, 1, 2, 3, 4, 5, 6, 7});
  TStreamSlice slice(base, 2, 4);
  EXPECT_EQ(4, slice.GetSize());
  uint8_t b[8] = {};
  EXPECT_EQ(4u, slice.Read(b, 8));  // stops at the slice's end
  EXPECT_EQ(2, b[0]);
  EXPECT_EQ(5, b[3]);
  EXPECT_EQ(0u, slice.Read(b, 1));
  slice.SetPosition(3);
  EXPECT_EQ(1u, slice.Read(b, 8));
  EXPECT_EQ(5, b[0]);
  EXPECT_EQ(0u, slice.Write(b, 1));  // read-only
}

namespace {

std::vector<uint8_t> Numbered(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

}  // namespace

// A probe's reads: the tail, the head and a place behind a large tag cost
// one read each, whatever is read there again; the block near the end is
// the end's, so the tags there come in one read.
TEST(BlockCache, FewReadsForReadsAtFewPlaces) {
  const std::vector<uint8_t> file = Numbered(20000);
  testhelpers::TCountingStream base(file);
  TBlockCache cache(base, 1000, 3);
  EXPECT_EQ(cache.GetSize(), 20000);
  const struct {
    int64_t at;
    size_t count;
    int reads;  // of the stream below, so far
  } steps[] = {
      {19872, 128, 1},                   // an ID3v1 tag: the last 1000 bytes come
      {0, 10, 2},                        // a tag header
      {5, 600, 2},                       // the same block
      {19744, 256, 2},                   // tags in front of the ID3v1 tag
      {7000, 900, 3},                    // behind a large tag
      {19000, 1000, 4},                  // a block's size goes to the stream itself
      {7500, 10, 4},                     // all three held
      {400, 10, 4},     {19990, 50, 4},  // past the end: what there is
      {12000, 10, 5},                    // a fourth place takes the one read longest ago
      {7500, 10, 6},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at);
    std::vector<uint8_t> got(s.count);
    cache.SetPosition(s.at);
    const size_t n = cache.Read(got.data(), got.size());
    const size_t expected = std::min<size_t>(s.count, file.size() - static_cast<size_t>(s.at));
    ASSERT_EQ(n, expected);
    EXPECT_TRUE(
        std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(n), file.begin() + s.at));
    EXPECT_EQ(cache.GetPosition(), s.at + static_cast<int64_t>(n));
    EXPECT_EQ(base.Reads, s.reads);
  }
  // Reads straight through a file fetch twice as much each time.
  testhelpers::TCountingStream straight(file);
  TBlockCache through(straight, 1000, 3);
  std::vector<uint8_t> all;
  uint8_t part[500];
  for (size_t got; (got = through.Read(part, sizeof part)) > 0;)
    all.insert(all.end(), part, part + got);
  EXPECT_EQ(all, file);
  EXPECT_EQ(straight.Reads, 5);  // 1000, 2000, 4000, 8000 and the last 5000
  // A file no larger than a block is read once, whatever is asked of it.
  testhelpers::TCountingStream small(Numbered(700));
  TBlockCache whole(small, 1000, 3);
  uint8_t b[16];
  for (int64_t at : {690, 0, 300, 684}) {
    whole.SetPosition(at);
    EXPECT_EQ(whole.Read(b, sizeof b), std::min<size_t>(16, static_cast<size_t>(700 - at)));
  }
  EXPECT_EQ(small.Reads, 1);
}
