#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/places.h"
#include "platform/wide_win32.h"

namespace platform {
namespace {

TEST(PlacesWin32, ProgramPathIsThisExecutable) {
  const std::string self = ProgramPath();
  EXPECT_TRUE(FileExists(self));
  EXPECT_EQ(ExtractFileExt(self), ".exe");
  EXPECT_EQ(self.find('/'), std::string::npos);
}

// The base for a log among the user's state, as elsewhere: absolute, with
// the delimiter, existing; the program's own folder below it is the
// caller's and is not made here.
TEST(PlacesWin32, UserStateFolderIsTheLocalApplicationData) {
  const std::string state = UserStateFolder();
  ASSERT_FALSE(state.empty());
  EXPECT_EQ(state.back(), '\\');
  EXPECT_EQ(FullPath(state), state);
  EXPECT_TRUE(FolderExists(state));
  EXPECT_TRUE(FolderWritable(state));
  wchar_t env[MAX_PATH];
  const DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", env, MAX_PATH);
  if (n > 0 && n < MAX_PATH) {
    // The same folder, whatever the letter case.
    const std::string expected = IncludeTrailingDelimiter(Narrow(std::wstring_view(env, n)));
    EXPECT_TRUE(PathInFolder(state, expected) && PathInFolder(expected, state)) << state;
  }
}

}  // namespace
}  // namespace platform
