#include "app/logdatei.h"

#include <vector>

#include "app/logschutz.h"
#include "console/konsole.h"
#include "console/sichtbar.h"
#include "platform/conventions.h"
#include "platform/editor.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/stream.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

// The folder of a log kept among the user's state may not be there yet.
void LegeZustandsordnerAn(const std::string& datei) {
  const std::string zustand = platform::UserStateFolder();
  const std::string ordner = platform::ExtractFilePath(datei);
  if (!zustand.empty() && ordner.compare(0, zustand.size(), zustand) == 0 &&
      !platform::FolderExists(ordner))
    platform::ForceDirectories(ordner);
}

bool SchreibeLog(const std::string& datei, const std::vector<std::string>& zeilen) {
  try {
    platform::TFileStream datenstrom(datei, platform::TFileMode::fmCreate);
    std::string inhalt;
    // What the log's code page lacks is written so that it can still be told.
    const uint32_t codepage = platform::SystemTextCodePage();
    for (const std::string& zeile : zeilen)
      inhalt += platform::SystemText(SichtbarIn(zeile, codepage)) + kZeilenende;
    datenstrom.WriteBuffer(inhalt.data(), inhalt.size());
    return true;
  } catch (const platform::EStreamError&) {
    return false;
  }
}

}  // namespace

void SpeichereLogdatei() {
  SchreibeZeile();
  // Checked again: what the path names may have changed during the run.
  // A refused log is neither changed nor deleted.
  const std::string verbot = LogdateiVerbot();
  const bool frei = verbot.empty();
  if (frei && platform::FileExists(Logdatei)) platform::MakeWritable(Logdatei);
  if (!LogListe || LogListe->empty()) {
    if (frei && platform::FileExists(Logdatei)) platform::DeleteFileAt(Logdatei);
    SchreibeZeile("Alles OK!");
    return;
  }
  Schreibe("Speichere Logdatei \"" + Sichtbar(Logdatei) + "\"...");
  if (frei) LegeZustandsordnerAn(Logdatei);
  if (frei && SchreibeLog(Logdatei, *LogListe)) {
    SchreibeZeile("OK.");
  } else {
    Piep();
    SchreibeZeile("Fehler!");
    if (!frei) SchreibeZeile(verbot);
  }
}

bool OeffneInEditor(const std::string& datei) { return platform::OpenInEditor(datei); }

}  // namespace sondrel
