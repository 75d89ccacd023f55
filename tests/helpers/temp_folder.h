// A folder of its own below the system's temporary folder for one test or
// suite, removed with everything in it when the object goes.
#pragma once

#include <string>

namespace testhelpers {

class TTempFolder {
 public:
  explicit TTempFolder(const std::string& prefix = "sondrel");
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder without a trailing '/'.
  const std::string& Path() const { return path_; }
  // The folder with a trailing '/', the form the program's own paths take.
  std::string Folder() const { return path_ + "/"; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace testhelpers
