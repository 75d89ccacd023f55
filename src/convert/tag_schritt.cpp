#include "convert/tag_schritt.h"

#include "id3/tag_transfer.h"
#include "id3/temp_file.h"
#include "platform/files.h"
#include "platform/process.h"

namespace sondrel {
namespace {

// Where the tag library builds the new version of `ziel`.
std::string NeueFassung(const std::string& ziel) {
  return rillwerk::TagTempFileName(platform::ExtractFilePath(platform::ResolvedPath(ziel)), ziel,
                                   rillwerk::kPartKind);
}

}  // namespace

bool UebertrageTags(const std::string& quelle, const std::string& ziel) {
  // A terminating signal during the step removes the new version too.
  platform::TRemoveOnSignal entfernen(NeueFassung(ziel));
  return rillwerk::TransferTags(quelle, ziel) == rillwerk::MP3ERR_None;
}

void EntferneReste(const std::string& ziel) {
  rillwerk::ClearUpTagTemporaries(ziel);
  platform::DeleteFileAt(ziel);
}

}  // namespace sondrel
