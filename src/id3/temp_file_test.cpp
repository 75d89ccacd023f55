#include "id3/temp_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "platform/files.h"

using namespace rillwerk;
namespace fs = std::filesystem;

namespace {

// Points the temporary folder at a fresh folder of the test's own.
class TempFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    ::setenv("TMPDIR", dir_.Folder().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) ::setenv("TMPDIR", saved_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  std::string Name(const std::string& suffix) const { return dir_.File("TagTemp.t" + suffix); }

  testhelpers::TTempFolder dir_;
  std::optional<std::string> saved_;
};

}  // namespace

TEST_F(TempFileTest, NameSkipsExistingFilesAndFolders) {
  EXPECT_EQ(Name("00"), TagTempFileName());
  testhelpers::WriteBytes(Name("00"), {1});
  fs::create_directory(Name("01"));
  EXPECT_EQ(Name("02"), TagTempFileName());
}

TEST_F(TempFileTest, CounterIsUpperCaseHexWithAtLeastTwoDigits) {
  for (int i = 0; i < 0x10B; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", i);
    testhelpers::WriteBytes(Name(hex), {});
  }
  EXPECT_EQ(Name("10B"), TagTempFileName());
}

TEST_F(TempFileTest, CreationNeverOpensAPlantedLink) {
  const std::string victim = dir_.File("victim");
  testhelpers::WriteBytes(victim, {'k', 'e', 'e', 'p'});
  fs::create_symlink(victim, Name("00"));                 // a link to a file
  fs::create_symlink(dir_.File("nowhere"), Name("01"));  // a dangling link
  {
    TTempFile temp;
    EXPECT_EQ(Name("02"), temp.FileName());
    temp.Stream().WriteBuffer("xyz", 3);
    auto perms = fs::status(temp.FileName()).permissions();
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, perms);
  }
  EXPECT_EQ((std::vector<uint8_t>{'k', 'e', 'e', 'p'}), testhelpers::ReadBytes(victim));
  EXPECT_FALSE(fs::exists(dir_.File("nowhere")));
  EXPECT_FALSE(fs::exists(Name("02")));
}

TEST_F(TempFileTest, DeletedUnlessKept) {
  std::string dropped, kept;
  {
    TTempFile a, b;
    dropped = a.FileName();
    kept = b.FileName();
    EXPECT_NE(dropped, kept);
    b.Stream().WriteBuffer("audio", 5);
    b.Keep(true);
  }
  EXPECT_FALSE(fs::exists(dropped));
  EXPECT_EQ((std::vector<uint8_t>{'a', 'u', 'd', 'i', 'o'}), testhelpers::ReadBytes(kept));
}

TEST_F(TempFileTest, MissingTemporaryFolderRaises) {
  ::setenv("TMPDIR", dir_.File("missing").c_str(), 1);
  EXPECT_THROW(TTempFile(), platform::EStreamError);
}
