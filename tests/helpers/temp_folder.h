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
  const std::string& Path() const { return FPath; }
  // The folder with a trailing '/', the form the program's own paths take.
  std::string Folder() const { return FPath + "/"; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

}  // namespace testhelpers
