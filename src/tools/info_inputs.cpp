/*
 * Loads into memory what the options name: pictures, a chapter list, the tag to copy from and a
 * list of file names. ReadEditInputs takes the first three in that order and stops at the first
 * failure. The helpers put the bare reason into `why`, and the two readers of options set the
 * option and its argument before it.
 */
#include "tools/info_inputs.h"

#include <iostream>
#include <iterator>

#include "id3/chapter_list.h"
#include "id3/id3v2_picture_types.h"
#include "id3/tag_transfer.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace sondrel {

using namespace rillwerk;

namespace {

constexpr char kStandardInput[] = "-";

// On false `bytes` may already be resized or partly filled, so it counts only after true. Standard
// exceptions from the stream end here as a reason in `why`.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& why) {
  if (path == kStandardInput) {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  if (!platform::FileExists(path)) {
    why = "no such file";
    return false;
  }
  try {
    platform::TFileStream file(path, platform::TFileMode::fmOpenRead);
    bytes.resize(static_cast<size_t>(file.GetSize()));
    file.ReadBuffer(bytes.data(), bytes.size());
  } catch (const std::exception& e) {
    why = std::string("cannot be read (") + e.what() + ")";
    return false;
  }
  return true;
}

bool ReadPicture(const std::string& argument, TPictureInput& picture, std::string& why) {
  if (!SplitPictureArgument(argument, picture, why)) return false;
  std::string bytes;
  if (!ReadWholeFile(picture.file, bytes, why)) return false;
  picture.bytes.assign(bytes.begin(), bytes.end());
  // Judged by the content and not by the file name, so a wrong extension does not matter.
  picture.mime = PictureMimeType(picture.bytes.data(), picture.bytes.size());
  if (picture.mime.empty()) {
    why = "not a JPEG, PNG, GIF, WebP or BMP image";
    return false;
  }
  return true;
}

bool ReadChapters(const std::string& path, std::vector<TChapterMark>& marks, std::string& why) {
  std::string text;
  if (!ReadWholeFile(path, text, why)) return false;
  TChapterListError error;
  if (ParseChapterList(text, marks, error)) return true;
  why = "line " + std::to_string(error.line) + ": " + error.message;
  return false;
}

// The source's frames as the harmoniser carries them; a tag it could read
// only in part would be carried without what it could not read.
bool ReadCopied(const std::string& path, std::unique_ptr<TID3v2Tag>& tag, std::string& why) {
  if (!platform::FileExists(path)) {
    why = "no such file";
    return false;
  }
  tag = std::make_unique<TID3v2Tag>();
  const TTransferResult read = ReadCarriedID3v2Tag(path, *tag);
  // Tested before Exists, so a partly read tag is reported with the reader's messages.
  if (!read.notCarried.empty()) {
    why = "its ID3v2 tag could be read only in part";
    for (const std::string& message : read.messages) why += "; " + message;
    return false;
  }
  if (!tag->Exists()) {
    why = "it has no ID3v2 tag";
    return false;
  }
  return true;
}

}  // namespace

bool SplitPictureArgument(const std::string& argument, TPictureInput& picture, std::string& why) {
  // The default is the whole argument as a front cover without description; it stands if that file
  // exists, even with colons in its name.
  picture = TPictureInput{argument, "", kFrontCover, "", {}};
  if (platform::FileExists(argument)) return true;
  // Tries ever shorter starts from the last colon back: "c.png:4:Rear: big" tests "c.png:4:Rear",
  // "c.png:4" and then "c.png", whose rest gives type 4 and "Rear: big". A colon at index 0 ends
  // the loop, as the file name would be empty and colon - 1 would wrap around.
  for (size_t colon = argument.rfind(':'); colon != std::string::npos && colon > 0;
       colon = argument.rfind(':', colon - 1)) {
    const std::string file = argument.substr(0, colon);
    if (!platform::FileExists(file)) continue;
    const std::string rest = argument.substr(colon + 1);
    const size_t next = rest.find(':');
    const auto type = PictureTypeFromText(rest.substr(0, next));
    if (!type) continue;
    picture.file = file;
    picture.type = *type;
    picture.description = next == std::string::npos ? "" : rest.substr(next + 1);
    return true;
  }
  why = "no such file, or no picture type (0-20, front, back, ...) behind it";
  return false;
}

bool ReadEditInputs(const TInfoOptions& options, TEditInputs& inputs, std::string& why) {
  for (const std::string& argument : options.pictures) {
    TPictureInput picture;
    if (!ReadPicture(argument, picture, why)) {
      why = "--picture " + argument + ": " + why;
      return false;
    }
    inputs.pictures.push_back(std::move(picture));
  }
  if (options.chapters) {
    // The optional then holds a list even if no mark is added, which differs from no --chapters at
    // all.
    inputs.chapters.emplace();
    if (!ReadChapters(*options.chapters, *inputs.chapters, why)) {
      why = "--chapters " + *options.chapters + ": " + why;
      return false;
    }
  }
  if (options.copyFrom && !ReadCopied(*options.copyFrom, inputs.copied, why)) {
    why = "--copy-from " + *options.copyFrom + ": " + why;
    return false;
  }
  return true;
}

// Appends to `paths` and keeps what is there; without --files-from it succeeds and adds nothing.
bool ReadFileList(const TInfoOptions& options, std::vector<std::string>& paths, std::string& why) {
  if (!options.filesFrom) return true;
  std::string text;
  if (!ReadWholeFile(*options.filesFrom, text, why)) {
    why = "--files-from " + *options.filesFrom + ": " + why;
    return false;
  }
  const char end = options.nulSeparated ? '\0' : '\n';
  size_t start = 0;
  // For "a\r\n\nb" the stops are 2, 3 and 5: "a" loses its CR, the empty name is skipped, and "b"
  // counts although no line end follows it.
  while (start < text.size()) {
    size_t stop = text.find(end, start);
    if (stop == std::string::npos) stop = text.size();
    std::string name = text.substr(start, stop - start);
    if (!options.nulSeparated && !name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) paths.push_back(std::move(name));
    start = stop + 1;
  }
  return true;
}

}  // namespace sondrel
