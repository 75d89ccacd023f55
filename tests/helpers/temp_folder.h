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

  // The folder without a trailing delimiter.
  const std::string& Path() const { return FPath; }
  // The folder with a trailing delimiter, the form the program's own paths
  // take ('\\' on Windows).
  std::string Folder() const;
  // `name` below the folder; its '/' become the platform's delimiter.
  std::string File(const std::string& name) const;

 private:
  std::string FPath;
};

}  // namespace testhelpers
