// The inventory of the group being handled: its file records, their
// combination statistics, and the progress fields of the running conversion.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inventory/counter.h"
#include "inventory/datei.h"

namespace sondrel {

class TDateien {
 public:
  TDateien();
  ~TDateien();
  TDateien(const TDateien&) = delete;
  TDateien& operator=(const TDateien&) = delete;

  void Clear();
  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  TDatei& GetList(int32_t index) { return *FList.at(static_cast<size_t>(index)); }
  TDatei& Items(int32_t index) { return GetList(index); }
  TCounter& Counter() { return FCounter; }
  void Add(std::unique_ptr<TDatei> aDatei);

  // Collects the *.mp3 files lying directly in one folder.
  void ReadMp3sFromPath(const std::string& aPath);
  // Drops every record that already has the group's target combination.
  void ClearBestBitSampleFiles();
  // Converts every record left to `counterRec`'s combination.
  void StarteBearbeitung(const TCounterRec& counterRec);

  const std::string& Statusmeldung() const { return FStatusmeldung; }
  void SetStatusmeldung(const std::string& s) { FStatusmeldung = s; }

  // Written by the conversion worker, read by the main thread.
  std::atomic<int32_t> FConvertMaxDauer{0};
  std::atomic<int32_t> FConvertProzentMaxDauer{0};
  std::atomic<int32_t> FConvertProzentAktDauer{0};

 private:
  std::string FStatusmeldung;
  TCounter FCounter;
  std::vector<std::unique_ptr<TDatei>> FList;
};

// The recursive walk over `aPath` (a full folder path ending in '/').
void DurchsucheOrdner(const std::string& aPath);
// Folder level of `aPfad` below `aBasis`: aBasis itself is level 1.
int32_t Pfadebene(const std::string& aBasis, const std::string& aPfad);

}  // namespace sondrel
