// Paths: their parts, their full form and the form with every link
// resolved. Paths are UTF-8 with the platform's delimiter ('\\' on Windows,
// '/' elsewhere); a folder path ends in it.
#pragma once

#include <string>

namespace platform {

#ifdef _WIN32
constexpr char kPathDelimiter = '\\';
// What ends a folder or drive part before a file's name.
constexpr char kNameDelimiters[] = "\\:";
#else
constexpr char kPathDelimiter = '/';
constexpr char kNameDelimiters[] = "/";
#endif

// Absolute form of `path`, made against the current directory; "." and ".."
// resolved lexically, links not followed, every other name kept as it is
// spelled (on Windows also one ending in a dot or a blank, and '/' becomes
// '\\'). Empty when the current directory cannot be determined for a
// relative path.
std::string FullPath(const std::string& path);
std::string IncludeTrailingDelimiter(const std::string& path);
std::string ExtractFilePath(const std::string& path);  // up to and incl. the last delimiter
std::string ExtractFileName(const std::string& path);  // behind the last delimiter
// The extension with its dot ("" when the last component has no dot).
std::string ExtractFileExt(const std::string& path);
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// `path` as another program is to find it on its command line: on Windows
// the \\?\ form when the plain one would name another file or none (a name
// ending in a dot or a blank) or is too long for a program that knows no
// longer paths; elsewhere `path` itself.
std::string PathForProgram(const std::string& path);

// `path` with every link in it resolved; "" when that fails (nothing there).
std::string ResolvedPath(const std::string& path);
// An absolute folder path ending in the delimiter with the links of its
// existing part followed; the part that does not exist yet is appended as
// written.
std::string ResolvedFolder(const std::string& folder);
// A file path, existing or not, with every link resolved, also a dangling
// link at its end (writing through it would create its target).
std::string ResolvedFilePath(const std::string& path);

// True when `path` is `folder` or lies below it; `folder` ends in the
// delimiter. Letter case counts where the file system tells it apart (Linux);
// Windows compares the full paths without regard to case.
bool PathInFolder(const std::string& path, const std::string& folder);

}  // namespace platform
