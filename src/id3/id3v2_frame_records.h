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

constexpr char kChapterFrameID[] = "CHAP";
constexpr char kTableOfContentsFrameID[] = "CTOC";
/// A chapter's byte offset that is not given: its times count.
constexpr uint32_t kNoByteOffset = 0xFFFFFFFF;

/// CHAP: element ID, NUL, start and end time in milliseconds, start and end
/// byte offset, frames (the chapter's title, ...).
struct TChapterContent {
  std::string elementID;
  uint32_t startTime = 0;
  uint32_t endTime = 0;
  uint32_t startOffset = kNoByteOffset;
  uint32_t endOffset = kNoByteOffset;
  std::vector<std::unique_ptr<TID3v2Frame>> subFrames;
};

/// CTOC: element ID, NUL, flags, entry count, the children's element IDs
/// (each ending in NUL), frames.
struct TTableOfContentsContent {
  std::string elementID;
  bool topLevel = false;  ///< flag 0x02: the root of the tables
  bool ordered = false;   ///< flag 0x01: the children play in this order
  std::vector<std::string> children;
  std::vector<std::unique_ptr<TID3v2Frame>> subFrames;
};

/// RVA2: identification, NUL, then per channel its type, the adjustment in
/// 1/512 dB (signed, big-endian), the bits of the peak and the peak.
struct TVolumeChannel {
  uint8_t channelType = 0;
  int16_t adjustment = 0;
  uint8_t peakBits = 0;
  uint64_t peak = 0;  ///< the peak's first 64 bits when it has more
};

struct TVolumeAdjustment {
  std::string identification;
  std::vector<TVolumeChannel> channels;
};

/// The name of an RVA2 channel type ("master volume"); "" beyond the table.
std::string VolumeChannelName(uint8_t channelType);

/// GEOB: encoding, MIME type, NUL, file name, terminator, description,
/// terminator, the object.
struct TGeneralObject {
  std::string mime;
  std::string filename;
  std::string description;
  TBuffer data;
};

/// UFID: owner, NUL, identifier (up to 64 bytes).
struct TUniqueFileID {
  std::string owner;
  TBuffer identifier;
};

}  // namespace rillwerk
