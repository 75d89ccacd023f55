#include "app/logschutz.h"

#include "convert/inordnerschutz.h"
#include "mpeg/mp3_file.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

std::string OrdnerDerDatei(const std::string& voll) { return platform::ExtractFilePath(voll); }

// A name of a file of the input tree: the log would be written into it. The
// tree is searched only for a file with more than one name.
bool NameEinerEingabe(const std::string& voll) {
  platform::TFileFacts fakten;
  if (!platform::FileFactsOf(voll, fakten) || !fakten.regular || fakten.links < 2) return false;
  platform::TFileId id;
  return platform::GetFileId(voll, id) && platform::TreeHoldsFile(Inordner, id);
}

// An existing file that Rillwerk reads as MP3 audio: the log would take the
// place of someone's audio.
bool IstMp3Datei(const std::string& voll) {
  platform::TFileFacts fakten;
  if (!platform::FileFactsOf(voll, fakten) || !fakten.regular) return false;
  rillwerk::TMP3File mp3;
  mp3.ProbeFile(voll);
  return mp3.Valid();
}

}  // namespace

bool LiegtIn(const std::string& pfad, const std::string& ordner) {
  if (ordner.empty()) return false;
  return platform::PathInFolder(pfad, ordner) ||
         platform::PathInFolder(platform::ResolvedFolder(pfad), platform::ResolvedFolder(ordner)) ||
         platform::FolderWithinByIdentity(pfad, ordner);
}

std::string LogdateiVerbot() { return OrtVerbot(Logdatei, "Logdatei"); }

std::string OrtVerbot(const std::string& datei, const std::string& name) {
  const std::string voll = platform::FullPath(datei);
  if (voll.empty()) return {};
  // Through a link at its end the log is written where the link leads.
  const std::string echt = platform::ResolvedFilePath(voll);
  if (LiegtIn(OrdnerDerDatei(voll), Inordner) || LiegtIn(OrdnerDerDatei(echt), Inordner) ||
      LandetImInordner(OrdnerDerDatei(echt)) || NameEinerEingabe(voll))
    return "Die " + name + " darf nicht im Inordner gespeichert werden!";
  const bool unterOutordner =
      LiegtIn(OrdnerDerDatei(voll), Outordner) || LiegtIn(OrdnerDerDatei(echt), Outordner);
  if ((unterOutordner && (platform::MatchesMp3(voll) || platform::MatchesMp3(echt))) ||
      IstMp3Datei(voll))
    return "Die " + name + " darf keine MP3-Datei sein!";
  return {};
}

}  // namespace sondrel
