// Turns the PATH arguments of sondrel-info into the list of files to show.
#pragma once

#include <string>
#include <vector>

namespace sondrel {

// A folder that could not be searched, or an entry with an MP3 name that is
// not a file to read, and why.
struct TWalkProblem {
  std::string path;
  std::string message;
};

struct TWalkResult {
  std::vector<std::string> files;
  std::vector<TWalkProblem> problems;
};

// A PATH that names a file is taken as it is, whatever its extension; a
// folder is searched depth first for files whose extension is .mp3 in any
// letter case. Within a folder, entries are taken in byte order of their
// names, so the same tree always gives the same list. Links to folders are
// not followed, which keeps a link back into the tree from looping.
TWalkResult CollectMp3Files(const std::vector<std::string>& paths);

}  // namespace sondrel
