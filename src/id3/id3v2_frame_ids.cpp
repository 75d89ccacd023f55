/*
 * Translates between frame kinds and the ID strings that ID3v2 versions 2, 3 and 4 store for them,
 * from one constant table. An enumerator's value is its row index, so going from kind to text is a
 * bounds check and an array access, while going from text to kind checks the ID's form and then
 * scans the rows. IDColumn picks the version's column for both directions, which keeps them in
 * agreement. The table is constant, so the functions share no mutable state and need no order of
 * calls.
 */
#include "id3/id3v2_frame_ids.h"

#include <array>

namespace rillwerk {
namespace {

// The table is an aggregate of these, sized by kFrameIDCount: a surplus row fails to compile, but
// a forgotten one leaves a last row of null pointers, and building a std::string from null is
// undefined. A row and its enumerator inserted at different places compile too, and silently shift
// the meaning of the rows between.
struct TFrameIDRow {
  // Three characters, with "---" where version 2 has no such frame; the other two columns are four
  // wide and use "----".
  const char* v2;
  const char* v3;
  const char* v4;
  const char* description;
};

// One row per TFrameIDs enumerator, in the same order.
// clang-format off
constexpr std::array<TFrameIDRow, kFrameIDCount> kFrameTable{{
    {"XXX", "XXXX", "XXXX", "Unknown/experimental Frame"},  // IDv2_UNKNOWN
    {"XMP", "XMP3", "XMP3", "Rillwerk experimental Frame"},  // IDv2_RillwerkExperimental
    {"TP1", "TPE1", "TPE1", "Lead artist(s)/Lead performer(s)/Soloist(s)/Performing group"},  // IDv2_ARTIST
    {"TT2", "TIT2", "TIT2", "Title/Songname/Content description"},  // IDv2_TITEL
    {"TAL", "TALB", "TALB", "Album/Movie/Show title"},  // IDv2_ALBUM
    {"TYE", "TYER", "TDRC", "Year"},  // IDv2_YEAR
    {"TCO", "TCON", "TCON", "Content type"},  // IDv2_GENRE
    {"TRK", "TRCK", "TRCK", "Track number/Position in set"},  // IDv2_TRACK
    {"TCM", "TCOM", "TCOM", "Composer"},  // IDv2_COMPOSER
    {"TOA", "TOPE", "TOPE", "Original artist(s)/performer(s)"},  // IDv2_ORIGINALARTIST
    {"TCR", "TCOP", "TCOP", "Copyright message"},  // IDv2_COPYRIGHT
    {"TEN", "TENC", "TENC", "Encoded by"},  // IDv2_ENCODEDBY
    {"TLA", "TLAN", "TLAN", "Language(s)"},  // IDv2_LANGUAGES
    {"TSS", "TSSE", "TSSE", "Software/hardware and settings used for encoding"},  // IDv2_SOFTWARESETTINGS
    {"TMT", "TMED", "TMED", "Media type"},  // IDv2_MEDIATYPE
    {"TLE", "TLEN", "TLEN", "Length"},  // IDv2_LENGTH
    {"TPB", "TPUB", "TPUB", "Publisher"},  // IDv2_PUBLISHER
    {"TOF", "TOFN", "TOFN", "Original filename"},  // IDv2_ORIGINALFILENAME
    {"TOL", "TOLY", "TOLY", "Original Lyricist(s)/text writer(s)"},  // IDv2_ORIGINALLYRICIST
    {"TOR", "TORY", "TDOR", "Original release year"},  // IDv2_ORIGINALRELEASEYEAR
    {"TOT", "TOAL", "TOAL", "Original album/Movie/Show title"},  // IDv2_ORIGINALALBUMTITEL
    {"TBP", "TBPM", "TBPM", "BPM (Beats Per Minute)"},  // IDv2_BPM
    {"TDY", "TDLY", "TDLY", "Playlist delay"},  // IDv2_PLAYLISTDELAY
    {"TFT", "TFLT", "TFLT", "File type"},  // IDv2_FILETYPE
    {"TKE", "TKEY", "TKEY", "Initial key"},  // IDv2_INITIALKEY
    {"TP2", "TPE2", "TPE2", "Band/Orchestra/Accompaniment"},  // IDv2_BANDACCOMPANIMENT
    {"TP3", "TPE3", "TPE3", "Conductor/Performer refinement"},  // IDv2_CONDUCTORREFINEMENT
    {"TP4", "TPE4", "TPE4", "Interpreted, remixed, or otherwise modified by"},  // IDv2_INTERPRETEDBY
    {"TPA", "TPOS", "TPOS", "Part of a set"},  // IDv2_PARTOFASET
    {"TRC", "TSRC", "TSRC", "ISRC (International Standard Recording Code)"},  // IDv2_ISRC
    {"TT1", "TIT1", "TIT1", "Content group description"},  // IDv2_CONTENTGROUPDESCRIPTION
    {"TT3", "TIT3", "TIT3", "Subtitle/Description refinement"},  // IDv2_SUBTITLEREFINEMENT
    {"TXT", "TEXT", "TEXT", "Lyricist/text writer"},  // IDv2_LYRICIST
    {"---", "TOWN", "TOWN", "File owner/licensee"},  // IDv2_FILEOWNER
    {"---", "TRSN", "TRSN", "Internet radio station name"},  // IDv2_INTERNETRADIONAME
    {"---", "TRSO", "TRSO", "Internet radio station owner"},  // IDv2_INTERNETRADIOOWNER
    {"---", "----", "TDEN", "Encoding time"},  // IDv2_ENCODINGTIME
    {"---", "----", "TDRC", "Recording time"},  // IDv2_RECORDINGTIME
    {"---", "----", "TDRL", "Release time"},  // IDv2_RELEASETIME
    {"---", "----", "TDTG", "Tagging time"},  // IDv2_TAGGINGTIME
    {"---", "----", "TMCL", "Musician credits list"},  // IDv2_MUSICIANCREDITLIST
    {"---", "----", "TMOO", "Mood"},  // IDv2_MOOD
    {"---", "----", "TPRO", "Produced notice"},  // IDv2_PRODUCEDNOTICE
    {"---", "----", "TSOA", "Album sort order"},  // IDv2_ALBUMSORTORDER
    {"---", "----", "TSOP", "Performer sort order"},  // IDv2_PERFORMERSORTORDER
    {"---", "----", "TSOT", "Title sort order"},  // IDv2_TITLESORTORDER
    {"---", "----", "TSST", "Set subtitle"},  // IDv2_SETSUBTITLE
    {"TXX", "TXXX", "TXXX", "User defined text information frame"},  // IDv2_USERDEFINEDTEXT
    {"WAF", "WOAF", "WOAF", "Official audio file webpage"},  // IDv2_AUDIOFILEURL
    {"WAR", "WOAR", "WOAR", "Official artist/performer webpage"},  // IDv2_ARTISTURL
    {"WAS", "WOAS", "WOAS", "Official audio source webpage"},  // IDv2_AUDIOSOURCEURL
    {"WCM", "WCOM", "WCOM", "Commercial information"},  // IDv2_COMMERCIALURL
    {"WCP", "WCOP", "WCOP", "Copyright/Legal information"},  // IDv2_COPYRIGHTURL
    {"WPB", "WPUB", "WPUB", "Publishers official webpage"},  // IDv2_PUBLISHERSURL
    {"---", "WORS", "WORS", "Official internet radio station homepage"},  // IDv2_RADIOSTATIONURL
    {"---", "WPAY", "WPAY", "Payment"},  // IDv2_PAYMENTURL
    {"PIC", "APIC", "APIC", "Attached picture"},  // IDv2_PICTURE
    {"ULT", "USLT", "USLT", "Unsychronized lyric/text transcription"},  // IDv2_LYRICS
    {"COM", "COMM", "COMM", "Comments"},  // IDv2_COMMENT
    {"POP", "POPM", "POPM", "Popularimeter"},  // IDv2_RATING
    {"WXX", "WXXX", "WXXX", "User defined URL link frame"},  // IDv2_USERDEFINEDURL
    {"BUF", "RBUF", "RBUF", "Recommended buffer size"},  // IDv2_RECOMMENDEDBUFFERSIZE
    {"CNT", "PCNT", "PCNT", "Play counter"},  // IDv2_PLAYCOUNTER
    {"CRA", "AENC", "AENC", "Audio encryption"},  // IDv2_AUDIOENCRYPTION
    {"ETC", "ETCO", "ETCO", "Event timing codes"},  // IDv2_EVENTTIMINGCODES
    {"EQU", "EQUA", "EQU2", "Equalization"},  // IDv2_EQUALIZATION
    {"GEO", "GEOB", "GEOB", "General encapsulated object"},  // IDv2_GENERALOBJECT
    {"LNK", "LINK", "LINK", "Linked information"},  // IDv2_LINKEDINFORMATION
    {"MCI", "MCDI", "MCDI", "Music CD Identifier"},  // IDv2_MUSICCDID
    {"MLL", "MLLT", "MLLT", "MPEG location lookup table"},  // IDv2_MPEGLOOKUPTABLE
    {"REV", "RVRB", "RVRB", "Reverb"},  // IDv2_REVERB
    {"RVA", "RVAD", "RVA2", "Relative volume adjustment"},  // IDv2_VOLUMEADJUSTMENT
    {"SLT", "SYLT", "SYLT", "Synchronized lyric/text"},  // IDv2_SYNCHRONIZEDLYRICS
    {"STC", "SYTC", "SYTC", "Synced tempo codes"},  // IDv2_SYNCEDTEMPOCODES
    {"UFI", "UFID", "UFID", "Unique file identifier"},  // IDv2_UNIQUEFILEID
    {"---", "COMR", "COMR", "Commercial frame"},  // IDv2_COMMERCIALFRAME
    {"---", "ENCR", "ENCR", "Encryption method registration"},  // IDv2_ENCRYPTIONMETHODREGISTRATION
    {"---", "GRID", "GRID", "Group identification registration"},  // IDv2_GROUPIDREGISTRATION
    {"---", "OWNE", "OWNE", "Ownership frame"},  // IDv2_OWNERSHIP
    {"PRV", "PRIV", "PRIV", "Private frame"},  // IDv2_PRIVATE
    {"---", "POSS", "POSS", "Position synchronisation frame"},  // IDv2_POSITIONSYNCHRONISATION
    {"---", "USER", "USER", "Terms of use"},  // IDv2_TERMSOFUSE
    {"---", "----", "ASPI", "Audio seek point index"},  // IDv2_SEEKPOINTINDEX
    {"---", "----", "SEEK", "Seek frame"},  // IDv2_SEEKFRAME
    {"---", "----", "SIGN", "Signature frame"},  // IDv2_SIGNATURE
    {"IPL", "IPLS", "TIPL", "Involved people list"},  // IDv2_INVOLVEDPEOPLE
    {"CRM", "----", "----", "Encrypted meta frame"},  // IDv2_ENCRYPTEDMETAFRAME
    {"TRD", "TRDA", "----", "Recording dates"},  // IDv2_RECORDINGDATES
    {"TDA", "TDAT", "----", "Date"},  // IDv2_DATE
    {"TIM", "TIME", "----", "Time"},  // IDv2_TIME
    {"TSI", "TSIZ", "----", "Size"},  // IDv2_SIZE
}};
// clang-format on

const char* IDColumn(const TFrameIDRow& row, uint8_t version) {
  if (version == 2) return row.v2;
  if (version == 3) return row.v3;
  // Versions other than 2 and 3 land here unchecked, matching IsValidFrameID, which asks for four
  // characters in the same cases.
  return row.v4;
}

// Plain range comparisons do not depend on the locale, as std::isalnum would, and bytes of 0x80
// and above fail both ranges whether char is signed or not. Lower case, space and '-' (0x2D, below
// the digits) fail as well.
bool IsIDByte(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string FrameIDString(TFrameIDs id, uint8_t majorVersion) {
  // The enum can carry a value with no row, such as a cast 91. Converting to size_t turns a
  // negative value into a huge one, so the single comparison guards both ends of the table.
  if (static_cast<size_t>(id) >= kFrameTable.size()) return "";
  // The column's text is copied into the returned string. IDv2_YEAR gives "TYE", "TYER" and "TDRC"
  // for versions 2, 3 and 4; IDv2_SIZE gives "----" for 4, which IsValidFrameID rejects.
  return IDColumn(kFrameTable[id], majorVersion);
}

std::string FrameDescription(TFrameIDs id) {
  if (static_cast<size_t>(id) >= kFrameTable.size()) return "";
  return kFrameTable[id].description;
}

bool IsValidFrameID(const std::string& id, uint8_t version) {
  const size_t length = version == 2 ? 3 : 4;
  // Comes before the loop so that an empty string cannot pass: with no characters to reject, the
  // loop alone would accept it.
  if (id.size() != length) return false;
  for (char c : id)
    if (!IsIDByte(c)) return false;
  return true;
}

// Not the exact reverse of FrameIDString: IDv2_RECORDINGTIME gives "TDRC" in version 4, and
// looking that up returns IDv2_YEAR. Code that needs the kind back after a round trip has to allow
// for this.
std::optional<TFrameIDs> FindFrameID(const std::string& id, uint8_t version) {
  // Keeps the "---" placeholders from matching anything.
  if (!IsValidFrameID(id, version)) return std::nullopt;
  // Compares characters, not pointers, since one side is a std::string. Moving a row ahead of
  // another with the same ID changes the answer.
  for (size_t row = 0; row < kFrameTable.size(); ++row)
    if (id == IDColumn(kFrameTable[row], version)) return static_cast<TFrameIDs>(row);
  // Reached by a well-formed ID without a row, such as "TZZZ", or "TYER" asked for in version 4.
  // This differs from IDv2_UNKNOWN, which is a real match for "XXX" or "XXXX".
  return std::nullopt;
}

}  // namespace rillwerk
