#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

std::string Cmd() {
  wchar_t buf[MAX_PATH];
  UINT n = ::GetSystemDirectoryW(buf, MAX_PATH);
  return Narrow(std::wstring_view(buf, n)) + "\\cmd.exe";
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
