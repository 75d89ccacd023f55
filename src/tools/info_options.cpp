#include "tools/info_options.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

#include "id3/id3_timestamp.h"
#include "platform/unicode.h"

namespace sondrel {

namespace {

constexpr int kUsageExit = 2;
constexpr int kValueExit = 1;

// A year the tags cannot hold would remove the year frame; an empty one
// clears it on purpose.
bool YearCanBeStored(const std::optional<std::string>& year) {
  return !year || platform::TrimControl(*year).empty() || rillwerk::ParseTimestamp(*year);
}

void AddField(CLI::App& app, const char* name, const char* what,
              std::optional<std::string>& target) {
  app.add_option_function<std::string>(
         name, [&target](const std::string& value) { target = value; }, what)
      ->type_name("TEXT");
}

}  // namespace

TParseResult ParseInfoCommandLine(int argc, char** argv, TInfoOptions& options) {
  CLI::App app{
      "Shows the MPEG stream information and the ID3 tags of MP3 files, and edits the tags.\n"
      "Each PATH is an MP3 file or a folder, searched recursively for *.mp3 files.",
      "sondrel-info"};
  app.set_version_flag("--version", "sondrel-info " SONDREL_VERSION);
  app.add_option("PATH", options.paths, "MP3 files or folders")->required();
  app.add_flag("--json", options.json, "one JSON object per file and line (JSON Lines)");

  AddField(app, "--title", "set the title", options.title);
  AddField(app, "--artist", "set the artist", options.artist);
  AddField(app, "--album", "set the album", options.album);
  AddField(app, "--year",
           "set the year: yyyy, or the date yyyy-MM-dd with the time THH:mm:ss as far as known",
           options.year);
  AddField(app, "--track", "set the track number", options.track);
  AddField(app, "--genre", "set the genre", options.genre);
  AddField(app, "--comment", "set the comment", options.comment);

  const std::map<std::string, TWriteChoice> writeChoices{{"both", TWriteChoice::Both},
                                                         {"v1", TWriteChoice::V1},
                                                         {"v2", TWriteChoice::V2},
                                                         {"existing", TWriteChoice::Existing}};
  app.add_option_function<std::string>(
         "--write",
         [&options, writeChoices](const std::string& v) { options.write = writeChoices.at(v); },
         "which tags to write: both, v1, v2 or existing (default: existing; a file "
         "without tags gets both)")
      ->check(CLI::IsMember({"both", "v1", "v2", "existing"}))
      ->type_name("WHICH");
  const std::map<std::string, TRemoveChoice> removeChoices{
      {"both", TRemoveChoice::Both}, {"v1", TRemoveChoice::V1}, {"v2", TRemoveChoice::V2}};
  app.add_option_function<std::string>(
         "--remove",
         [&options, removeChoices](const std::string& v) { options.remove = removeChoices.at(v); },
         "remove tags before anything is written: both, v1 or v2")
      ->check(CLI::IsMember({"both", "v1", "v2"}))
      ->type_name("WHICH");

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return {TParseOutcome::Exit, app.exit(e)};
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return {TParseOutcome::Exit, kUsageExit};
  }
  if (!YearCanBeStored(options.year)) {
    std::cerr << "sondrel-info: --year \"" << *options.year
              << "\": not a year or date a tag can hold; give yyyy, yyyy-MM, yyyy-MM-dd, "
                 "yyyy-MM-ddTHH, yyyy-MM-ddTHH:mm or yyyy-MM-ddTHH:mm:ss (no file was changed)"
              << std::endl;
    return {TParseOutcome::Exit, kValueExit};
  }
  return {};
}

}  // namespace sondrel
