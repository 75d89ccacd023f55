/*
 * Converts in two steps with UTF-16 between them: Decode goes from code page bytes to wide text to
 * UTF-8, Encode the other way round. Each asks the system for the needed length first and fills a
 * buffer of just that size with a second call. The public functions differ only in how they name
 * the code page; the ANSI shorthands drop the result flag.
 */
#include "platform/codepage.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

UINT Resolve(uint32_t codePage) { return codePage == 0 ? ::GetACP() : codePage; }

bool Decode(std::string_view bytes, UINT cp, std::string& out) {
  out.clear();
  // Tested before the empty case, so an unknown code page fails even when there is nothing to
  // convert.
  if (!::IsValidCodePage(cp)) return false;
  if (bytes.empty()) return true;
  // With a length given, no terminating zero is expected or counted, and zeros inside the text are
  // converted too. A length of 0 would be an error to the system, hence the early return for empty
  // input.
  const int n = static_cast<int>(bytes.size());
  int need = ::MultiByteToWideChar(cp, MB_PRECOMPOSED, bytes.data(), n, nullptr, 0);
  if (need <= 0) {
    // Some code pages (UTF-8, the ISO-2022 family) refuse MB_PRECOMPOSED.
    need = ::MultiByteToWideChar(cp, 0, bytes.data(), n, nullptr, 0);
    if (need <= 0) return false;
    std::wstring wide(static_cast<size_t>(need), L'\0');
    ::MultiByteToWideChar(cp, 0, bytes.data(), n, wide.data(), need);
    out = Narrow(wide);
    return true;
  }
  std::wstring wide(static_cast<size_t>(need), L'\0');
  ::MultiByteToWideChar(cp, MB_PRECOMPOSED, bytes.data(), n, wide.data(), need);
  out = Narrow(wide);
  return true;
}

bool Encode(std::string_view text, UINT cp, std::string& out) {
  out.clear();
  if (!::IsValidCodePage(cp)) return false;
  std::wstring wide = Widen(text);
  if (wide.empty()) return true;
  const int n = static_cast<int>(wide.size());
  // UTF-8 and UTF-7 take neither a default character nor flags. Elsewhere
  // a character without counterpart becomes '?', never a look-alike.
  const bool utf = cp == CP_UTF8 || cp == CP_UTF7;
  const char* fallback = utf ? nullptr : "?";
  const DWORD flags = utf ? 0 : WC_NO_BEST_FIT_CHARS;
  int need = ::WideCharToMultiByte(cp, flags, wide.data(), n, nullptr, 0, fallback, nullptr);
  if (need <= 0) return false;
  out.resize(static_cast<size_t>(need));
  ::WideCharToMultiByte(cp, flags, wide.data(), n, out.data(), need, fallback, nullptr);
  return true;
}

}  // namespace

bool CodePageToUtf8(std::string_view bytes, uint32_t codePage, std::string& out) {
  return Decode(bytes, Resolve(codePage), out);
}

bool Utf8ToCodePage(std::string_view text, uint32_t codePage, std::string& out) {
  return Encode(text, Resolve(codePage), out);
}

std::string AnsiToUtf8(std::string_view bytes) {
  std::string out;
  Decode(bytes, ::GetACP(), out);
  return out;
}

std::string Utf8ToAnsi(std::string_view text) {
  std::string out;
  Encode(text, ::GetACP(), out);
  return out;
}

}  // namespace platform
