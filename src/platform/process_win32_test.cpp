#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "helpers/children_win32.h"
#include "helpers/temp_folder_win32.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

using testhelpers::AwaitReportedPid;
using testhelpers::Cmd;
using testhelpers::HelperArgs;
using testhelpers::kHelperLifeMs;
using testhelpers::ReportFile;
using testhelpers::TReportTo;
using testhelpers::TWinTempFolder;

// Writes this process's id to the report file and keeps it open, as an
// encoder keeps its output, then waits to be killed.
TEST(ProcessWin32Helper, DISABLED_Sleeps) {
  THandle report(::CreateFileW(Widen(ReportFile()).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  const std::string pid = std::to_string(::GetCurrentProcessId()) + "\n";
  DWORD put = 0;
  if (report.Valid())
    ::WriteFile(report.Get(), pid.data(), static_cast<DWORD>(pid.size()), &put, nullptr);
  ::Sleep(kHelperLifeMs);
}

// Starts a sleeper as an encoder is started, then waits to be killed itself.
TEST(ProcessWin32Helper, DISABLED_StartsASleeper) {
  TChildProcess sleeper;
  ASSERT_TRUE(sleeper.Start(HelperArgs("Sleeps")));
  ::Sleep(kHelperLifeMs);
}

// Starts `args` as an ordinary program (not in this process's job), its
// output discarded.
THandle StartPlain(const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  THandle null(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = null.Get();
  std::wstring line = Widen(CommandLineOf(args));
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi))
    return THandle();
  ::CloseHandle(pi.hThread);
  return THandle(pi.hProcess);
}

// Starts a sleeper as a wrapper script starts the real encoder, and ends
// once the sleeper runs.
TEST(ProcessWin32Helper, DISABLED_StartsAPlainSleeperAndEnds) {
  THandle sleeper = StartPlain(HelperArgs("Sleeps"));
  if (sleeper.Valid()) AwaitReportedPid(ReportFile());
}

// What the child started ends with it: a wrapper's encoder left running.
TEST(ProcessWin32, WhatTheChildStartedEndsWithIt) {
  TWinTempFolder dir;
  const std::string report = dir.File("pid.txt");
  TChildProcess wrapper;
  {
    TReportTo reportTo(report);
    ASSERT_TRUE(wrapper.Start(HelperArgs("StartsAPlainSleeperAndEnds")));
  }
  wrapper.Wait(50, {});
  EXPECT_EQ(wrapper.ExitCode(), 0);
  const DWORD pid = AwaitReportedPid(report);
  ASSERT_NE(pid, 0u) << "the sleeper never started";
  THandle sleeper(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
  if (!sleeper.Valid()) return;  // gone already, its number free
  const DWORD ended = ::WaitForSingleObject(sleeper.Get(), 10000);
  if (ended != WAIT_OBJECT_0) ::TerminateProcess(sleeper.Get(), 1);
  EXPECT_EQ(ended, static_cast<DWORD>(WAIT_OBJECT_0)) << "the sleeper outlived the wrapper";
}

// The encoder dies with the program, also when the program is killed and
// runs no cleanup of its own.
TEST(ProcessWin32, ChildDiesWhenItsStarterIsKilled) {
  TWinTempFolder dir;
  const std::string report = dir.File("pid.txt");
  THandle starter;
  {
    TReportTo reportTo(report);
    starter = StartPlain(HelperArgs("StartsASleeper"));
  }
  ASSERT_TRUE(starter.Valid());
  const DWORD pid = AwaitReportedPid(report);
  ASSERT_NE(pid, 0u) << "the sleeper never started";
  THandle sleeper(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
  ASSERT_TRUE(sleeper.Valid());
  EXPECT_EQ(::WaitForSingleObject(sleeper.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  ASSERT_TRUE(::TerminateProcess(starter.Get(), 9));
  ASSERT_EQ(::WaitForSingleObject(starter.Get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  const DWORD ended = ::WaitForSingleObject(sleeper.Get(), 10000);
  if (ended != WAIT_OBJECT_0) ::TerminateProcess(sleeper.Get(), 1);
  EXPECT_EQ(ended, static_cast<DWORD>(WAIT_OBJECT_0)) << "the sleeper outlived its starter";
}

TEST(ProcessWin32, EncoderCommandLineQuotesExactlyThePaths) {
  EXPECT_EQ(
      CommandLineOf({"C:\\Program Files\\Sondrel\\ffmpeg.exe", "-i", "D:\\Hörspiele\\a b.mp3",
                     "-ab", "128k", "-ar", "44100", "-acodec", "mp3", "E:\\Neu\\a b.mp3", "-y"}),
      "\"C:\\Program Files\\Sondrel\\ffmpeg.exe\" -i \"D:\\Hörspiele\\a b.mp3\" -ab 128k "
      "-ar 44100 -acodec mp3 \"E:\\Neu\\a b.mp3\" -y");
}

TEST(ProcessWin32, ExitCodeAndErrorOutputOfAChild) {
  TChildProcess child;
  ASSERT_TRUE(child.Start({Cmd(), "/c", "echo Fehler 1>&2& exit 3"}));
  std::string err;
  int slices = 0;
  child.Wait(50, [&] {
    ++slices;
    child.ReadAvailable(err);
  });
  EXPECT_TRUE(child.Ended());
  EXPECT_GE(slices, 1);
  EXPECT_EQ(child.ExitCode(), 3);
  EXPECT_EQ(err.substr(0, 6), "Fehler") << err;
  EXPECT_EQ(child.ErrorCode(), 0);
}

TEST(ProcessWin32, OutputWithTheErrorsArrivesInTheirPipe) {
  TChildProcess child;
  ASSERT_TRUE(
      child.Start({Cmd(), "/c", "echo Version 1& echo Fehler 1>&2"}, TChildOutput::WithErrors));
  std::string both;
  child.Wait(50, [&] { child.ReadAvailable(both); });
  EXPECT_EQ(child.ExitCode(), 0);
  EXPECT_EQ(both.substr(0, 9), "Version 1") << both;
  EXPECT_NE(both.find("Fehler"), std::string::npos) << both;
}

TEST(ProcessWin32, InputReachesTheChild) {
  TChildProcess child;
  // The child ends when its input says so.
  ASSERT_TRUE(
      child.Start({Cmd(), "/c", "set /p antwort=& if defined antwort (exit 7) else (exit 1)"}));
  EXPECT_TRUE(child.WriteInput("q\r\n"));
  child.Wait(50, {});
  EXPECT_EQ(child.ExitCode(), 7);
  EXPECT_FALSE(child.WriteInput("q"));  // after the end nothing is written
}

TEST(ProcessWin32, StartFailureGivesTheSystemErrorCode) {
  TChildProcess child;
  EXPECT_FALSE(child.Start({"C:\\gibt\\es\\nicht\\ffmpeg.exe", "-y"}));
  EXPECT_FALSE(child.Started());
  EXPECT_TRUE(child.ErrorCode() == ERROR_PATH_NOT_FOUND ||
              child.ErrorCode() == ERROR_FILE_NOT_FOUND)
      << child.ErrorCode();
}

}  // namespace
}  // namespace platform
