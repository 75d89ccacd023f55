// Builds the tags that files carry behind their audio, byte by byte, for the
// unit tests: ID3v1, APEv1/APEv2, Lyrics3 v1 and v2, ID3v2.4 with a footer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace rillwerk::trailingtags {

using TBytes = std::vector<uint8_t>;

inline TBytes Text(const std::string& text) { return TBytes(text.begin(), text.end()); }

inline TBytes Join(std::initializer_list<TBytes> parts) {
  TBytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline TBytes ID3v1() {
  TBytes tag = Text("TAG");
  tag.resize(128, 'v');
  return tag;
}

// An APE tag of `items` bytes of items; version 2000 with or without its
// header (1000 has none). `size` overrides the footer's size field.
inline TBytes Ape(size_t items, bool header, uint32_t version = 2000, int64_t size = -1) {
  auto put32 = [](TBytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto block = [&](bool isHeader) {
    TBytes b = Text("APETAGEX");
    put32(b, version);
    put32(b, size >= 0 ? static_cast<uint32_t>(size) : static_cast<uint32_t>(items + 32));
    put32(b, 1);
    put32(b, (header ? 0x80000000u : 0) | (isHeader ? 0x20000000u : 0));
    b.resize(32, 0);
    return b;
  };
  TBytes tag;
  if (header) tag = block(true);
  tag.resize(tag.size() + items, 'i');
  return Join({tag, block(false)});
}

inline TBytes Lyrics3v1(size_t lyrics) {
  return Join({Text("LYRICSBEGIN"), TBytes(lyrics, 'l'), Text("LYRICSEND")});
}

// 19 + `fields` bytes from "LYRICSBEGIN" to the size; `digits` overrides
// the six-digit size.
inline TBytes Lyrics3v2(size_t fields, const std::string& digits = "") {
  const TBytes body = Join({Text("LYRICSBEGIN"), Text("IND00002"), TBytes(fields, 'f')});
  std::string size = std::to_string(body.size());
  size = digits.empty() ? std::string(6 - size.size(), '0') + size : digits;
  return Join({body, Text(size), Text("LYRICS200")});
}

// An ID3v2.4 tag of `body` bytes with a footer; `marker` stands where the
// header's "ID3" should.
inline TBytes ID3v24WithFooter(size_t body, const std::string& marker = "ID3") {
  auto tenBytes = [&](const std::string& m) {
    TBytes b = Text(m);
    for (uint8_t v : {4, 0, 0x10}) b.push_back(v);
    for (int shift : {21, 14, 7, 0}) b.push_back(static_cast<uint8_t>((body >> shift) & 0x7F));
    return b;
  };
  return Join({tenBytes(marker), TBytes(body, 'b'), tenBytes("3DI")});
}

}  // namespace rillwerk::trailingtags
