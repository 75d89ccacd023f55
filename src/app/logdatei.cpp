#include "app/logdatei.h"

#include <algorithm>
#include <vector>

#include "app/logschutz.h"
#include "console/konsole.h"
#include "console/sichtbar.h"
#include "platform/editor.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/places.h"
#include "platform/stream.h"
#include "platform/system_text.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

// A folder among the user's state is made when a log needs it.
bool ImZustandsordner(const std::string& ordner) {
  const std::string zustand = platform::UserStateFolder();
  return !zustand.empty() && ordner.compare(0, zustand.size(), zustand) == 0;
}

// The folder of a log kept among the user's state may not be there yet.
void LegeZustandsordnerAn(const std::string& datei) {
  const std::string ordner = platform::ExtractFilePath(datei);
  if (ImZustandsordner(ordner) && !platform::FolderExists(ordner))
    platform::ForceDirectories(ordner);
}

// Writes `inhalt` over the start of the open log and cuts it there, once
// every byte is on the disk. On failure the bytes written over (the first
// `alt.size()`) go back and the log gets its old length `altLaenge`.
bool UeberschreibeGanz(platform::TFileStream& datenstrom, const std::string& inhalt,
                       const std::string& alt, int64_t altLaenge) {
  try {
    datenstrom.SetPosition(0);
    datenstrom.WriteBuffer(inhalt.data(), inhalt.size());
    datenstrom.Flush();
    if (datenstrom.TruncateHere()) return true;
  } catch (const platform::EStreamError&) {
  }
  try {
    datenstrom.SetPosition(0);
    datenstrom.WriteBuffer(alt.data(), alt.size());
    datenstrom.SetPosition(altLaenge);
    datenstrom.TruncateHere();
  } catch (const platform::EStreamError&) {
  }
  return false;
}

// The log whole or not at all (a full disk): an old one keeps its bytes, a
// new one that cannot be written whole is removed again. An old log is
// written over where it is, so that its place, owner and other names stay.
bool SchreibeLog(const std::string& datei, const std::vector<std::string>& zeilen) {
  std::string inhalt;
  // What the log's code page lacks is written so that it can still be told.
  const uint32_t codepage = platform::SystemTextCodePage();
  for (const std::string& zeile : zeilen)
    inhalt += platform::SystemText(SichtbarIn(zeile, codepage)) + kZeilenende;
  const bool neu = !platform::FileExists(datei);
  bool geschrieben = false;
  try {
    platform::TFileStream datenstrom(
        datei, neu ? platform::TFileMode::fmCreate : platform::TFileMode::fmOpenReadWrite);
    const int64_t altLaenge = datenstrom.GetSize();
    // Only what the new bytes cover is written over before the end.
    std::string alt(static_cast<size_t>(std::min<int64_t>(altLaenge, inhalt.size())), '\0');
    datenstrom.ReadBuffer(&alt[0], alt.size());
    geschrieben = UeberschreibeGanz(datenstrom, inhalt, alt, altLaenge);
  } catch (const platform::EStreamError&) {
  }
  if (!geschrieben && neu) platform::DeleteFileAt(datei);
  return geschrieben;
}

}  // namespace

bool SpeichereLogdatei() {
  SchreibeZeile();
  // Checked again: what the path names may have changed during the run.
  // A refused log is neither changed nor deleted.
  const std::string verbot = LogdateiVerbot();
  const bool frei = verbot.empty();
  if (frei && platform::FileExists(Logdatei)) platform::MakeWritable(Logdatei);
  if (!LogListe || LogListe->empty()) {
    if (frei && platform::FileExists(Logdatei)) platform::DeleteFileAt(Logdatei);
    SchreibeZeile("Alles OK!");
    return true;
  }
  Schreibe("Speichere Logdatei \"" + Sichtbar(Logdatei) + "\"...");
  if (frei) LegeZustandsordnerAn(Logdatei);
  if (frei && SchreibeLog(Logdatei, *LogListe)) {
    SchreibeZeile("OK.");
    return true;
  }
  Piep();
  SchreibeZeile("Fehler!");
  if (!frei) SchreibeZeile(verbot);
  return false;
}

namespace {

// `zustand`: a missing folder among the user's state is made when needed.
// `immerNeu`: the file is put in place by a new name in its folder.
// `outordnerKommt`: the output folder is made before the run.
std::string Unmoeglich(const std::string& datei, const std::string& name, bool zustand,
                       bool immerNeu, bool outordnerKommt) {
  const std::string voll = platform::FullPath(datei);
  if (voll.empty()) return {};
  // Through a link at its end the file is written where the link leads.
  const std::string echt = platform::ResolvedFilePath(voll);
  if (platform::FolderExists(echt)) return "Die " + name + " darf kein Ordner sein!";
  const std::string ordner = platform::ExtractFilePath(echt);
  if (!platform::FolderExists(ordner)) {
    if ((outordnerKommt && ordner == platform::ResolvedFolder(Outordner)) ||
        (zustand && ImZustandsordner(platform::ExtractFilePath(voll))))
      return {};
    return "Der Ordner der " + name + " \"" + Sichtbar(ordner) + "\" existiert nicht!";
  }
  if (!platform::FolderWritable(ordner) && (immerNeu || !platform::FileExists(echt)))
    return "Die " + name + " \"" + Sichtbar(datei) + "\" kann nicht angelegt werden!";
  return {};
}

}  // namespace

std::string LogdateiUnmoeglich() { return Unmoeglich(Logdatei, "Logdatei", true, false, true); }

std::string OrtUnmoeglich(const std::string& datei, const std::string& name) {
  // A preview makes no output folder.
  return Unmoeglich(datei, name, false, true, !Vorschau);
}

bool OeffneInEditor(const std::string& datei) { return platform::OpenInEditor(datei); }

}  // namespace sondrel
