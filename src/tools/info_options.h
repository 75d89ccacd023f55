// Command line of sondrel-info.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sondrel {

enum class TWriteChoice { Both, V1, V2, Existing };
enum class TRemoveChoice { Both, V1, V2 };

// One --set or --delete, in the order given.
struct TFrameEdit {
  bool remove = false;  // --delete
  std::string key;      // ID, TXXX:description, COMM:description:language, WXXX:description
  std::string value;    // --set only
};

struct TInfoOptions {
  std::vector<std::string> paths;
  bool json = false;
  // Fields to set; an absent field is left as it is, an empty one is cleared.
  std::optional<std::string> title, artist, album, year, track, genre, comment;
  std::optional<TWriteChoice> write;  // given explicitly
  std::optional<TRemoveChoice> remove;

  std::vector<TFrameEdit> frameEdits;
  std::vector<std::string> pictures;  // FILE[:TYPE[:DESCRIPTION]], as given
  bool deletePictures = false;
  std::optional<std::string> exportPictures;  // a folder
  std::optional<std::string> copyFrom;
  std::optional<int> id3v2Version;
  std::optional<std::string> chapters, chaptersOut;
  std::optional<std::string> filesFrom;  // "-": standard input
  bool nulSeparated = false;
  bool dryRun = false;

  bool EditsFields() const { return title || artist || album || year || track || genre || comment; }
  // Edits that change the ID3v2 tag alone.
  bool EditsID3v2() const {
    return !frameEdits.empty() || !pictures.empty() || deletePictures || copyFrom || id3v2Version ||
           chapters;
  }
  bool Writes() const { return EditsFields() || EditsID3v2() || write.has_value(); }
  bool Exports() const { return exportPictures || chaptersOut; }
};

enum class TParseOutcome { Run, Exit };

struct TParseResult {
  TParseOutcome outcome = TParseOutcome::Run;
  // For Exit: 0 after --help/--version, 2 after a usage error, 1 for a
  // field value no tag can hold.
  int exitCode = 0;
};

// Parses argv; help, version, usage errors and values that cannot be stored
// are written out here.
TParseResult ParseInfoCommandLine(int argc, char** argv, TInfoOptions& options);

}  // namespace sondrel
