#include <iostream>
#include <streambuf>

#include "platform/console_streams.h"
#include "platform/unicode.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

bool IsConsole(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode);
}

// Collects what the stream is given and hands it to the console whenever
// the stream is flushed (std::cerr after every output).
class TConsoleBuffer : public std::streambuf {
 public:
  explicit TConsoleBuffer(HANDLE console) : FConsole(console) {}
  ~TConsoleBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) FPending += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    FPending.append(text, static_cast<size_t>(count));
    return count;
  }
  int sync() override {
    const std::u16string text = TakeConsoleText(FPending);
    const auto* data = reinterpret_cast<const wchar_t*>(text.data());
    size_t done = 0;
    while (done < text.size()) {
      DWORD put = 0;
      const DWORD count = static_cast<DWORD>(std::min<size_t>(text.size() - done, 8192));
      if (!::WriteConsoleW(FConsole, data + done, count, &put, nullptr) || put == 0) return -1;
      done += put;
    }
    return 0;
  }

 private:
  HANDLE FConsole;
  std::string FPending;
};

// One standard stream led to the console while the object lives.
class TLedStream {
 public:
  TLedStream(std::ostream& stream, DWORD handle) : FStream(stream) {
    const HANDLE h = ::GetStdHandle(handle);
    if (!IsConsole(h)) return;
    FStream.flush();
    FBuffer = std::make_unique<TConsoleBuffer>(h);
    FFormer = FStream.rdbuf(FBuffer.get());
  }
  ~TLedStream() {
    if (!FBuffer) return;
    FStream.flush();
    FStream.rdbuf(FFormer);
  }
  TLedStream(const TLedStream&) = delete;
  TLedStream& operator=(const TLedStream&) = delete;

 private:
  std::ostream& FStream;
  std::unique_ptr<TConsoleBuffer> FBuffer;
  std::streambuf* FFormer = nullptr;
};

}  // namespace

struct TConsoleStreams::TState {
  TLedStream out{std::cout, STD_OUTPUT_HANDLE};
  TLedStream err{std::cerr, STD_ERROR_HANDLE};
};

TConsoleStreams::TConsoleStreams() : FState(std::make_unique<TState>()) {}
TConsoleStreams::~TConsoleStreams() = default;

std::u16string TakeConsoleText(std::string& pending) {
  // Behind the last lead byte may stand a character that is not complete yet.
  size_t complete = pending.size();
  for (size_t back = 1; back <= 3 && back <= pending.size(); ++back) {
    const auto byte = static_cast<unsigned char>(pending[pending.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    if (Utf8LengthByLead(byte) > back) complete = pending.size() - back;
    break;
  }
  std::u16string text;
  for (char16_t c : Utf8ToUtf16(std::string_view(pending).substr(0, complete))) {
    if (c == u'\n') text += u'\r';
    text += c;
  }
  pending.erase(0, complete);
  return text;
}

}  // namespace platform
