#include "convert/herkunft.h"

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <vector>

#include "id3/id3v2_tag.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace sondrel {
namespace {

// The places the digest reads: the first and the last bytes, and evenly
// between; a file no larger than all of them together is read whole.
constexpr int64_t kStellen = 8;
constexpr int64_t kStellenGroesse = 4096;
// Of the mark: its layout's version.
constexpr char kFassung[] = "1";
// 64-bit FNV-1a.
constexpr uint64_t kHashStart = 0xcbf29ce484222325ULL;
constexpr uint64_t kHashFaktor = 0x100000001b3ULL;

void Mische(uint64_t& hash, const uint8_t* bytes, size_t anzahl) {
  for (size_t i = 0; i < anzahl; ++i) {
    hash ^= bytes[i];
    hash *= kHashFaktor;
  }
}

uint64_t Stichprobe(platform::TFileStream& datei, int64_t groesse) {
  uint64_t hash = kHashStart;
  const int64_t stellen = groesse <= kStellen * kStellenGroesse ? 1 : kStellen;
  const int64_t laenge = stellen == 1 ? groesse : kStellenGroesse;
  std::vector<uint8_t> stelle(static_cast<size_t>(laenge));
  for (int64_t i = 0; i < stellen; ++i) {
    const int64_t anfang = stellen == 1 ? 0 : (groesse - laenge) * i / (stellen - 1);
    datei.SetPosition(anfang);
    datei.ReadBuffer(stelle.data(), stelle.size());
    Mische(hash, stelle.data(), stelle.size());
  }
  return hash;
}

}  // namespace

std::string HerkunftVon(const std::string& datei) {
  platform::TFileFacts fakten;
  if (!platform::FileFactsOf(datei, fakten) || !fakten.regular) return std::string();
  try {
    platform::TFileStream stream(datei, platform::TFileMode::fmOpenRead,
                                 static_cast<size_t>(kStellenGroesse));
    const int64_t groesse = stream.GetSize();
    char text[64];
    std::snprintf(text, sizeof text, "%s:%" PRId64 ":%016" PRIx64, kFassung, groesse,
                  Stichprobe(stream, groesse));
    return text;
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string HerkunftIn(const std::string& kopie) {
  // A tag read only in part ends before its last frame, the mark, or in
  // it: what is read of it matches no input. Read ahead no further than a
  // small tag reaches: the audio behind it is not needed.
  rillwerk::TID3v2Tag tag;
  try {
    platform::TFileStream datei(kopie, platform::TFileMode::fmOpenRead,
                                static_cast<size_t>(kStellenGroesse));
    tag.ReadFromStream(datei);
  } catch (const std::exception&) {
    return std::string();
  }
  platform::TMemoryStream inhalt;
  if (!tag.GetPrivateFrame(kHerkunftEigner, inhalt)) return std::string();
  const std::vector<uint8_t>& bytes = inhalt.Bytes();
  return std::string(bytes.begin(), bytes.end());
}

bool StammtVon(const std::string& outdatei, const std::string& indatei) {
  const std::string getragen = HerkunftIn(outdatei);
  return !getragen.empty() && getragen == HerkunftVon(indatei);
}

}  // namespace sondrel
