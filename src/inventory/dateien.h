// The inventory of the group being walked: its file records and their
// combination statistics. The walk (durchsuche.h) fills it folder by folder
// and, at each group's end, turns what is left of it into the group's
// conversions in the plan.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inventory/counter.h"
#include "inventory/datei.h"
#include "inventory/plan.h"
#include "inventory/vorauslauf.h"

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

  // Collects the *.mp3 files among the entries of `ordner`, whose full
  // path is `aPath`, as the look-ahead probed them; what it counts and logs
  // goes to `plan`.
  void ReadMp3sFromPath(const std::string& aPath, TVorauslauf& voraus, TVorausOrdner& ordner,
                        TPlan& plan);
  // The group's target: its most common combination, with the bit rate the
  // encoder makes of it (convert/encoderrate.h). Empty for an empty counter.
  TCounterRec Ziel() const;
  // Drops every record that already has the group's most common combination
  // or the target: converting it would only cost quality.
  void ClearBestBitSampleFiles();

 private:
  TCounter FCounter;
  std::vector<std::unique_ptr<TDatei>> FList;
};

// The inventory of the group being walked; exists only while Hauptablauf runs.
extern std::unique_ptr<TDateien> Dateien;

}  // namespace sondrel
