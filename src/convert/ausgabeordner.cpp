/*
 * Creates output folders on demand and records the ones newly made in the run's shared list, which
 * the guard's destructor later walks backwards and clears.
 */
#include "convert/ausgabeordner.h"

#include <vector>

#include "platform/files.h"
#include "platform/signal_cleanup.h"
#include "runstate/laufzustand.h"

namespace sondrel {

bool LegeAusgabeordnerAn(const std::string& ordner) {
  std::vector<std::string> neu;
  const bool angelegt = platform::ForceDirectories(ordner, &neu);
  std::lock_guard<std::mutex> sperre(AusgabenDesLaufs.Sperre);
  // Runs even when angelegt is false, so folders reported in neu before a failure are recorded as
  // well.
  for (const std::string& o : neu) {
    AusgabenDesLaufs.Ordner.push_back(o);
    platform::RemoveFolderOnSignalWhenEmpty(o);
  }
  return angelegt;
}

TAusgabeordnerAufraeumer::~TAusgabeordnerAufraeumer() {
  platform::ForgetFoldersToRemoveOnSignal();
  std::lock_guard<std::mutex> sperre(AusgabenDesLaufs.Sperre);
  std::vector<std::string>& ordner = AusgabenDesLaufs.Ordner;
  for (auto o = ordner.rbegin(); o != ordner.rend(); ++o) platform::RemoveEmptyFolder(*o);
  ordner.clear();
}

}  // namespace sondrel
