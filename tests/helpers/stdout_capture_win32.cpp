#include <string>

#include "helpers/stdout_capture.h"
#include "platform/codepage.h"
#include "platform/wide_win32.h"

namespace testhelpers {
namespace {

// GoogleTest reads its capture back in text mode, which drops the CR of
// every CR LF; this one keeps the bytes, in a file of its own.
struct TCapture {
  HANDLE former = nullptr;
  HANDLE file = INVALID_HANDLE_VALUE;
};

TCapture& Capture() {
  static TCapture capture;
  return capture;
}

}  // namespace

void CaptureStdout() {
  wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
  ::GetTempPathW(MAX_PATH + 1, folder);
  ::GetTempFileNameW(folder, L"out", 0, name);
  TCapture& c = Capture();
  c.file =
      ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  c.former = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, c.file);
}

std::string CapturedStdout() {
  TCapture& c = Capture();
  ::SetStdHandle(STD_OUTPUT_HANDLE, c.former);
  std::string bytes;
  if (c.file == INVALID_HANDLE_VALUE) return bytes;
  ::SetFilePointer(c.file, 0, nullptr, FILE_BEGIN);
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(c.file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    bytes.append(buffer, got);
  ::CloseHandle(c.file);
  c.file = INVALID_HANDLE_VALUE;
  return bytes;
}

std::string AsRedirected(const std::string& utf8) { return platform::Utf8ToAnsi(utf8); }

}  // namespace testhelpers
