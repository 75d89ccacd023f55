/*
 * Claims a randomly named folder on construction and deletes it with its contents on destruction.
 */
#include "helpers/temp_folder.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "helpers/files.h"
#include "platform/paths.h"

namespace testhelpers {

namespace fs = std::filesystem;

TTempFolder::TTempFolder(const std::string& prefix) {
  std::random_device random;
  std::mt19937_64 gen((uint64_t{random()} << 32) | random());
  for (int attempt = 0; attempt < 100 && FPath.empty(); ++attempt) {
    const fs::path p =
        fs::temp_directory_path() / (prefix + "-" + std::to_string(gen() % 1000000000));
    std::error_code ec;
    // False for a folder that already exists as well as on an error, so an existing one is never
    // adopted and the loop draws another number.
    if (fs::create_directory(p, ec)) FPath = p.u8string();
  }
  if (FPath.empty()) throw std::runtime_error("cannot create a temporary folder");
}

std::string TTempFolder::Folder() const { return FPath + platform::kPathDelimiter; }

std::string TTempFolder::File(const std::string& name) const { return Folder() + Native(name); }

TTempFolder::~TTempFolder() {
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(fs::u8path(FPath), ignored);
}

}  // namespace testhelpers
