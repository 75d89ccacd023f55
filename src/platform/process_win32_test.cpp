#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "helpers/temp_folder_win32.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

using testhelpers::TWinTempFolder;
using testhelpers::WriteFileAt;

// The helpers below run in processes of their own, started from the tests
// with this program and a filter; they are disabled in a normal run. The
// file they report to comes in the environment.
constexpr wchar_t kReportVariable[] = L"SONDREL_TEST_REPORT";
constexpr DWORD kHelperLifeMs = 60000;

std::string Cmd() {
  wchar_t buf[MAX_PATH];
  UINT n = ::GetSystemDirectoryW(buf, MAX_PATH);
  return Narrow(std::wstring_view(buf, n)) + "\\cmd.exe";
}

std::string ReportFile() {
  wchar_t buf[MAX_PATH];
  const DWORD n = ::GetEnvironmentVariableW(kReportVariable, buf, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::string() : Narrow(std::wstring_view(buf, n));
}

std::vector<std::string> HelperArgs(const std::string& test) {
  return {ProgramPath(), "--gtest_also_run_disabled_tests",
          "--gtest_filter=ProcessWin32Helper.DISABLED_" + test};
}

std::string ReadSmallFile(const std::string& path) {
  THandle h(::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr));
  char buf[64];
  DWORD got = 0;
  if (!h.Valid() || !::ReadFile(h.Get(), buf, sizeof buf, &got, nullptr)) return {};
  return std::string(buf, got);
}

// The process id a helper wrote to `path`; 0 when none came within 30 s.
DWORD AwaitReportedPid(const std::string& path) {
  for (int i = 0; i < 300; ++i) {
    const std::string text = ReadSmallFile(path);
    if (!text.empty() && text.back() == '\n') return static_cast<DWORD>(std::stoul(text));
    ::Sleep(100);
  }
  return 0;
}

// Writes this process's id to the report file and keeps it open, as an
// encoder keeps its output, then waits to be killed.
TEST(ProcessWin32Helper, DISABLED_Sleeps) {
  THandle report(::CreateFileW(Widen(ReportFile()).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                               nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  const std::string pid = std::to_string(::GetCurrentProcessId()) + "\n";
  DWORD put = 0;
  if (report.Valid()) ::WriteFile(report.Get(), pid.data(), static_cast<DWORD>(pid.size()), &put, nullptr);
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
  THandle null(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = null.Get();
  std::wstring line = Widen(CommandLineOf(args));
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &si, &pi))
    return THandle();
  ::CloseHandle(pi.hThread);
  return THandle(pi.hProcess);
}

// Sets the report file for the helpers started while it lives.
class TReportTo {
 public:
  explicit TReportTo(const std::string& path) {
    ::SetEnvironmentVariableW(kReportVariable, Widen(path).c_str());
  }
  ~TReportTo() { ::SetEnvironmentVariableW(kReportVariable, nullptr); }
  TReportTo(const TReportTo&) = delete;
  TReportTo& operator=(const TReportTo&) = delete;
};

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

// What Ctrl+C or closing the console window does while a batch runs: the
// encoders are killed first (a running one keeps its output open, and an
// open file cannot be removed), then the registered outputs are removed and
// the system's default action is left to end the process. Called directly:
// wine raises no console event for a program (GenerateConsoleCtrlEvent fails).
TEST(ProcessWin32, ConsoleEventKillsChildrenAndRemovesRegisteredFiles) {
  TWinTempFolder dir;
  const std::string held = dir.File("Ausgabe \xC3\xA4.mp3");
  const std::string idle = dir.File("frei.mp3");
  const std::string released = dir.File("nicht mehr angemeldet.mp3");
  const std::string unregistered = dir.File("eingabe.mp3");
  for (const auto& f : {idle, released, unregistered}) ASSERT_TRUE(WriteFileAt(f, "x"));

  TSignalCleanup cleanup;
  TRemoveOnSignal removeHeld(held);
  TRemoveOnSignal removeIdle(idle);
  { TRemoveOnSignal removedAgain(released); }
  TChildProcess sleeper;
  {
    TReportTo reportTo(held);
    ASSERT_TRUE(sleeper.Start(HelperArgs("Sleeps")));
  }
  TChildProcess waiting;  // waits for input that never comes
  ASSERT_TRUE(waiting.Start({Cmd(), "/c", "set /p antwort="}));
  ASSERT_NE(AwaitReportedPid(held), 0u);
  ASSERT_FALSE(DeleteFileAt(held)) << "the open output should not be removable";

  EXPECT_FALSE(CleanUpOnConsoleEvent(CTRL_C_EVENT));

  for (TChildProcess* child : {&sleeper, &waiting}) {
    child->Wait(50, {});
    EXPECT_EQ(child->ExitCode(), 1);  // killed, not ended on its own
  }
  EXPECT_FALSE(FileExists(held));
  EXPECT_FALSE(FileExists(idle));
  EXPECT_TRUE(FileExists(released));
  EXPECT_TRUE(FileExists(unregistered));
}

// A conversion whose encoder has just ended (Ctrl+C reaches the encoder too)
// checks and tags its output through the program's own streams, which deny
// removal, and then removes the output or puts it in place itself. The
// handler, meeting the file so held, must not return and let the process end
// with the file still there.
TEST(ProcessWin32, ConsoleEventWaitsForTheProgramsOwnHoldOnARegisteredFile) {
  TWinTempFolder dir;
  const std::string output = dir.File(".sondrel-0.tmp");
  ASSERT_TRUE(WriteFileAt(output, "x"));
  TSignalCleanup cleanup;
  auto registration = std::make_unique<TRemoveOnSignal>(output);
  auto check = std::make_unique<TFileStream>(output, TFileMode::fmOpenRead);
  ASSERT_FALSE(DeleteFileAt(output)) << "the stream should deny removal";

  // What the handler's return would leave behind: the process ends then.
  std::future<bool> leftAtReturn = std::async(std::launch::async, [&output] {
    CleanUpOnConsoleEvent(CTRL_C_EVENT);
    return FileExists(output);
  });
  // Time for the handler to meet the held file; it returns only once the
  // owner is done, so the outcome does not depend on this pause.
  leftAtReturn.wait_for(std::chrono::milliseconds(500));
  check.reset();
  DeleteFileAt(output);
  registration.reset();
  EXPECT_FALSE(leftAtReturn.get()) << "the handler gave up on a file its own process held";
}

// A batch may go on starting encoders while the handler runs (it waits, see
// above); such a child is neither killed by it nor is its output removable.
TEST(ProcessWin32, NoChildStartsOnceAConsoleEventIsHandled) {
  {
    TSignalCleanup cleanup;
    EXPECT_FALSE(CleanUpOnConsoleEvent(CTRL_CLOSE_EVENT));
    TChildProcess late;
    EXPECT_FALSE(late.Start({Cmd(), "/c", "exit 3"}));
    EXPECT_FALSE(late.Started());
    EXPECT_EQ(late.ErrorCode(), ERROR_OPERATION_ABORTED);
  }
  TChildProcess nextBatch;
  ASSERT_TRUE(nextBatch.Start({Cmd(), "/c", "exit 3"}));
  nextBatch.Wait(50, {});
  EXPECT_EQ(nextBatch.ExitCode(), 3);
}

TEST(ProcessWin32, EncoderCommandLineQuotesExactlyThePaths) {
  EXPECT_EQ(CommandLineOf({"C:\\Program Files\\Sondrel\\ffmpeg.exe", "-i", "D:\\Hörspiele\\a b.mp3",
                           "-ab", "128k", "-ar", "44100", "-acodec", "mp3",
                           "E:\\Neu\\a b.mp3", "-y"}),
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

TEST(ProcessWin32, InputReachesTheChild) {
  TChildProcess child;
  // The child ends when its input says so.
  ASSERT_TRUE(child.Start({Cmd(), "/c", "set /p antwort=& if defined antwort (exit 7) else (exit 1)"}));
  EXPECT_TRUE(child.WriteInput("q\r\n"));
  child.Wait(50, {});
  EXPECT_EQ(child.ExitCode(), 7);
  EXPECT_FALSE(child.WriteInput("q"));  // after the end nothing is written
}

TEST(ProcessWin32, StartFailureGivesTheSystemErrorCode) {
  TChildProcess child;
  EXPECT_FALSE(child.Start({"C:\\gibt\\es\\nicht\\ffmpeg.exe", "-y"}));
  EXPECT_FALSE(child.Started());
  EXPECT_TRUE(child.ErrorCode() == ERROR_PATH_NOT_FOUND || child.ErrorCode() == ERROR_FILE_NOT_FOUND)
      << child.ErrorCode();
}

}  // namespace
}  // namespace platform
