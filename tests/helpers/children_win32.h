// Helpers of the Windows process tests: a helper program (this test
// program, running one of its disabled tests) that tells the test its
// process id through a file, and the system's command interpreter.
#pragma once

#include <string>
#include <vector>

#include "platform/places.h"
#include "platform/wide_win32.h"

namespace testhelpers {

// The helpers run in processes of their own, started from the tests with
// this program and a filter (ProcessWin32Helper.DISABLED_<name>, in
// process_win32_test.cpp); they are disabled in a normal run. The file they
// report to comes in the environment.
inline constexpr wchar_t kReportVariable[] = L"SONDREL_TEST_REPORT";
inline constexpr DWORD kHelperLifeMs = 60000;

inline std::string Cmd() {
  wchar_t buf[MAX_PATH];
  UINT n = ::GetSystemDirectoryW(buf, MAX_PATH);
  return platform::Narrow(std::wstring_view(buf, n)) + "\\cmd.exe";
}

inline std::string ReportFile() {
  wchar_t buf[MAX_PATH];
  const DWORD n = ::GetEnvironmentVariableW(kReportVariable, buf, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::string() : platform::Narrow(std::wstring_view(buf, n));
}

inline std::vector<std::string> HelperArgs(const std::string& test) {
  return {platform::ProgramPath(), "--gtest_also_run_disabled_tests",
          "--gtest_filter=ProcessWin32Helper.DISABLED_" + test};
}

inline std::string ReadSmallFile(const std::string& path) {
  platform::THandle h(::CreateFileW(platform::Widen(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
  char buf[64];
  DWORD got = 0;
  if (!h.Valid() || !::ReadFile(h.Get(), buf, sizeof buf, &got, nullptr)) return {};
  return std::string(buf, got);
}

// The process id a helper wrote to `path`; 0 when none came within 30 s.
inline DWORD AwaitReportedPid(const std::string& path) {
  for (int i = 0; i < 300; ++i) {
    const std::string text = ReadSmallFile(path);
    if (!text.empty() && text.back() == '\n') return static_cast<DWORD>(std::stoul(text));
    ::Sleep(100);
  }
  return 0;
}

// Sets the report file for the helpers started while it lives.
class TReportTo {
 public:
  explicit TReportTo(const std::string& path) {
    ::SetEnvironmentVariableW(kReportVariable, platform::Widen(path).c_str());
  }
  ~TReportTo() { ::SetEnvironmentVariableW(kReportVariable, nullptr); }
  TReportTo(const TReportTo&) = delete;
  TReportTo& operator=(const TReportTo&) = delete;
};

}  // namespace testhelpers
