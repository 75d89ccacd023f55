// What the tag tests need beyond files and runners: mutagen's reading of a
// tag, and a digest for comparing audio before and after a write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testhelpers {

// Values read by mutagen from the ID3v2 tag of `path` (loaded without
// translation to version 2.4): each expression is evaluated with the tag as
// `t` and gives a text (UTF-8) or bytes. Empty when mutagen fails.
std::vector<std::string> MutagenValues(const std::string& path,
                                       const std::vector<std::string>& expressions);

// A 64-bit FNV-1a digest.
uint64_t Digest(const uint8_t* data, size_t size);
uint64_t Digest(const std::vector<uint8_t>& bytes, size_t from = 0);

}  // namespace testhelpers
