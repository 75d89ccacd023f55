/*
 * Has the tag library put a source's tags into its converted copy and words what was lost as one
 * log line. A copy kept from an earlier run gets the same wording, built from what CheckTransfer
 * tells of the source alone.
 */
#include "convert/taguebernahme.h"

#include "console/sichtbar.h"
#include "convert/herkunft.h"
#include "id3/tag_transfer.h"

namespace sondrel {
namespace {

std::string Aufzaehlung(const std::vector<std::string>& teile) {
  std::string text;
  for (const std::string& teil : teile) text += (text.empty() ? "" : ", ") + teil;
  return text;
}

// The one log line of what of `quelle`'s tags a copy lacks; empty when it
// lacks nothing.
std::string Hinweis(const std::string& quelle, const rillwerk::TTransferResult& uebertragen) {
  // Messages without an entry in notCarried make no line.
  if (uebertragen.notCarried.empty()) return std::string();
  std::string was = Aufzaehlung(uebertragen.notCarried);
  if (!uebertragen.messages.empty())
    was += " (" + Sichtbar(Aufzaehlung(uebertragen.messages)) + ")";
  return "Die Tags der Datei \"" + Sichtbar(quelle) +
         "\" konnten nicht vollständig übernommen werden: " + was + "!";
}

}  // namespace

TTagErgebnis UebertrageTags(const std::string& quelle, const std::string& ziel,
                            const std::string& herkunft) {
  const rillwerk::TCopyMark marke{kHerkunftEigner,
                                  rillwerk::TBuffer(herkunft.begin(), herkunft.end())};
  const rillwerk::TTransferResult uebertragen =
      rillwerk::TransferTags(quelle, ziel, herkunft.empty() ? nullptr : &marke);
  TTagErgebnis ergebnis;
  ergebnis.Geschrieben = uebertragen.written == rillwerk::MP3ERR_None;
  // After a failed write Hinweis stays empty too, so an empty one means that all was carried over
  // only when Geschrieben is true.
  if (ergebnis.Geschrieben) ergebnis.Hinweis = Hinweis(quelle, uebertragen);
  return ergebnis;
}

std::string HinweisZurKopie(const std::string& quelle) {
  return Hinweis(quelle, rillwerk::CheckTransfer(quelle));
}

}  // namespace sondrel
