#include "convert/inordnerschutz.h"

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "runstate/laufzustand.h"

namespace sondrel {

bool LandetImInordner(const std::string& ordner) {
  return (!Inordner.empty() && platform::PathInFolder(ordner, Inordner)) ||
         platform::FolderWithinAnyByIdentity(ordner, Inordnerbaum);
}

bool IstDateiDesInordners(const std::string& datei) {
  if (LandetImInordner(platform::ExtractFilePath(platform::ResolvedFilePath(datei)))) return true;
  // Only a file with more than one name sends the search through the tree.
  platform::TFileFacts fakten;
  if (!platform::FileFactsOf(datei, fakten) || fakten.links < 2) return false;
  platform::TFileId id;
  return platform::GetFileId(datei, id) && platform::TreeHoldsFile(Inordner, id);
}

}  // namespace sondrel
