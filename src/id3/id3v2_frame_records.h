/// @file
/// Contents of the frames that hold records rather than text: chapters and
/// tables of contents (with frames of their own inside), relative volume
/// adjustments, general encapsulated objects and unique file identifiers.
/// Byte strings (element IDs, owners, MIME types, identifications) are kept
/// as they are; texts are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "id3/id3v2_frame.h"

namespace rillwerk {

constexpr char kChapterFrameID[] = "CHAP";          ///< a chapter
constexpr char kTableOfContentsFrameID[] = "CTOC";  ///< a table of contents
/// A chapter's byte offset that is not given: its times count.
constexpr uint32_t kNoByteOffset = 0xFFFFFFFF;

/// CHAP: element ID, NUL, start and end time in milliseconds, start and end
/// byte offset, frames (the chapter's title, ...).
struct TChapterContent {
  std::string elementID;                 ///< the chapter's name among the tag's chapters ("chp0")
  uint32_t startTime = 0;                ///< milliseconds from the start of the audio
  uint32_t endTime = 0;                  ///< milliseconds, where the chapter ends
  uint32_t startOffset = kNoByteOffset;  ///< byte of the audio it starts at, or kNoByteOffset
  uint32_t endOffset = kNoByteOffset;    ///< byte it ends at, or kNoByteOffset
  /// The frames inside, in the tag's version: the title (TIT2), a subtitle
  /// (TIT3), a link (WXXX), a picture (APIC)...; SubFrameText reads them.
  std::vector<std::unique_ptr<TID3v2Frame>> subFrames;
};

/// CTOC: element ID, NUL, flags, entry count, the children's element IDs
/// (each ending in NUL), frames.
struct TTableOfContentsContent {
  std::string elementID;              ///< the table's name ("toc")
  bool topLevel = false;              ///< flag 0x02: the root of the tables
  bool ordered = false;               ///< flag 0x01: the children play in this order
  std::vector<std::string> children;  ///< element IDs of chapters or further tables
  std::vector<std::unique_ptr<TID3v2Frame>> subFrames;  ///< its frames (a title...)
};

/// RVA2: identification, NUL, then per channel its type, the adjustment in
/// 1/512 dB (signed, big-endian), the bits of the peak and the peak.
struct TVolumeChannel {
  uint8_t channelType = 0;  ///< VolumeChannelName names it
  int16_t adjustment = 0;   ///< in 1/512 dB
  uint8_t peakBits = 0;     ///< how many bits the peak has
  uint64_t peak = 0;        ///< the peak's first 64 bits when it has more
};

/// A relative volume adjustment (RVA2, version 2.4).
struct TVolumeAdjustment {
  std::string identification;            ///< what the adjustment is for ("track", "album")
  std::vector<TVolumeChannel> channels;  ///< one entry per channel adjusted
};

/// The name of an RVA2 channel type ("master volume"); "" beyond the table.
std::string VolumeChannelName(uint8_t channelType);

/// GEOB: encoding, MIME type, NUL, file name, terminator, description,
/// terminator, the object.
struct TGeneralObject {
  std::string mime;         ///< MIME type, bytes as stored
  std::string filename;     ///< UTF-8
  std::string description;  ///< UTF-8
  TBuffer data;             ///< the object's bytes
};

/// UFID: owner, NUL, identifier (up to 64 bytes).
struct TUniqueFileID {
  std::string owner;   ///< who made the identifier (a URL or e-mail), bytes as stored
  TBuffer identifier;  ///< the identifier's bytes
};

}  // namespace rillwerk
