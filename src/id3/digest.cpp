/*
 * Folds bytes into a running 64-bit value, XOR before multiply; unsigned overflow wraps, and size
 * 0 returns `digest` unchanged.
 */
#include "id3/digest.h"

namespace rillwerk {

uint64_t Digest(const void* bytes, size_t size, uint64_t digest) {
  constexpr uint64_t kPrime = 0x100000001b3ULL;
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    digest ^= b[i];
    digest *= kPrime;
  }
  return digest;
}

}  // namespace rillwerk
