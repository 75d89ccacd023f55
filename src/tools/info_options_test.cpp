#include "tools/info_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sondrel {
namespace {

constexpr int kRun = -1;  // the command line is taken: the run goes on

// The exit code ParseInfoCommandLine asks for, or kRun.
int Parse(std::vector<std::string> arguments, TInfoOptions& options) {
  arguments.insert(arguments.begin(), "sondrel-info");
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const TParseResult result =
      ParseInfoCommandLine(static_cast<int>(arguments.size()), argv.data(), options);
  return result.outcome == TParseOutcome::Run ? kRun : result.exitCode;
}

int Parse(const std::vector<std::string>& arguments) {
  TInfoOptions options;
  return Parse(arguments, options);
}

// --set and --delete keep their order among each other; the value of --set
// runs from the first "=" on, so it may hold "=" itself.
TEST(InfoOptions, FrameEditsInTheOrderGiven) {
  TInfoOptions options;
  ASSERT_EQ(kRun, Parse({"--set", "TIT2=a", "--delete", "TXXX:x", "--set", "TXXX:k=v=w", "--set",
                         "TIT2=", "a.mp3"},
                        options));
  ASSERT_EQ(options.frameEdits.size(), 4u);
  const TFrameEdit expected[] = {
      {false, "TIT2", "a"}, {true, "TXXX:x", ""}, {false, "TXXX:k", "v=w"}, {false, "TIT2", ""}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(options.frameEdits[i].remove, expected[i].remove) << i;
    EXPECT_EQ(options.frameEdits[i].key, expected[i].key) << i;
    EXPECT_EQ(options.frameEdits[i].value, expected[i].value) << i;
  }
  EXPECT_EQ(options.paths, std::vector<std::string>{"a.mp3"});
  EXPECT_TRUE(options.EditsID3v2());
  EXPECT_TRUE(options.Writes());
}

// A field given empty is cleared, one not given is left alone; which tags
// are written or removed is kept as chosen.
TEST(InfoOptions, FieldsAndTagChoices) {
  TInfoOptions options;
  ASSERT_EQ(kRun, Parse({"--title", "", "--artist", "Ärzte", "--write", "v2", "--remove", "v1",
                         "--id3v2-version", "4", "x.mp3"},
                        options));
  EXPECT_EQ(options.title, std::string());
  EXPECT_EQ(options.artist, std::string("Ärzte"));
  EXPECT_FALSE(options.album);
  EXPECT_EQ(options.write, TWriteChoice::V2);
  EXPECT_EQ(options.remove, TRemoveChoice::V1);
  EXPECT_EQ(options.id3v2Version, 4);
  EXPECT_TRUE(options.EditsFields());

  TInfoOptions reading;
  ASSERT_EQ(kRun, Parse({"--json", "x.mp3"}, reading));
  EXPECT_FALSE(reading.Writes());
  EXPECT_FALSE(reading.write);
}

// What cannot be done is refused before any file is touched: usage errors
// with 2, values no tag can hold with 1; help and version end with 0.
TEST(InfoOptions, RefusedBeforeAnyFileIsTouched) {
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {{"--help"}, 0},
      {{"--version"}, 0},
      {{}, 2},                          // no PATH, no --files-from
      {{"--set", "TIT2", "a.mp3"}, 2},  // no "="
      {{"--write", "v1", "--set", "TIT2=x", "a.mp3"}, 2},
      {{"--write", "v1", "--picture", "p.jpg", "a.mp3"}, 2},
      {{"--write", "v1", "--id3v2-version", "3", "a.mp3"}, 2},
      {{"-0", "a.mp3"}, 2},  // -0 without --files-from
      {{"--id3v2-version", "5", "a.mp3"}, 2},
      {{"--write", "v3", "a.mp3"}, 2},
      {{"--remove", "existing", "a.mp3"}, 2},
      {{"--unknown", "a.mp3"}, 2},
      {{"--set", "APIC=x", "a.mp3"}, 1},  // a frame --set cannot fill
      {{"--set", "PRIV=x", "a.mp3"}, 1},
      {{"--set", "tit2=x", "a.mp3"}, 1},     // no frame ID
      {{"--delete", "TIT2:x", "a.mp3"}, 1},  // no description there
      {{"--delete", "COMM:x:de", "a.mp3"}, 1},
      {{"--year", "2024-13", "a.mp3"}, 1},
      {{"--year", "zwanzig", "a.mp3"}, 1},
      {{"--delete", "APIC", "a.mp3"}, kRun},  // --delete takes any frame
      {{"--write", "v1", "--title", "x", "a.mp3"}, kRun},
      {{"--files-from", "-", "-0"}, kRun},
      {{"--year", "", "a.mp3"}, kRun},  // clears the year
      {{"--year", "2024-05-06T07:08", "a.mp3"}, kRun},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    EXPECT_EQ(c.exitCode, Parse(c.arguments)) << shown;
  }
}

}  // namespace
}  // namespace sondrel
