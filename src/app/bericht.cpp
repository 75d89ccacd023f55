/*
 * Builds the report of a run or a preview as lines of JSON, one object for each plan entry and a
 * summary at the end, and saves it. SpeichereBericht asks the encoder for its version, checks the
 * target, has the whole text built in memory and replaces the target through a temporary file.
 * While the file lines are built, each outcome is counted in a list that the summary then prints,
 * so the summary has to come last. Paths, counters and the cancel flag are globals read at the
 * time of the call, which makes the report a snapshot of that moment.
 */
#include "app/bericht.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "app/logdatei.h"
#include "app/logschutz.h"
#include "console/konsole.h"
#include "console/sichtbar.h"
#include "convert/temporaer.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "platform/unicode.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

constexpr char kName[] = "Berichtsdatei";
// How long the encoder may take to tell its version, and how often it is
// looked at meanwhile.
constexpr auto kVersionFrist = std::chrono::seconds(5);
constexpr int kVersionTaktMs = 50;

// One line of JSON: members in the order they are put, compact, as a
// script's JSON reader and jq take it. Text is made valid UTF-8; a path
// that is not UTF-8 also has its bytes, in base64, in "<name>_base64".
class TJsonZeile {
 public:
  // Putting a member in at once means FText is never empty later, so Zeile always has an opened
  // brace to close.
  TJsonZeile() { Zahl("schema", kBerichtSchema); }
  TJsonZeile& Text(const char* name, const std::string& wert) {
    return Roh(name, platform::JsonString(wert));
  }
  // Null for an empty path.
  TJsonZeile& Pfad(const char* name, const std::string& pfad) {
    if (pfad.empty()) return Null(name);
    Text(name, pfad);
    if (!platform::IsValidUtf8(pfad))
      Roh((std::string(name) + "_base64").c_str(), platform::JsonString(platform::Base64(pfad)));
    return *this;
  }
  TJsonZeile& TextOderNull(const char* name, const std::string& wert) {
    return wert.empty() ? Null(name) : Text(name, wert);
  }
  TJsonZeile& Zahl(const char* name, int64_t wert) { return Roh(name, std::to_string(wert)); }
  // Null for 0, which no rate is.
  TJsonZeile& Rate(const char* name, int32_t wert) {
    return wert == 0 ? Null(name) : Zahl(name, wert);
  }
  TJsonZeile& Wahr(const char* name, bool wert) { return Roh(name, wert ? "true" : "false"); }
  TJsonZeile& Sekunden(const char* name, double wert) {
    char text[32];
    // Rounds to milliseconds: 12.3456 becomes 12.346.
    std::snprintf(text, sizeof text, "%.3f", wert);
    return Roh(name, text);
  }
  TJsonZeile& Null(const char* name) { return Roh(name, "null"); }
  // The value goes in as it is and must already be valid JSON; only the name is escaped here. The
  // first member opens the object, each later one starts with a comma, so Rate("bitrate", 0)
  // appends ,"bitrate":null to the text.
  TJsonZeile& Roh(const char* name, const std::string& json) {
    FText += FText.empty() ? "{" : ",";
    FText += platform::JsonString(name) + ":" + json;
    return *this;
  }
  std::string Zeile() const { return FText + "}\n"; }

 private:
  std::string FText;
};

// What became of a file, in the run and in the plan (-V).
const char* const kAusgaengeLauf[] = {"converted", "kept",           "conforming",
                                      "failed",    "not_identified", "cancelled"};
// There is no "failed" here, because nothing is converted in a preview and AusgangDerKonvertierung
// then answers only "keep", "convert" or "cancelled".
const char* const kAusgaengePlan[] = {"convert", "keep", "conforming", "not_identified",
                                      "cancelled"};

// Only in these two states are the group's common and target rates reported; in any other they
// become null.
bool Entschieden(const TPlanGruppe& gruppe) {
  return gruppe.Ausgang == TPlanGruppe::TAusgang::AlleOk ||
         gruppe.Ausgang == TPlanGruppe::TAusgang::Bearbeiten;
}

// What became of the entry's conversion `auftrag`, with its reason and log
// line when it has them.
const char* AusgangDerKonvertierung(const TBerichtsinhalt& inhalt, int32_t auftrag,
                                    const TKonvertierungsergebnis** ergebnis) {
  // The caller passes only numbers from 0 up. The index is still compared with the size of each
  // list, as both may be shorter than the plan.
  const auto i = static_cast<size_t>(auftrag);
  if (inhalt.Vorschau) {
    // A cancelled preview reports every conversion as cancelled, whatever Behalten says. In a
    // preview `ergebnis` stays null, so the file line has no reason and takes its log text from
    // the plan entry.
    if (Abbruch) return "cancelled";
    return i < inhalt.Behalten.size() && inhalt.Behalten[i] ? "keep" : "convert";
  }
  const std::vector<TKonvertierungsergebnis>& ergebnisse = inhalt.Plan->Ergebnisse();
  // No result was stored for this conversion, so it counts as cancelled and `ergebnis` stays null.
  if (i >= ergebnisse.size()) return "cancelled";
  *ergebnis = &ergebnisse[i];
  switch (ergebnisse[i].Art) {
    case TKonvertierungsergebnis::TArt::Konvertiert: return "converted";
    case TKonvertierungsergebnis::TArt::Behalten: return "kept";
    case TKonvertierungsergebnis::TArt::Fehlgeschlagen: return "failed";
    default: return "cancelled";
  }
}

std::string DateiZeile(const TBerichtsinhalt& inhalt, const TPlanEintrag& e,
                       std::vector<std::pair<std::string, int>>& anzahlen) {
  const std::vector<TPlanGruppe>& gruppen = inhalt.Plan->Gruppen();
  const TPlanGruppe* gruppe = e.Gruppe >= 0 && static_cast<size_t>(e.Gruppe) < gruppen.size()
                                  ? &gruppen[e.Gruppe]
                                  : nullptr;
  // False without a group as well, which protects the accesses to gruppe in the common and target
  // rates below. They pass 0 instead, and Rate turns that into null.
  const bool entschieden = gruppe != nullptr && Entschieden(*gruppe);
  const TKonvertierungsergebnis* ergebnis = nullptr;
  // The order of the tests matters: a probed but unrecognised file comes first, then an entry with
  // a conversion, then a recognised one whose group is decided. What is left stays cancelled, such
  // as a file that was never probed or one whose group was not decided.
  const char* ausgang = "cancelled";
  if (e.Geprobt && !e.Erkannt) {
    ausgang = "not_identified";
  } else if (e.Auftrag >= 0) {
    ausgang = AusgangDerKonvertierung(inhalt, e.Auftrag, &ergebnis);
  } else if (e.Erkannt && entschieden) {
    ausgang = "conforming";
  }
  // Compares the text, not the pointer. An outcome missing from the list would be counted nowhere,
  // so a new one must also be added to the name lists above.
  for (auto& anzahl : anzahlen)
    if (anzahl.first == ausgang) ++anzahl.second;
  const std::string a = ausgang;
  // Only these outcomes give copy rates; a failed, cancelled or conforming file has null there,
  // even if its group has a target.
  const bool kopie = a == "converted" || a == "kept" || a == "convert" || a == "keep";
  TJsonZeile zeile;
  zeile.Text("type", "file")
      .Pfad("input", e.Indatei)
      .Pfad("output", e.Outdatei)
      .Pfad("group", gruppe != nullptr ? gruppe->Pfad : std::string())
      .Rate("bitrate", e.Bitrate)
      .Rate("samplerate", e.Samplerate)
      .Rate("common_bitrate", entschieden ? gruppe->Haeufigste.Bitrate : 0)
      .Rate("common_samplerate", entschieden ? gruppe->Haeufigste.Samplerate : 0)
      .Rate("target_bitrate", entschieden ? gruppe->Ziel.Bitrate : 0)
      .Rate("target_samplerate", entschieden ? gruppe->Ziel.Samplerate : 0)
      .Rate("copy_bitrate", kopie ? gruppe->Ziel.Bitrate : 0)
      .Rate("copy_samplerate", kopie ? gruppe->Ziel.Samplerate : 0)
      .Text("outcome", ausgang)
      .TextOderNull("reason", ergebnis != nullptr ? ergebnis->Grund : std::string())
      .TextOderNull("log", ergebnis != nullptr ? ergebnis->Zeile : e.Zeile);
  return zeile.Zeile();
}

std::string Summe(const TBerichtsinhalt& inhalt, size_t dateien,
                  const std::vector<std::pair<std::string, int>>& anzahlen) {
  // The nested object is put together by hand and gets its closing brace when it is handed to Roh.
  // The opening brace comes with the first count, so the list must not be empty; BerichtText fills
  // it with every outcome name, and those that did not occur appear with 0.
  std::string ausgaenge;
  for (const auto& anzahl : anzahlen)
    ausgaenge += (ausgaenge.empty() ? "{" : ",") + platform::JsonString(anzahl.first) + ":" +
                 std::to_string(anzahl.second);
  TJsonZeile zeile;
  zeile.Text("type", "summary")
      .Text("mode", inhalt.Vorschau ? "preview" : "run")
      .Text("version", SONDREL_VERSION)
      .Pfad("input", Inordner)
      .Pfad("output", Outordner)
      .Zahl("level", Ordnerebene)
      .Zahl("found", AnzGefunden)
      .Zahl("converted", AnzBearbeitet)
      .Zahl("failed", AnzFehler)
      .Wahr("cancelled", Abbruch)
      .Zahl("status", static_cast<int>(inhalt.Ende))
      .Zahl("files", static_cast<int64_t>(dateien))
      .Roh("outcomes", ausgaenge + "}")
      .Sekunden("seconds", inhalt.Sekunden)
      .Pfad("encoder", Konvertierungsprogramm)
      .TextOderNull("encoder_version", inhalt.EncoderVersion);
  return zeile.Zeile();
}

// Where the report really goes: through a link at its end, where that leads.
std::string Ziel() {
  const std::string voll = platform::FullPath(Berichtsdatei);
  return voll.empty() ? voll : platform::ResolvedFilePath(voll);
}

// The temporary file is made in the target's own folder, so that the renaming need not cross file
// systems. An earlier report stays in place until the new text is completely written and closed.
bool SchreibeGanz(const std::string& ziel, const std::string& text) {
  TTemporaerDatei temporaer;
  if (!temporaer.LegeAn(platform::ExtractFilePath(ziel))) return false;
  // Stays false when a stream error skips the renaming; the empty handler below relies on that.
  bool fertig = false;
  try {
    platform::TFileStream datenstrom(temporaer.Name(), platform::TFileMode::fmOpenReadWrite);
    datenstrom.WriteBuffer(text.data(), text.size());
    datenstrom.Flush();
    datenstrom.Close();
    fertig = temporaer.BenenneUm(ziel);
  } catch (const platform::EStreamError&) {
  }
  // Only after a failure, since a successful renaming has already moved the file to its target.
  if (!fertig) temporaer.Entferne();
  temporaer.Freigeben();
  return fertig;
}

}  // namespace

std::string BerichtOrtVerbot() {
  return Berichtsdatei.empty() ? std::string() : OrtVerbot(Berichtsdatei, kName);
}

// An empty answer means the report may be written, otherwise it is the message for the user. The
// first objection found wins.
std::string BerichtVerbot() {
  if (Berichtsdatei.empty()) return {};
  const std::string verbot = BerichtOrtVerbot();
  if (!verbot.empty()) return verbot;
  if (platform::IsDevice(Berichtsdatei)) return "Die Berichtsdatei darf kein Gerät sein!";
  const std::string ziel = Ziel();
  // Both sides are resolved, so a link that leads to the log file is caught too. The test for
  // empty keeps two paths that could not be resolved from counting as the same file.
  if (!ziel.empty() && ziel == platform::ResolvedFilePath(platform::FullPath(Logdatei)))
    return "Die Berichtsdatei darf nicht die Logdatei sein!";
  return OrtUnmoeglich(Berichtsdatei, kName);
}

std::string BerichtText(const TBerichtsinhalt& inhalt) {
  std::vector<std::pair<std::string, int>> anzahlen;
  if (inhalt.Vorschau) {
    for (const char* a : kAusgaengePlan) anzahlen.emplace_back(a, 0);
  } else {
    for (const char* a : kAusgaengeLauf) anzahlen.emplace_back(a, 0);
  }
  // Without a plan the report is the summary alone, with 0 files and all outcomes at 0.
  std::string text;
  size_t dateien = 0;
  if (inhalt.Plan != nullptr) {
    for (const TPlanEintrag& e : inhalt.Plan->Eintraege()) text += DateiZeile(inhalt, e, anzahlen);
    dateien = inhalt.Plan->Eintraege().size();
  }
  return text + Summe(inhalt, dateien, anzahlen);
}

// Returns the first line the program prints, or an empty text if it cannot be started; the summary
// then has null.
std::string EncoderVersion(const std::string& programm) {
  platform::TChildProcess encoder;
  if (!encoder.Start({programm, "-version"}, platform::TChildOutput::WithErrors)) return {};
  const auto frist = std::chrono::steady_clock::now() + kVersionFrist;
  std::string ausgabe;
  encoder.Wait(kVersionTaktMs, [&] {
    // Reading during the wait keeps the encoder from blocking on a full pipe.
    encoder.ReadAvailable(ausgabe);
    if (std::chrono::steady_clock::now() > frist) encoder.Terminate(true);
  });
  // Fetches what was printed between the last look and the end of the process.
  encoder.ReadAvailable(ausgabe);
  // Without a line break find gives npos and substr takes everything. An output of "1.0\r\nmore"
  // is cut to "1.0\r", then loses the carriage return.
  std::string zeile = ausgabe.substr(0, ausgabe.find('\n'));
  if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
  return platform::TrimControl(zeile);
}

// Having no report file set counts as success. The content is taken by value, so the version
// filled in here does not reach the caller.
bool SpeichereBericht(TBerichtsinhalt inhalt) {
  if (Berichtsdatei.empty()) return true;
  inhalt.EncoderVersion = EncoderVersion(Konvertierungsprogramm);
  // Checked again, last: what the path names may have changed during the
  // run, or while the encoder was asked.
  const std::string verbot = BerichtVerbot();
  Schreibe("Speichere Berichtsdatei \"" + Sichtbar(Berichtsdatei) + "\"...");
  // An objection stops the line here, before any text is built or a temporary file made.
  if (verbot.empty() && SchreibeGanz(Ziel(), BerichtText(inhalt))) {
    SchreibeZeile("OK.");
    return true;
  }
  Piep();
  SchreibeZeile("Fehler!");
  // A failed write has no text of its own, so only "Fehler!" appears for it.
  if (!verbot.empty()) SchreibeZeile(verbot);
  return false;
}

}  // namespace sondrel
