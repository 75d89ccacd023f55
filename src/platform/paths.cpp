/*
 * Takes paths apart and puts them together as plain text, without asking the file system. The last
 * delimiter is the cut: ExtractFilePath keeps it and ExtractFileName starts behind it, so both
 * parts joined give the path again, which ChangeFileExt relies on.
 */
#include "platform/paths.h"

namespace platform {
namespace {

size_t LastDelimiter(const std::string& path) { return path.find_last_of(kNameDelimiters); }

}  // namespace

std::string IncludeTrailingDelimiter(const std::string& path) {
  if (!path.empty() && path.back() == kPathDelimiter) return path;
  return path + kPathDelimiter;
}

std::string ExtractFilePath(const std::string& path) {
  const size_t pos = LastDelimiter(path);
  return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string ExtractFileName(const std::string& path) {
  const size_t pos = LastDelimiter(path);
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string ExtractFileExt(const std::string& path) {
  const std::string name = ExtractFileName(path);
  // Searched in the name alone, so the dot in "/x.y/sondrel" does not count. Only the last dot
  // does: "a.b.mp3" gives ".mp3".
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const std::string name = ExtractFileName(path);
  const size_t dot = name.rfind('.');
  // Without a dot the extension is appended: "sondrel" and ".log" make "sondrel.log".
  return ExtractFilePath(path) + (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

}  // namespace platform
