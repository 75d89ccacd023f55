// Counts the bit-rate/sample-rate combinations of a group and chooses the
// one the group is brought to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sondrel {

struct TCounterRec {
  std::string BitSampleString;  // "%d %d", bit rate first
  int32_t Bitrate = 0;          // kbit/s
  int32_t Samplerate = 0;       // Hz
  int32_t Count = 0;
};

using TCounterList = std::vector<TCounterRec>;

class TCounter {
 public:
  void Clear() { FList.clear(); }
  // Counts one record; a new key must be two integers separated by a blank
  // (std::invalid_argument otherwise).
  void Add(const std::string& aBitSampleString);
  // The most frequent combination; among equal counts a later one wins when
  // it is at least as high in both rates. Empty record for an empty counter.
  TCounterRec GetBestBitSample() const;
  const TCounterList& List() const { return FList; }

 private:
  TCounterList FList;  // each key once, in order of first appearance
};

}  // namespace sondrel
