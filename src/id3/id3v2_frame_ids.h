/// @file
/// The kinds of ID3v2 frames this library knows: their IDs in the three major
/// versions, their descriptions, and the content kinds the accessors handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace rillwerk {

/// How a frame body is laid out, as far as the content accessors care.
enum TID3v2FrameTypes {
  FT_INVALID,
  FT_UNKNOWN,
  FT_TextFrame,
  FT_CommentFrame,
  FT_LyricFrame,
  FT_UserDefinedURLFrame,
  FT_PictureFrame,
  FT_PopularimeterFrame,
  FT_URLFrame,
  FT_UserTextFrame,
};

/// One enumerator per row of the frame table, in table order.
enum TFrameIDs {
  IDv2_UNKNOWN,
  IDv2_RillwerkExperimental,
  IDv2_ARTIST,
  IDv2_TITEL,
  IDv2_ALBUM,
  IDv2_YEAR,
  IDv2_GENRE,
  IDv2_TRACK,
  IDv2_COMPOSER,
  IDv2_ORIGINALARTIST,
  IDv2_COPYRIGHT,
  IDv2_ENCODEDBY,
  IDv2_LANGUAGES,
  IDv2_SOFTWARESETTINGS,
  IDv2_MEDIATYPE,
  IDv2_LENGTH,
  IDv2_PUBLISHER,
  IDv2_ORIGINALFILENAME,
  IDv2_ORIGINALLYRICIST,
  IDv2_ORIGINALRELEASEYEAR,
  IDv2_ORIGINALALBUMTITEL,
  IDv2_BPM,
  IDv2_PLAYLISTDELAY,
  IDv2_FILETYPE,
  IDv2_INITIALKEY,
  IDv2_BANDACCOMPANIMENT,
  IDv2_CONDUCTORREFINEMENT,
  IDv2_INTERPRETEDBY,
  IDv2_PARTOFASET,
  IDv2_ISRC,
  IDv2_CONTENTGROUPDESCRIPTION,
  IDv2_SUBTITLEREFINEMENT,
  IDv2_LYRICIST,
  IDv2_FILEOWNER,
  IDv2_INTERNETRADIONAME,
  IDv2_INTERNETRADIOOWNER,
  IDv2_ENCODINGTIME,
  IDv2_RECORDINGTIME,
  IDv2_RELEASETIME,
  IDv2_TAGGINGTIME,
  IDv2_MUSICIANCREDITLIST,
  IDv2_MOOD,
  IDv2_PRODUCEDNOTICE,
  IDv2_ALBUMSORTORDER,
  IDv2_PERFORMERSORTORDER,
  IDv2_TITLESORTORDER,
  IDv2_SETSUBTITLE,
  IDv2_USERDEFINEDTEXT,
  IDv2_AUDIOFILEURL,
  IDv2_ARTISTURL,
  IDv2_AUDIOSOURCEURL,
  IDv2_COMMERCIALURL,
  IDv2_COPYRIGHTURL,
  IDv2_PUBLISHERSURL,
  IDv2_RADIOSTATIONURL,
  IDv2_PAYMENTURL,
  IDv2_PICTURE,
  IDv2_LYRICS,
  IDv2_COMMENT,
  IDv2_RATING,
  IDv2_USERDEFINEDURL,
  IDv2_RECOMMENDEDBUFFERSIZE,
  IDv2_PLAYCOUNTER,
  IDv2_AUDIOENCRYPTION,
  IDv2_EVENTTIMINGCODES,
  IDv2_EQUALIZATION,
  IDv2_GENERALOBJECT,
  IDv2_LINKEDINFORMATION,
  IDv2_MUSICCDID,
  IDv2_MPEGLOOKUPTABLE,
  IDv2_REVERB,
  IDv2_VOLUMEADJUSTMENT,
  IDv2_SYNCHRONIZEDLYRICS,
  IDv2_SYNCEDTEMPOCODES,
  IDv2_UNIQUEFILEID,
  IDv2_COMMERCIALFRAME,
  IDv2_ENCRYPTIONMETHODREGISTRATION,
  IDv2_GROUPIDREGISTRATION,
  IDv2_OWNERSHIP,
  IDv2_PRIVATE,
  IDv2_POSITIONSYNCHRONISATION,
  IDv2_TERMSOFUSE,
  IDv2_SEEKPOINTINDEX,
  IDv2_SEEKFRAME,
  IDv2_SIGNATURE,
  IDv2_INVOLVEDPEOPLE,
  IDv2_ENCRYPTEDMETAFRAME,
  IDv2_RECORDINGDATES,
  IDv2_DATE,
  IDv2_TIME,
  IDv2_SIZE,
};

/// How many kinds TFrameIDs has (the rows of the frame table).
constexpr size_t kFrameIDCount = 91;
static_assert(IDv2_SIZE + 1 == kFrameIDCount, "one enumerator per table row");

/// The ID of `id` in tag version `majorVersion` (2 and 3 their own columns,
/// any other version the version 4 column); "---" or "----" when that version
/// has no such frame. Out-of-range ids give "".
std::string FrameIDString(TFrameIDs id, uint8_t majorVersion);

/// The English description of a table row; "" for an out-of-range id.
std::string FrameDescription(TFrameIDs id);

/// Three bytes in version 2, four otherwise, each a digit or a capital letter.
bool IsValidFrameID(const std::string& id, uint8_t version);

/// The first table row, from row 0 on, whose ID in `version` equals `id`;
/// nothing for an ID that is not valid in that version.
std::optional<TFrameIDs> FindFrameID(const std::string& id, uint8_t version);

}  // namespace rillwerk
