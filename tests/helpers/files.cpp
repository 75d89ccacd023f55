#include "helpers/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace testhelpers {
namespace {

// Paths are UTF-8 (on Windows a narrow name would be taken in the ANSI code page).
std::filesystem::path Native(const std::string& path) { return std::filesystem::u8path(path); }

}  // namespace

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(Native(path), std::ios::binary | std::ios::trunc) << text;
}

void WriteScript(const std::string& path, const std::string& body) {
  WriteText(path, "#!/bin/sh\n" + body);
  std::filesystem::permissions(Native(path), std::filesystem::perms::owner_all);
}

}  // namespace testhelpers
