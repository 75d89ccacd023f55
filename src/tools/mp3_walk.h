// Turns the PATH arguments of sondrel-info into the list of files to show.
#pragma once

#include <string>
#include <vector>

namespace sondrel {

struct TWalkResult {
  std::vector<std::string> files;
  std::vector<std::string> problems;  // one line each: what could not be searched and why
};

// A PATH that names a file is taken as it is, whatever its extension; a
// folder is searched depth first for files whose extension is .mp3 in any
// letter case. Within a folder, entries are taken in byte order of their
// names, so the same tree always gives the same list. Links to folders are
// not followed, which keeps a link back into the tree from looping.
TWalkResult CollectMp3Files(const std::vector<std::string>& paths);

}  // namespace sondrel
