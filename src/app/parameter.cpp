#include "app/parameter.h"

#include "app/bericht.h"
#include "app/hilfe.h"
#include "app/logdatei.h"
#include "app/logschutz.h"
#include "console/konsole.h"
#include "console/sichtbar.h"
#include "convert/inordnerschutz.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/unicode.h"
#include "runstate/laufzustand.h"

namespace sondrel {
namespace {

const char kOutordnerImInordner[] = "Der Outordner darf nicht im Inordner gespeichert werden!";

const std::string kHilfeFrage = std::string(1, kSchalterzeichen) + "?";
const std::string kHilfeH = std::string(1, kSchalterzeichen) + "H";
const std::string kLogSchalter = std::string(1, kSchalterzeichen) + "E";
const std::string kEbeneSchalter = std::string(1, kSchalterzeichen) + "O";
const std::string kGleichzeitigSchalter = std::string(1, kSchalterzeichen) + "J";
const std::string kVorschauSchalter = std::string(1, kSchalterzeichen) + "V";
const std::string kFortsetzenSchalter = std::string(1, kSchalterzeichen) + "F";
const std::string kBerichtSchalter = std::string(1, kSchalterzeichen) + "R";
const std::string kExitstatusSchalter = std::string(1, kSchalterzeichen) + "X";

constexpr size_t kSchalterLaenge = 2;  // "/E", "-O": both ASCII
constexpr int32_t kEbeneMin = 1;
constexpr int32_t kEbeneMax = 3;

// Up to `anzahl` characters of `s` from byte offset `ab`; a malformed byte
// counts as a character of its own.
std::string Zeichenfolge(const std::string& s, size_t ab, size_t anzahl) {
  // Counts characters, not bytes, so a two-byte letter such as "ä" is not cut in half.
  size_t ende = ab;
  for (size_t n = 0; n < anzahl && ende < s.size(); ++n) ende += platform::Utf8CharLength(s, ende);
  return ab < s.size() ? s.substr(ab, ende - ab) : std::string();
}

// Raises the second character and keeps the rest: "-e:Log" becomes "-E:Log". Without a decodable
// second character, as in "-" alone, the text comes back unchanged.
std::string ZweitesZeichenGross(const std::string& s) {
  const size_t ab = platform::Utf8CharLength(s, 0);
  size_t bis = ab;
  char32_t c;
  if (!platform::DecodeUtf8(s, bis, c)) return s;
  std::string gross;
  platform::AppendUtf8(gross, platform::ToUpperCase(c));
  return s.substr(0, ab) + gross + s.substr(bis);
}

// A signed decimal number, nothing else; `wert` is left alone otherwise.
bool LeseZahl(const std::string& t, int32_t& wert) {
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  // Catches the empty text and a sign with no digit behind it.
  if (i >= t.size()) return false;
  int32_t betrag = 0;
  for (size_t k = i; k < t.size(); ++k) {
    if (t[k] < '0' || t[k] > '9') return false;
    betrag = betrag * 10 + (t[k] - '0');  // at most two digits reach here
  }
  wert = t[0] == '-' ? -betrag : betrag;
  return true;
}

// An empty result stays empty, as WerteParameterAus recognises the failure by it. Otherwise the
// delimiter is added that LiegtIn expects at the end of a folder path.
std::string Absolut(const std::string& ordner) {
  std::string voll = platform::FullPath(ordner);
  return voll.empty() ? voll : platform::IncludeTrailingDelimiter(voll);
}

// Returns false in every case, so that a check can report and leave in one statement.
bool Fehler(const std::string& meldung) {
  Piep();
  SchreibeZeile(meldung);
  return false;
}

// The help is printed first so that the message stands below it.
bool FehlerMitHilfe(const std::string& meldung) {
  ZeigeHilfe(true);
  SchreibeZeile(meldung);
  return false;
}

// The file name behind "-E" or "-R" (with or without ':'), with `endung`
// when it has no extension; false, after the message, when there is none.
bool LeseDateiname(const std::string& s, const std::string& wer, const char* endung,
                   std::string& datei) {
  std::string name = platform::TrimControl(s.substr(kSchalterLaenge));
  if (!name.empty() && name[0] == ':') name.erase(0, 1);
  if (name.empty())
    return FehlerMitHilfe("Es wurde beim Parameter " + s.substr(0, kSchalterLaenge) + ": keine " +
                          wer + " angegeben!");
  if (platform::ExtractFileExt(name).empty()) name += endung;
  datei = name;
  return true;
}

// Evaluates one switch: false when it ends the evaluation (help or error),
// `hilfe` true when that was the help.
bool WerteSchalterAus(const std::string& s, bool& hilfe) {
  if (s == kHilfeFrage || s == kHilfeH) {
    ZeigeHilfe(false);
    hilfe = true;
    return false;
  }
  if (s.compare(0, kSchalterLaenge, kLogSchalter) == 0)
    return LeseDateiname(s, "Logdatei", kLogEndung, Logdatei);
  if (s.compare(0, kSchalterLaenge, kBerichtSchalter) == 0)
    return LeseDateiname(s, "Berichtsdatei", kBerichtEndung, Berichtsdatei);
  // Taken before the evaluation (ExitstatusVerlangt).
  if (s == kExitstatusSchalter) return true;
  if (s.compare(0, kSchalterLaenge, kEbeneSchalter) == 0) {
    Ordnerebene = LeseOrdnerebene(s);
    return true;
  }
  if (s.compare(0, kSchalterLaenge, kGleichzeitigSchalter) == 0) {
    if (LeseGleichzeitig(s, Gleichzeitig)) return true;
    return FehlerMitHilfe(std::string("Beim Parameter ") + kGleichzeitigSchalter +
                          ": muss eine Zahl von " + std::to_string(kGleichzeitigMin) + " bis " +
                          std::to_string(kGleichzeitigMax) + " angegeben werden!");
  }
  if (s == kVorschauSchalter) return Vorschau = true;
  if (s == kFortsetzenSchalter) return Fortsetzen = true;
  return FehlerMitHilfe("Der Parameter \"" + Sichtbar(s) + "\" existiert nicht!");
}

}  // namespace

TParamClass::TParamClass(const std::vector<std::string>& argumente,
                         const std::string& parameterzeichen, bool parameterInGbS) {
  for (const std::string& argument : argumente) {
    std::string ganz = platform::TrimControl(argument);
    size_t start = 0;
    // The end of the text counts as a last '|', after which start lies one past the size and the
    // loop ends. "|in||-x|" gives five pieces, three of them empty and dropped.
    while (start <= ganz.size()) {
      size_t strich = ganz.find('|', start);
      if (strich == std::string::npos) strich = ganz.size();
      std::string stueck = ganz.substr(start, strich - start);
      if (!stueck.empty()) Einordnen(stueck, parameterzeichen, parameterInGbS);
      start = strich + 1;
    }
  }
}

// Where '-' is the switch character it counts only at the start: a folder
// such as "Hörspiele-Neu" stays one folder argument. A '/' starts a switch
// wherever it stands.
void TParamClass::Einordnen(const std::string& element, const std::string& parameterzeichen,
                            bool parameterInGbS) {
  if (platform::kSwitchAnywhere) {
    std::string acc;
    bool istSchalter = false;
    // Files the text collected so far under the current kind and empties the buffer. Blank text is
    // dropped.
    auto ablegen = [&] {
      std::string t = platform::TrimControl(acc);
      acc.clear();
      if (t.empty()) return;
      if (istSchalter)
        FParameter.push_back(parameterInGbS ? ZweitesZeichenGross(t) : t);
      else
        FDateien.push_back(t);
    };
    for (char c : element) {
      if (parameterzeichen.find(c) != std::string::npos) {
        // The text before this character must be filed before istSchalter changes, or a leading
        // folder would become a switch. The flag is never taken back: after the first switch
        // everything in the element is a switch.
        ablegen();
        istSchalter = true;
      }
      acc += c;
    }
    // No switch character follows the last piece, so it has to be filed here.
    ablegen();
    return;
  }
  // Trimmed again because cutting at '|' can leave blanks at the edges of a piece, as in "in |
  // -x".
  std::string acc = platform::TrimControl(element);
  if (acc.empty()) return;
  if (parameterzeichen.find(acc[0]) == std::string::npos) {
    FDateien.push_back(acc);
    return;
  }
  FParameter.push_back(parameterInGbS ? ZweitesZeichenGross(acc) : acc);
}

std::string TParamClass::GetDateien(int32_t index) const {
  return index >= 1 && index <= AnzDateien() ? FDateien[static_cast<size_t>(index - 1)]
                                             : std::string();
}

std::string TParamClass::GetParameter(int32_t index) const {
  return index >= 1 && index <= AnzParameter() ? FParameter[static_cast<size_t>(index - 1)]
                                               : std::string();
}

int32_t LeseOrdnerebene(const std::string& schalter) {
  // The colon counts as one of the two characters: "-O:12" leaves "1" and gives level 1, while
  // "-O12" reads 12 and is clamped to 3.
  std::string t = Zeichenfolge(schalter, kSchalterLaenge, 2);
  if (!t.empty() && t[0] == ':') t.erase(0, 1);
  // LeseZahl leaves this value alone when the text is no number, so the default level remains.
  int32_t ebene = kOrdnerebeneVorgabe;
  LeseZahl(t, ebene);
  if (ebene < kEbeneMin) ebene = kEbeneMin;
  if (ebene > kEbeneMax) ebene = kEbeneMax;
  return ebene;
}

bool LeseGleichzeitig(const std::string& schalter, int32_t& anzahl) {
  // `schalter` must have at least the two bytes of the switch, or substr throws.
  std::string t = platform::TrimControl(schalter.substr(kSchalterLaenge));
  if (!t.empty() && t[0] == ':') t.erase(0, 1);
  // Two digits at most, so that LeseZahl cannot overflow.
  int32_t wert = 0;
  // Signs are refused here because LeseZahl would accept them. The length limit also turns away
  // "-J:008", although its value would be in range.
  if (t.empty() || t.size() > 2 || t[0] == '-' || t[0] == '+' || !LeseZahl(t, wert)) return false;
  if (wert < kGleichzeitigMin || wert > kGleichzeitigMax) return false;
  anzahl = wert;
  return true;
}

bool WerteParameterAus(const std::vector<std::string>& argumente, bool* nurHilfe) {
  TParamClass param(argumente, std::string(1, kSchalterzeichen), true);
  // Wherever it stands: a command line refused before it is reached still
  // tells so by the exit status.
  for (int32_t i = 1; i <= param.AnzParameter(); ++i)
    if (param.GetParameter(i) == kExitstatusSchalter) Exitstatus = true;
  bool hilfe = false;
  for (int32_t i = 1; i <= param.AnzParameter(); ++i) {
    if (WerteSchalterAus(param.GetParameter(i), hilfe)) continue;
    if (nurHilfe != nullptr) *nurHilfe = hilfe;
    return false;
  }

  if (param.AnzDateien() != 2) return FehlerMitHilfe("Es muss In- und Outordner angegeben werden!");

  Inordner = Absolut(param.GetDateien(1));
  Outordner = Absolut(param.GetDateien(2));
  // Only a relative folder with a current directory that is gone gets here.
  if (Inordner.empty() || Outordner.empty())
    return Fehler("Der aktuelle Ordner kann nicht bestimmt werden!");

  if (!platform::FolderExists(Inordner))
    return Fehler("Der Inordner \"" + Sichtbar(Inordner) + "\" existiert nicht!");
  // A folder that cannot be read would be walked as an empty one and the run
  // would end with "Alles OK!".
  std::vector<platform::TFolderEntry> eintraege;
  if (!platform::ListFolder(Inordner, eintraege))
    return Fehler("Der Inordner \"" + Sichtbar(Inordner) + "\" kann nicht gelesen werden!");
  // Also through links, bind mounts and case-blind names.
  if (LiegtIn(Outordner, Inordner)) return Fehler(kOutordnerImInordner);
  const std::string logVerbot = LogdateiVerbot();
  if (!logVerbot.empty()) return Fehler(logVerbot);
  // Saving the log into a device (NUL, COM1, a fifo) would hang or vanish.
  if (platform::IsDevice(Logdatei)) return Fehler("Die Logdatei darf kein Gerät sein!");
  // Else the whole run would happen and what it logged be lost at its end.
  const std::string logUnmoeglich = LogdateiUnmoeglich();
  if (!logUnmoeglich.empty()) return Fehler(logUnmoeglich);
  const std::string berichtVerbot = BerichtVerbot();
  if (!berichtVerbot.empty()) return Fehler(berichtVerbot);
  if (!platform::FileExists(Konvertierungsprogramm))
    return Fehler("Das Konvertierungsprogramm \"" + Sichtbar(Konvertierungsprogramm) +
                  "\" existiert nicht!");
  return true;
}

bool OrteNachDerSucheErlaubt() {
  if (LandetImInordner(Outordner)) return Fehler(kOutordnerImInordner);
  const std::string logVerbot = LogdateiVerbot();
  if (!logVerbot.empty()) return Fehler(logVerbot);
  const std::string berichtVerbot = BerichtOrtVerbot();
  return berichtVerbot.empty() || Fehler(berichtVerbot);
}

}  // namespace sondrel
