// Command line of sondrel-info.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sondrel {

enum class TWriteChoice { Both, V1, V2, Existing };
enum class TRemoveChoice { Both, V1, V2 };

struct TInfoOptions {
  std::vector<std::string> paths;
  bool json = false;
  // Fields to set; an absent field is left as it is, an empty one is cleared.
  std::optional<std::string> title, artist, album, year, track, genre, comment;
  std::optional<TWriteChoice> write;  // given explicitly
  std::optional<TRemoveChoice> remove;

  bool EditsFields() const { return title || artist || album || year || track || genre || comment; }
  bool Writes() const { return EditsFields() || write.has_value(); }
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
