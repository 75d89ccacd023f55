/*
 * Fills a TInfoOptions from the sondrel-info arguments and decides whether the run goes on. The
 * Add helpers register options on a CLI11 app whose callbacks and bound variables write straight
 * into the caller's struct while it parses. Checks that need several options at once, or the form
 * of a frame key or year, run after parsing, usage errors before unusable values. The first
 * failure is printed to standard error and ends the run with its exit code.
 */
#include "tools/info_options.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

#include "id3/id3_timestamp.h"
#include "platform/unicode.h"
#include "tools/frame_key.h"

namespace sondrel {

namespace {

// Run in sondrel_info.cpp returns these numbers unchanged as the program's exit code, so they must
// agree with kExitUsage and kExitFailed there.
constexpr int kUsageExit = 2;
constexpr int kValueExit = 1;

// A year the tags cannot hold would remove the year frame; an empty one
// clears it on purpose.
bool YearCanBeStored(const std::optional<std::string>& year) {
  // The first test guards both dereferences. "2024-13" is refused because it does not parse, while
  // "" passes as a request to clear the year.
  return !year || platform::TrimControl(*year).empty() || rillwerk::ParseTimestamp(*year);
}

// The callback runs only when the option is given, so an absent field stays nullopt and --title ""
// gives an engaged, empty string. `target` is captured by reference and must outlive the parse.
void AddField(CLI::App& app, const char* name, const char* what,
              std::optional<std::string>& target) {
  app.add_option_function<std::string>(
         name, [&target](const std::string& value) { target = value; }, what)
      ->type_name("TEXT");
}

// --set ID=VALUE and --delete ID keep their order among each other.
void AddFrameEdits(CLI::App& app, TInfoOptions& options) {
  // trigger_on_parse runs the callback at each occurrence, as it is met. Without it callbacks wait
  // until all arguments are read and run option by option, which would lose the order between
  // --set and --delete.
  app.add_option_function<std::string>(
         "--set",
         [&options](const std::string& given) {
           // Only the first "=" splits: "TXXX:k=v=w" gives the key "TXXX:k" and the value "v=w",
           // and "TIT2=" gives an empty value. The key itself is checked later, in
           // FrameEditsCanBeMade.
           const size_t equals = given.find('=');
           if (equals == std::string::npos) {
             // ValidationError is a CLI::ParseError, so ParseInfoCommandLine catches it and
             // answers with the usage exit code.
             throw CLI::ValidationError("--set", "\"" + given + "\": give ID=VALUE");
           }
           options.frameEdits.push_back({false, given.substr(0, equals), given.substr(equals + 1)});
         },
         "set a frame: ID=VALUE, with ID a frame ID of the tag's version, TXXX:DESCRIPTION, "
         "COMM:DESCRIPTION:LANGUAGE, USLT:DESCRIPTION:LANGUAGE or WXXX:DESCRIPTION; again for "
         "the same text frame adds a value (repeatable)")
      ->type_name("ID=VALUE")
      ->trigger_on_parse();
  app.add_option_function<std::string>(
         "--delete",
         [&options](const std::string& key) {
           options.frameEdits.push_back({true, key, ""});
         },
         "remove the frames of ID (the same forms as --set; without a description, all of "
         "them) (repeatable)")
      ->type_name("ID")
      ->trigger_on_parse();
}

void AddFrameOptions(CLI::App& app, TInfoOptions& options) {
  AddFrameEdits(app, options);
  // allow_extra_args(false) limits each --picture to one value. A vector option would otherwise
  // also take the words after it, so in "--picture p.jpg a.mp3" the MP3 file would be read as a
  // second picture.
  app.add_option(
         "--picture", options.pictures,
         "add or replace the picture of that type and description: FILE[:TYPE[:DESCRIPTION]], "
         "TYPE a number 0-20 or a name (front, back, ...; default front) (repeatable)")
      ->type_name("FILE[:TYPE[:DESC]]")
      ->allow_extra_args(false);
  app.add_flag("--delete-pictures", options.deletePictures,
               "remove every picture (before --picture adds any)");
  app.add_option("--export-pictures", options.exportPictures,
                 "write each picture to a file in DIR named by its type and description")
      ->type_name("DIR");
  app.add_option("--copy-from", options.copyFrom,
                 "put the ID3v2 frames of FILE in place of the file's own, as sondrel carries them "
                 "to a converted copy")
      ->type_name("FILE");
  // A number outside the set fails during parsing, so "--id3v2-version 5" is a usage error and
  // id3v2Version holds nothing but 3 or 4.
  app.add_option("--id3v2-version", options.id3v2Version,
                 "rewrite the ID3v2 tag in version 2.3 or 2.4, converting what differs")
      ->check(CLI::IsMember({3, 4}).description(""))
      ->type_name("3|4");
  app.add_option("--chapters", options.chapters,
                 "set the chapters from FILE, lines of HH:MM:SS[.mmm] Title")
      ->type_name("FILE");
  app.add_option("--chapters-out", options.chaptersOut,
                 "write the chapters to FILE as lines of HH:MM:SS.mmm Title")
      ->type_name("FILE");
}

void AddScriptingOptions(CLI::App& app, TInfoOptions& options) {
  // Only the name is stored here; the list is read after parsing, by ReadFileList in Run.
  app.add_option("--files-from", options.filesFrom,
                 "also take the PATHs from FILE, one a line (- for standard input)")
      ->type_name("FILE");
  app.add_flag("-0,--null", options.nulSeparated,
               "the names of --files-from end in NUL bytes, not line ends");
  app.add_flag("--dry-run", options.dryRun,
               "show what an edit would change and change nothing (no file is written)");
}

// Frame keys that no tag can take: refused before any file is touched.
bool FrameEditsCanBeMade(const TInfoOptions& options) {
  for (const TFrameEdit& edit : options.frameEdits) {
    TFrameKey key;
    std::string why;
    // The key is parsed first because SettableFrame needs its ID. A delete skips the second test,
    // so "--delete APIC" passes while "--set APIC=x" is refused.
    if (!ParseFrameKey(edit.key, key, why) || (!edit.remove && !SettableFrame(key.id, why))) {
      std::cerr << "sondrel-info: " << (edit.remove ? "--delete " : "--set ") << edit.key << ": "
                << why << " (no file was changed)" << std::endl;
      return false;
    }
  }
  return true;
}

// Combinations that cannot do what they say.
std::string Contradiction(const TInfoOptions& options) {
  // The paths may be empty when --files-from is given, as they then come from that list.
  if (options.paths.empty() && !options.filesFrom) return "PATH or --files-from is required";
  // Without --write the optional is empty and compares unequal to V1. EditsID3v2 leaves out the
  // plain fields, so "--write v1 --title x" passes while "--write v1 --picture p.jpg" does not.
  if (options.EditsID3v2() && options.write == TWriteChoice::V1) {
    return "--write v1 writes no ID3v2 tag, but frame edits change only that";
  }
  if (options.nulSeparated && !options.filesFrom) return "-0 belongs to --files-from";
  return "";
}

}  // namespace

// argv[0] is taken as the program name and not parsed. After an Exit result `options` may be
// partly filled and should not be used.
TParseResult ParseInfoCommandLine(int argc, char** argv, TInfoOptions& options) {
  CLI::App app{
      "Shows the MPEG stream information and the ID3 tags of MP3 files, and edits the tags.\n"
      "Each PATH is an MP3 file or a folder, searched recursively for *.mp3 files.",
      "sondrel-info"};
  app.set_version_flag("--version", "sondrel-info " SONDREL_VERSION);
  app.add_option("PATH", options.paths, "MP3 files or folders");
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

  // The IsMember check runs before the callback, so at() finds its key. A new choice must go into
  // both the map and that list: with the list alone, at() would throw std::out_of_range, which the
  // handlers below do not catch.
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
  // There is no "existing" here, so "--remove existing" fails the check. As with --write, map and
  // list must hold the same names.
  const std::map<std::string, TRemoveChoice> removeChoices{
      {"both", TRemoveChoice::Both}, {"v1", TRemoveChoice::V1}, {"v2", TRemoveChoice::V2}};
  app.add_option_function<std::string>(
         "--remove",
         [&options, removeChoices](const std::string& v) { options.remove = removeChoices.at(v); },
         "remove tags before anything is written: both, v1 or v2")
      ->check(CLI::IsMember({"both", "v1", "v2"}))
      ->type_name("WHICH");
  AddFrameOptions(app, options);
  AddScriptingOptions(app, options);

  try {
    // Help and version requests also leave parse() as exceptions. CLI::Success derives from
    // CLI::ParseError, so its handler has to stand first, or --help would end with the usage exit
    // code.
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return {TParseOutcome::Exit, app.exit(e)};
  } catch (const CLI::ParseError& e) {
    // exit() is called for the message it prints; the library's own code is dropped, so every
    // parse error ends with 2.
    app.exit(e);
    return {TParseOutcome::Exit, kUsageExit};
  }
  // This has to wait for the end of parsing, since options may come in any order: -0 may stand
  // before --files-from.
  if (const std::string wrong = Contradiction(options); !wrong.empty()) {
    std::cerr << wrong << "\nRun with --help for more information." << std::endl;
    return {TParseOutcome::Exit, kUsageExit};
  }
  if (!FrameEditsCanBeMade(options)) return {TParseOutcome::Exit, kValueExit};
  if (!YearCanBeStored(options.year)) {
    // The dereference holds because YearCanBeStored returns false only for a year that was given.
    std::cerr << "sondrel-info: --year \"" << *options.year
              << "\": not a year or date a tag can hold; give yyyy, yyyy-MM, yyyy-MM-dd, "
                 "yyyy-MM-ddTHH, yyyy-MM-ddTHH:mm or yyyy-MM-ddTHH:mm:ss (no file was changed)"
              << std::endl;
    return {TParseOutcome::Exit, kValueExit};
  }
  // A default TParseResult means Run.
  return {};
}

}  // namespace sondrel
