// A short, stable digest of bytes (64-bit FNV-1a): it names the temporary
// files of a tag write after their file's identity and tells whether a piece
// of a file is still what it was. It notices changes, not a forger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rillwerk {

constexpr uint64_t kDigestStart = 0xcbf29ce484222325ULL;

// The digest of `size` bytes, carried on from `digest` (the digest of the
// bytes before them).
uint64_t Digest(const void* bytes, size_t size, uint64_t digest = kDigestStart);
inline uint64_t Digest(const std::string& text) { return Digest(text.data(), text.size()); }

}  // namespace rillwerk
