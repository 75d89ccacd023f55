#include "app/logdatei.h"

#include <vector>

#include "app/laufzustand.h"
#include "console/konsole.h"
#include "platform/conventions.h"
#include "platform/editor.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace sondrel {
namespace {

constexpr char kZeilenende[] = "\r\n";

bool SchreibeLog(const std::string& datei, const std::vector<std::string>& zeilen) {
  try {
    rillwerk::TFileStream datenstrom(datei, rillwerk::TFileMode::fmCreate);
    std::string inhalt;
    for (const std::string& zeile : zeilen) inhalt += rillwerk::SystemText(zeile) + kZeilenende;
    datenstrom.WriteBuffer(inhalt.data(), inhalt.size());
    return true;
  } catch (const rillwerk::EStreamError&) {
    return false;
  }
}

}  // namespace

void SpeichereLogdatei() {
  SchreibeZeile();
  if (rillwerk::FileExists(Logdatei)) rillwerk::MakeWritable(Logdatei);
  if (!LogListe || LogListe->empty()) {
    if (rillwerk::FileExists(Logdatei)) rillwerk::DeleteFileAt(Logdatei);
    SchreibeZeile("Alles OK!");
    return;
  }
  Schreibe("Speichere Logdatei \"" + Logdatei + "\"...");
  if (SchreibeLog(Logdatei, *LogListe)) {
    SchreibeZeile("OK.");
  } else {
    Piep();
    SchreibeZeile("Fehler!");
  }
}

bool OeffneInEditor(const std::string& datei) { return rillwerk::OpenInEditor(datei); }

}  // namespace sondrel
