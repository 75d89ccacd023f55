#include "id3/digest.h"

#include <gtest/gtest.h>

namespace rillwerk {
namespace {

// The published values of 64-bit FNV-1a; a digest carried on over a split
// equals the digest of the whole.
TEST(Digest, KnownValuesAndCarryingOn) {
  EXPECT_EQ(0xcbf29ce484222325ULL, Digest(""));
  EXPECT_EQ(0xaf63dc4c8601ec8cULL, Digest("a"));
  EXPECT_EQ(0x85944171f73967e8ULL, Digest("foobar"));
  EXPECT_EQ(Digest("foobar"), Digest("bar", 3, Digest("foo")));
}

}  // namespace
}  // namespace rillwerk
