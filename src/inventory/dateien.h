// The inventory of the group being handled: its file records, their
// combination statistics, and the progress fields of the running conversion.
//
// TDateien is one class in two rooms: the members below live in
// inventory/dateien.cpp, except its batch StarteBearbeitung, which lives in
// convert/bearbeitung.cpp beside the conversion it drives. The walk that
// fills and empties the inventory group by group is in durchsuche.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inventory/counter.h"
#include "inventory/datei.h"
#include "runstate/laufzustand.h"

namespace sondrel {

// The progress fields (FConvertMaxDauer, ...) come from the base, which
// the conversion worker writes.
class TDateien : public TKonvertierungsfortschritt {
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
  // Converts every record left to `counterRec`'s combination. Defined in
  // convert/bearbeitung.cpp.
  void StarteBearbeitung(const TCounterRec& counterRec);

  const std::string& Statusmeldung() const { return FStatusmeldung; }
  void SetStatusmeldung(const std::string& s) { FStatusmeldung = s; }

 private:
  std::string FStatusmeldung;
  TCounter FCounter;
  std::vector<std::unique_ptr<TDatei>> FList;
};

// The inventory of the group in hand; exists only while Hauptablauf runs.
extern std::unique_ptr<TDateien> Dateien;

}  // namespace sondrel
