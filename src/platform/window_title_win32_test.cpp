#include "platform/window_title.h"

#include <gtest/gtest.h>

#include "platform/wide_win32.h"

namespace platform {
namespace {

// What reaches standard output while `body` runs with a pipe in its place.
template <typename F>
std::string StdoutOf(F body) {
  HANDLE read = nullptr, write = nullptr;
  EXPECT_TRUE(::CreatePipe(&read, &write, nullptr, 1 << 16));
  THandle reader(read);
  HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, write);
  body();
  ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
  ::CloseHandle(write);
  std::string bytes;
  char buf[256];
  DWORD got = 0;
  while (::ReadFile(read, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  return bytes;
}

void ShowAndEnd() {
  TRunProgress progress;
  progress.Show("sondrel – 1/2 – 50 %", 50);
  progress.Show("sondrel – 2/2 – 100 %", 100);
}

// The taskbar part needs a console window, which wine has only in a
// terminal (the end-to-end test); here the whole object must fail soft.
TEST(RunProgressWin32, WithoutAConsoleNothingIsWritten) {
  EXPECT_EQ(StdoutOf(ShowAndEnd), "");
  ::SetEnvironmentVariableW(L"WT_SESSION", L"5e2c3a4b-0000-4000-8000-000000000001");
  EXPECT_EQ(StdoutOf(ShowAndEnd), "");
  ::SetEnvironmentVariableW(L"WT_SESSION", nullptr);
}

}  // namespace
}  // namespace platform
