/*
 * Writes the pictures and the chapter list of an ID3v2 tag to files of their own. ExportPictures
 * builds each name from the picture's type, description and format, and FreeName keeps the names
 * of one run apart through the caller's `used` set. Both exports end in WriteFile, which replaces
 * an existing file of the same name. The first failure ends an export with the reason in `why`.
 */
#include "tools/info_exports.h"

#include <cstring>

#include "id3/chapter_list.h"
#include "id3/id3v2_chapters.h"
#include "id3/id3v2_picture_types.h"
#include "id3/temp_file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/stream.h"
#include "platform/unicode.h"

namespace sondrel {

using namespace rillwerk;

namespace {

constexpr size_t kLongestNamePart = 100;
constexpr char kRefusedInNames[] = "/\\:*?\"<>|";
constexpr char kUnknownExtension[] = "bin";

// The file is written whole beside its place and put there in one step, so
// that a kill leaves the old file of that name or the new one. It gets the
// permissions any new file of the user gets.
bool WriteFile(const std::string& path, const void* bytes, size_t size, std::string& why) {
  const std::string part = TagTempFileName(platform::ExtractFilePath(path), path, kPartKind);
  std::string error;
  try {
    platform::TFileStream out(part, platform::TFileMode::fmCreate);
    out.WriteBuffer(bytes, size);
    out.Flush();
    // Closed before the replacement, while `out` is still in scope: Windows may refuse to move a
    // file that is open.
    out.Close();
    if (platform::ReplaceFile(part, path, error)) return true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Reached after an exception and after a failed replacement alike, so that no part file stays
  // behind.
  platform::DeleteFileAt(part);
  why = "\"" + path + "\" cannot be written (" + error + ")";
  return false;
}

// The stated MIME type goes first; if it gives no extension, the type found from the picture's
// bytes is tried, and then "bin".
std::string ExtensionOf(const std::string& mime, const platform::TMemoryStream& data) {
  std::string extension = PictureExtension(mime);
  if (extension.empty())
    extension = PictureExtension(PictureMimeType(data.Memory(), data.Bytes().size()));
  return extension.empty() ? kUnknownExtension : extension;
}

// With "Cover.jpg" and "Cover (2).jpg" in `used`, the next one becomes "Cover (3).jpg". The set
// holds names without their folder, and the disk is not looked at.
std::string FreeName(const std::string& stem, const std::string& extension,
                     std::set<std::string>& used) {
  std::string name = stem + "." + extension;
  for (int n = 2; used.count(name); ++n) name = stem + " (" + std::to_string(n) + ")." + extension;
  used.insert(name);
  return name;
}

}  // namespace

std::string SafeFileNamePart(const std::string& text) {
  std::string safe;
  for (char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and turn into
    // "_", which would spoil UTF-8 text.
    const bool refused = static_cast<unsigned char>(c) < 0x20 || std::strchr(kRefusedInNames, c);
    safe += refused ? '_' : c;
  }
  if (safe.size() > kLongestNamePart) {
    // safe[cut] is the first byte dropped. If a two-byte letter takes bytes 99 and 100, the cut
    // moves from 100 to 99 and the whole letter goes.
    size_t cut = kLongestNamePart;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
    safe.erase(cut);
  }
  // Trimmed after the cut, which may itself leave a blank or dot at the end. A text of nothing but
  // dots and blanks gives "", and ExportPictures then leaves the description out.
  const size_t first = safe.find_first_not_of(". ");
  if (first == std::string::npos) return "";
  return safe.substr(first, safe.find_last_not_of(". ") - first + 1);
}

bool ExportPictures(const TMP3File& file, const std::string& folder, std::set<std::string>& used,
                    std::vector<std::string>& written, std::string& why) {
  const TID3v2Tag& tag = file.ID3v2Tag();
  // The ID of the picture frame depends on the tag's version.
  const std::string id = FrameIDString(IDv2_PICTURE, tag.Version().Major);
  bool made = false;
  for (const auto& frame : tag.Frames) {
    if (frame->FrameIDString() != id) continue;
    std::string mime, description;
    uint8_t type = 0;
    platform::TMemoryStream data;
    frame->GetPicture(mime, type, description, data);
    // Made at the first picture, so a tag without pictures leaves no folder and still counts as
    // success.
    if (!made && !platform::ForceDirectories(folder)) {
      why = "the folder \"" + folder + "\" cannot be made";
      return false;
    }
    made = true;
    std::string stem = PictureTypeName(type);
    if (stem.empty()) stem = "type-" + std::to_string(type);
    const std::string part = SafeFileNamePart(description);
    if (!part.empty()) stem += " " + part;
    const std::string path =
        platform::IncludeTrailingDelimiter(folder) + FreeName(stem, ExtensionOf(mime, data), used);
    if (!WriteFile(path, data.Memory(), data.Bytes().size(), why)) return false;
    // Added after the write succeeded; on a later failure the files named here stay on disk.
    written.push_back(path);
  }
  return true;
}

bool ExportChapters(const TMP3File& file, const std::string& path, std::string& why) {
  const std::string text = FormatChapterList(ChapterMarks(file.ID3v2Tag()));
  return WriteFile(path, text.data(), text.size(), why);
}

}  // namespace sondrel
