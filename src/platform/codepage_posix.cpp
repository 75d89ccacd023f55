#include <errno.h>
#include <iconv.h>

#include <memory>
#include <vector>

#include "platform/codepage.h"
#include "platform/unicode.h"

namespace platform {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five the code page leaves undefined map
// to the C1 control of the same value, as Windows' converter does.
// clang-format off
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
// clang-format on

void Decode1252(std::string_view bytes, std::string& out) {
  out.clear();
  out.reserve(bytes.size());
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    char32_t cp = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b;
    AppendUtf8(out, cp);
  }
}

void Encode1252(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (char32_t cp : Utf8ToUtf32(text)) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    char byte = '?';
    for (int i = 0; i < 32; ++i) {
      if (kCp1252High[i] == cp) {
        byte = static_cast<char>(0x80 + i);
        break;
      }
    }
    out += byte;
  }
}

// iconv's name for a Windows code-page number; empty when unknown here.
std::string IconvName(uint32_t codePage) {
  if (codePage >= 1250 && codePage <= 1258) return "CP" + std::to_string(codePage);
  switch (codePage) {
    // clang-format off
    case 437: case 737: case 775: case 850: case 852: case 855: case 857: case 860:
    case 861: case 862: case 863: case 864: case 865: case 866: case 869: case 874:
    case 932: case 936: case 949: case 950:
      // clang-format on
      return "CP" + std::to_string(codePage);
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 10000: return "MACINTOSH";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932: return "EUC-JP";
    case 50220: return "ISO-2022-JP";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 65001: return "UTF-8";
  }
  if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
  return {};
}

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle Open(const std::string& to, const std::string& from) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return IconvHandle(cd);
}

// Runs iconv over all of `in`; on a byte it cannot convert, `onBad` appends a
// stand-in to the output and the input moves on by `skip` bytes.
template <typename OnBad>
void Convert(iconv_t cd, std::string_view in, std::string& out, size_t skip, OnBad onBad) {
  out.clear();
  std::vector<char> chunk(4 * in.size() + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = chunk.data();
    size_t dstLeft = chunk.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(chunk.data(), dst - chunk.data());
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    onBad(out);  // EILSEQ or EINVAL (truncated sequence at the end)
    size_t n = std::min(skip, srcLeft);
    src += n;
    srcLeft -= n;
  }
}

}  // namespace

bool CodePageToUtf8(std::string_view bytes, uint32_t codePage, std::string& out) {
  if (codePage == 0 || codePage == kAnsiCodePage) {
    Decode1252(bytes, out);
    return true;
  }
  std::string name = IconvName(codePage);
  IconvHandle cd = name.empty() ? nullptr : Open("UTF-8", name);
  if (!cd) {
    out.clear();
    return false;
  }
  Convert(static_cast<iconv_t>(cd.get()), bytes, out, 1,
          [](std::string& o) { AppendUtf8(o, 0xFFFD); });
  return true;
}

bool Utf8ToCodePage(std::string_view text, uint32_t codePage, std::string& out) {
  if (codePage == 0 || codePage == kAnsiCodePage) {
    Encode1252(text, out);
    return true;
  }
  std::string name = IconvName(codePage);
  IconvHandle cd = name.empty() ? nullptr : Open(name, "UTF-8");
  if (!cd) {
    out.clear();
    return false;
  }
  // Work character by character so an unmappable one becomes a single '?'.
  std::string piece;
  out.clear();
  for (char32_t cp : Utf8ToUtf32(text)) {
    std::string one;
    AppendUtf8(one, cp);
    Convert(static_cast<iconv_t>(cd.get()), one, piece, one.size(),
            [](std::string& o) { o += '?'; });
    out += piece;
  }
  return true;
}

std::string AnsiToUtf8(std::string_view bytes) {
  std::string out;
  Decode1252(bytes, out);
  return out;
}

std::string Utf8ToAnsi(std::string_view text) {
  std::string out;
  Encode1252(text, out);
  return out;
}

}  // namespace platform
