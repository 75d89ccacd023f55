// POSIX: links and files of other users under the names of temporary files.
#include <gtest/gtest.h>

#include <filesystem>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "platform/files.h"
#include "platform/held_file.h"
#include "platform/stream.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Under a temporary's name anyone who may write the folder can put a link
// (to any file) or a file of their own. It is taken for no leftover of the
// user's: not removed, not opened, its target untouched.
TEST(OwnFiles, LinksAndOtherUsersFilesAreNotTheUsersOwn) {
  testhelpers::TTempFolder dir("sondrel-own"), elsewhere("sondrel-victim");
  const std::string victim = elsewhere.File("victim");
  testhelpers::WriteText(victim, "not to be touched");
  const std::string link = dir.File("link");
  fs::create_symlink(victim, link);
  const std::string dangling = dir.File("dangling");
  fs::create_symlink(dir.File("nowhere"), dangling);
  const std::string others = dir.File("others");
  testhelpers::WriteText(others, "another user's");
  ASSERT_EQ(0, testhelpers::RunTool({"chown", "65534:65534", others}).status);
  const std::string own = dir.File("own");
  testhelpers::WriteText(own, "the user's");

  for (const std::string& name : {link, dangling, others}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(NameExists(name));
    EXPECT_FALSE(OwnPlainFile(name));
    EXPECT_THROW(TFileStream(name, TFileMode::fmOpenOwn), EStreamError);
    EXPECT_FALSE(RemoveUnheld(name));
    EXPECT_TRUE(fs::exists(fs::symlink_status(name)));
  }
  EXPECT_TRUE(IsLink(link));
  EXPECT_TRUE(IsLink(dangling));
  EXPECT_FALSE(IsLink(others));
  EXPECT_EQ("not to be touched", testhelpers::ReadText(victim));

  EXPECT_TRUE(OwnPlainFile(own));
  TFileStream opened(own, TFileMode::fmOpenOwn);
  opened.SetPosition(opened.GetSize());
  opened.WriteBuffer("!", 1);
  opened.Close();
  EXPECT_EQ("the user's!", testhelpers::ReadText(own));
  EXPECT_TRUE(RemoveUnheld(own));
  EXPECT_FALSE(NameExists(own));
}

}  // namespace
}  // namespace platform
