/*
 * Reads and writes whole files in binary mode, so line ends stay as they are, with UTF-8 names
 * converted to filesystem paths. Writing replaces the old contents. A file that cannot be opened
 * reads as empty, just like one with no bytes.
 */
#include "helpers/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/paths.h"

namespace testhelpers {
namespace {

// Paths are UTF-8 (on Windows a narrow name would be taken in the ANSI code page).
std::filesystem::path FsPath(const std::string& path) { return std::filesystem::u8path(path); }

}  // namespace

std::string Native(const std::string& path) {
  std::string native = path;
  // With '\\' as the delimiter "a/b" becomes "a\b"; with '/' nothing changes.
  for (char& c : native)
    if (c == '/') c = platform::kPathDelimiter;
  return native;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(FsPath(path), std::ios::binary | std::ios::trunc) << text;
}

void WriteScript(const std::string& path, const std::string& body) {
  WriteText(path, "#!/bin/sh\n" + body);
  // Replaces the whole mode with 0700: the owner gains the execute bit, group and others get no
  // access. This overload throws on failure.
  std::filesystem::permissions(FsPath(path), std::filesystem::perms::owner_all);
}

}  // namespace testhelpers
