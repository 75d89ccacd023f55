#include "id3/copy_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "id3/digest.h"

namespace rillwerk {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kPage = 4096;

// Bytes no two of which pages are alike.
Bytes Version(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + seed * 13 + i / 251));
  return bytes;
}

struct TVersions {
  Bytes old, next;
  platform::TMemoryStream copy;  // the new version with the record behind it
  TCopyRecord record;
};

TCopyRecord RecordOf(const Bytes& old, const Bytes& next, platform::TMemoryStream& copy) {
  platform::TMemoryStream original(old);
  const TCopyRecord made = TCopyRecord::Of(original, static_cast<int64_t>(next.size()));
  copy.WriteBuffer(next.data(), next.size());
  made.AppendTo(copy);
  const auto read = TCopyRecord::ReadFrom(copy);
  EXPECT_TRUE(read.has_value());
  EXPECT_EQ(static_cast<int64_t>(next.size()), read->NewSize());
  return *read;
}

// What the copy, stopped once the room is taken and `copied` bytes are in,
// leaves; `room` bytes of the room taken when the copy has not begun.
Bytes Stopped(const Bytes& old, const Bytes& next, size_t copied, size_t room) {
  Bytes file = old;
  file.resize(std::max(old.size(), std::min(next.size(), old.size() + room)), 0);
  std::copy(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(copied), file.begin());
  return file;
}

bool Left(const Bytes& file, const Bytes& old, const Bytes& next) {
  platform::TMemoryStream copy;
  const TCopyRecord record = RecordOf(old, next, copy);
  platform::TMemoryStream stream(file);
  return record.LeftBy(stream, copy);
}

const struct {
  const char* what;
  size_t oldSize, newSize;
} kSizes[] = {
    {"a longer version", 3 * kPage + 100, 5 * kPage + 37},
    {"a shorter version", 5 * kPage + 37, 2 * kPage + 900},
    {"one of the same size", 3 * kPage, 3 * kPage},
    {"less than a page", 300, 2000},
};

// Every state the copy passes through, stopped at any of its writes (a page
// at a time), is what it left: the old version, the room taken in part or
// whole, the new version's pages from the start up to any of its pages or
// its end, and the new version cut to its length.
TEST(CopyRecord, EveryStateOfAStoppedCopyIsWhatItLeft) {
  for (const auto& s : kSizes) {
    SCOPED_TRACE(s.what);
    const Bytes old = Version(s.oldSize, 1);
    const Bytes next = Version(s.newSize, 2);
    const size_t room = s.newSize > s.oldSize ? s.newSize - s.oldSize : 0;
    for (size_t taken : {size_t{0}, room / 2, room}) {
      EXPECT_TRUE(Left(Stopped(old, next, 0, taken), old, next)) << "room " << taken;
    }
    for (size_t copied = kPage; copied < s.newSize; copied += kPage) {
      EXPECT_TRUE(Left(Stopped(old, next, copied, room), old, next)) << "copied " << copied;
    }
    EXPECT_TRUE(Left(Stopped(old, next, s.newSize, room), old, next)) << "not yet cut";
    EXPECT_TRUE(Left(next, old, next)) << "cut";
  }
}

// Anything else is not: the file was changed since, is another file, or
// was put back from elsewhere with a change of its own.
TEST(CopyRecord, AFileChangedSinceOrAnotherOneIsNot) {
  for (const auto& s : kSizes) {
    SCOPED_TRACE(s.what);
    const Bytes old = Version(s.oldSize, 1);
    const Bytes next = Version(s.newSize, 2);
    const size_t room = s.newSize > s.oldSize ? s.newSize - s.oldSize : 0;
    const size_t half = std::min(s.oldSize, s.newSize) / 2 / kPage * kPage;
    const auto changed = [](Bytes b, size_t at) {
      b[at] ^= 0x40;
      return b;
    };
    const struct {
      const char* what;
      Bytes file;
    } cases[] = {
        {"the old version with a byte changed at its start", changed(old, 3)},
        {"the old version with a byte changed at its end", changed(old, old.size() - 1)},
        {"a stopped copy changed behind its new bytes",
         changed(Stopped(old, next, half, room), std::min(old.size(), next.size()) - 2)},
        {"the new version with a byte changed", changed(next, next.size() / 2)},
        {"another file of the same size", Version(s.oldSize, 3)},
        {"a copy stopped inside a page", Stopped(old, next, half + 100, room)},
        {"a zero of the room that is not",
         changed(Stopped(old, next, 0, room), std::min(s.oldSize, s.oldSize + room - 1))},
        {"new bytes before the room was taken",
         Stopped(old, next, std::min(kPage, s.oldSize), room / 2)},
        {"the old version cut short", Bytes(old.begin(), old.end() - 1)},
        {"the old version cut to the new one's length",
         Bytes(old.begin(),
               old.begin() + static_cast<std::ptrdiff_t>(std::min(s.oldSize, s.newSize)))},
        {"the new version longer",
         [&] {
           Bytes b = next;
           b.resize(std::max(old.size(), next.size()) + 1);
           return b;
         }()},
        // Written to since: what is behind would go with the copy.
        {"the old version and the room taken, with a byte behind",
         [&] {
           Bytes b = old;
           b.resize(std::max(old.size(), next.size()), 0);
           b.push_back(0x55);
           return b;
         }()},
    };
    for (const auto& c : cases) {
      if (s.newSize >= s.oldSize &&
          c.what == std::string("the old version cut to the new one's length"))
        continue;
      if (room == 0 && (c.what == std::string("a zero of the room that is not") ||
                        c.what == std::string("new bytes before the room was taken")))
        continue;
      if (c.what == std::string("a copy stopped inside a page") && half + 100 >= s.newSize)
        continue;
      EXPECT_FALSE(Left(c.file, old, next)) << c.what;
    }
  }
}

// A copy whose record is missing, cut short or changed tells nothing.
TEST(CopyRecord, ADamagedRecordIsNone) {
  const Bytes old = Version(2 * kPage + 5, 1);
  const Bytes next = Version(3 * kPage + 9, 2);
  platform::TMemoryStream copy;
  RecordOf(old, next, copy);
  const Bytes whole = copy.Bytes();
  const size_t recordSize = whole.size() - next.size();
  std::vector<Bytes> damaged = {next, Bytes(whole.begin(), whole.end() - 1),
                                Bytes(whole.begin() + 1, whole.end())};
  for (size_t at : {size_t{0}, size_t{9}, recordSize / 2, recordSize - 20, recordSize - 1}) {
    Bytes b = whole;
    b[next.size() + at] ^= 0x01;
    damaged.push_back(b);
  }
  for (size_t i = 0; i < damaged.size(); ++i) {
    platform::TMemoryStream stream(damaged[i]);
    EXPECT_FALSE(TCopyRecord::ReadFrom(stream).has_value()) << i;
  }
}

// A record that is whole but of another kind, or that disagrees with itself,
// tells nothing either. (Its layout: start mark, then the numbers version,
// new size, old size, piece size and count, little-endian, 8 bytes each;
// the digests; its own digest, its length, the end mark.)
TEST(CopyRecord, ARecordOfAnotherKindIsNone) {
  const Bytes old = Version(2 * kPage + 5, 1);
  const Bytes next = Version(3 * kPage + 9, 2);
  platform::TMemoryStream copy;
  RecordOf(old, next, copy);
  const Bytes whole = copy.Bytes();
  const auto changed = [&](size_t field, uint64_t value) {
    Bytes b = whole;
    const size_t record = next.size();
    const size_t digestsEnd = b.size() - 24;
    for (int i = 0; i < 8; ++i)
      b[record + 8 + 8 * field + i] = static_cast<uint8_t>(value >> (8 * i));
    const uint64_t own = Digest(b.data() + record, digestsEnd - record);
    for (int i = 0; i < 8; ++i) b[digestsEnd + i] = static_cast<uint8_t>(own >> (8 * i));
    return b;
  };
  const struct {
    const char* what;
    size_t field;
    uint64_t value;
  } cases[] = {
      {"another version", 0, 2},
      {"an old size of other pieces", 2, old.size() + kPage},
      {"another piece size", 3, 2 * kPage},
      {"a count that does not fill it", 4, 2},
  };
  for (const auto& c : cases) {
    platform::TMemoryStream stream(changed(c.field, c.value));
    EXPECT_FALSE(TCopyRecord::ReadFrom(stream).has_value()) << c.what;
  }
  platform::TMemoryStream same(changed(1, next.size()));
  EXPECT_TRUE(TCopyRecord::ReadFrom(same).has_value()) << "the field rewritten as it was";
}

}  // namespace
}  // namespace rillwerk
