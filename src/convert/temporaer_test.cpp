#include "convert/temporaer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "helpers/files.h"
#include "helpers/temp_folder.h"
#include "helpers/tools.h"
#include "platform/held_file.h"
#include "platform/paths.h"

namespace sondrel {
namespace {

namespace fs = std::filesystem;

// What a killed run left: a temporary made and let go of, never renamed.
std::string Liegengeblieben(const std::string& ordner, const std::string& inhalt) {
  TTemporaerDatei t;
  EXPECT_TRUE(t.LegeAn(ordner));
  testhelpers::WriteText(t.Name(), inhalt);
  t.Freigeben();
  return t.Name();
}

// The names given carry their check; a name of the user's that looks like
// one (an older kind, typed by hand, one digit off) does not.
TEST(Temporaer, NamesThatAreTemporaries) {
  testhelpers::TTempFolder dir("sondrel-temp");
  std::set<std::string> gegeben;
  for (int i = 0; i < 50; ++i) {
    const std::string name = platform::ExtractFileName(Liegengeblieben(dir.Folder(), "x"));
    EXPECT_TRUE(IstTemporaerName(name)) << name;
    gegeben.insert(name);
  }
  EXPECT_EQ(50u, gegeben.size());

  const std::string echt = *gegeben.begin();
  std::vector<std::string> keine = {
      ".sondrel-0.tmp",
      ".sondrel-5.tmp",
      ".sondrel-123456789.tmp",
      ".sondrel-0123456789abcdef.tmp",
      ".sondrel-.tmp",
      "sondrel-0.tmp",
      echt + ".mp3",
      "x" + echt,
      echt.substr(0, echt.size() - 4) + ".TMP",
  };
  std::string gross = echt;
  for (char& c : gross) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  keine.push_back(gross);
  for (size_t at = 9; at < 9 + 16; ++at) {
    std::string daneben = echt;
    daneben[at] = daneben[at] == '0' ? '1' : '0';
    keine.push_back(daneben);
  }
  for (const auto& name : keine) EXPECT_FALSE(IstTemporaerName(name)) << name;
}

// Conversions side by side, in this run or another, each get a name of their
// own. EntferneReste removes what a killed run left, and nothing else: not
// a held one, nor a file of the user's under a name like one, nor another
// user's file, nor a link (which it does not follow) or a folder.
TEST(Temporaer, ExclusiveNamesAndOnlyLeftoversRemoved) {
  testhelpers::TTempFolder dir("sondrel-temp"), anderswo("sondrel-victim");
  const std::string ordner = dir.Folder();
  const std::string links = Liegengeblieben(ordner, "left by a killed run");
  TTemporaerDatei a, b;
  ASSERT_TRUE(a.LegeAn(ordner));
  ASSERT_TRUE(b.LegeAn(ordner));
  EXPECT_NE(a.Name(), b.Name());
  const std::string ordnerName = Liegengeblieben(ordner, "");
  fs::remove(ordnerName);
  fs::create_directory(ordnerName);
  // Wine knows no other owners and makes no symbolic links.
  const bool posix = !testhelpers::kUnderWindows;
  const std::string fremd = Liegengeblieben(ordner, "another user's");
  if (posix) {
    ASSERT_EQ(0, testhelpers::RunTool({"chown", "65534:65534", fremd}).status);
  }
  const std::string opfer = anderswo.File("victim");
  testhelpers::WriteText(opfer, "not to be touched");
  const std::string verweis = Liegengeblieben(ordner, "");
  if (posix) {
    fs::remove(verweis);
    fs::create_symlink(opfer, verweis);
  }
  const std::vector<std::string> desBenutzers = {ordner + ".sondrel-1.tmp", ordner + "eins.mp3",
                                                 ordner + ".sondrel-0123456789abcdef.tmp"};
  for (const auto& name : desBenutzers) testhelpers::WriteText(name, "the user's own");

  EntferneReste(ordner);
  EXPECT_FALSE(fs::exists(links));
  for (const std::string& bleibt : {a.Name(), b.Name(), ordnerName})
    EXPECT_TRUE(fs::exists(bleibt)) << bleibt;
  if (posix) {
    EXPECT_TRUE(fs::exists(fremd));
    EXPECT_TRUE(fs::is_symlink(verweis));
  }
  EXPECT_EQ("not to be touched", testhelpers::ReadText(opfer));
  for (const auto& name : desBenutzers) EXPECT_EQ("the user's own", testhelpers::ReadText(name));

  // No folder: nothing to do, and none is made.
  EXPECT_NO_THROW(EntferneReste(ordner + testhelpers::Native("fehlt/")));
  EXPECT_FALSE(fs::exists(ordner + "fehlt"));
}

// A finished temporary is still held once it has the output's name, until
// it is let go of; one removed while held is gone.
TEST(Temporaer, HeldUntilItIsTheOutput) {
  testhelpers::TTempFolder dir("sondrel-temp");
  const std::string ordner = dir.Folder();
  TTemporaerDatei t;
  ASSERT_TRUE(t.LegeAn(ordner));
  const std::string temporaer = t.Name();
  ASSERT_TRUE(t.BenenneUm(ordner + "x.mp3"));
  EXPECT_EQ(ordner + "x.mp3", t.Name());
  EXPECT_FALSE(fs::exists(temporaer));
  EXPECT_FALSE(platform::RemoveUnheld(t.Name()));
  t.Freigeben();
  EXPECT_TRUE(platform::RemoveUnheld(ordner + "x.mp3"));

  TTemporaerDatei weg;
  ASSERT_TRUE(weg.LegeAn(ordner));
  EXPECT_TRUE(weg.Entferne());
  // Windows takes the name away when the file is let go of.
  if (testhelpers::kUnderWindows) weg.Freigeben();
  EXPECT_FALSE(fs::exists(weg.Name()));
}

TEST(Temporaer, NoFolderNoName) {
  testhelpers::TTempFolder dir("sondrel-temp");
  TTemporaerDatei t;
  EXPECT_FALSE(t.LegeAn(dir.File("fehlt/")));
  EXPECT_NE(t.ErrorCode(), 0);
}

}  // namespace
}  // namespace sondrel
