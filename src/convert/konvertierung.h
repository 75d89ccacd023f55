// The worker that converts one file with the outside encoder.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "runstate/laufzustand.h"

namespace sondrel {

class TDatei;
struct TCounterRec;

// Parameters and results of one worker. The results are written before
// KonvertierungLaeuft drops and are read only after that.
struct TThreadParams {
  // Made by the batch (bearbeitung.cpp), the one part of convert/ that sees
  // the inventory's records; the worker sees only their copies here.
  TThreadParams(const TDatei& aDatei, const TCounterRec& aCounterRec,
                TKonvertierungsfortschritt& aDateien);

  // The progress fields of the inventory (TDateien) the worker keeps current.
  TKonvertierungsfortschritt* Dateien;
  std::string Indatei;
  std::string Outdatei;
  int32_t Bitrate;
  int32_t Samplerate;
  int32_t ExitCode = 0;   // encoder's exit status; -1: input file gone
  int32_t ErrorCode = 0;  // system error when the encoder could not be started
  // The output folder that could not be created; empty when there was none.
  std::string FehlenderOrdner;
};

// The encoder's argument vector: program, -i, input, -ab, "<n>k", -ar, <n>,
// -acodec, mp3, -vn, output, -y.
std::vector<std::string> EncoderArgumente(const std::string& programm,
                                          const std::string& indatei,
                                          const std::string& outdatei, int32_t bitrate,
                                          int32_t samplerate);

// Entry of the worker thread.
void KonvertierungsThread(TThreadParams& params);

// Converts one file and gives it its source's tags; returns the encoder's
// exit status (-1 when the input is gone). A failed or stopped conversion, or
// one whose tags could not be carried over (`errorCode` EIO), leaves no file
// at `outdatei`.
int32_t KonvertiereDatei(TKonvertierungsfortschritt& dateien, const std::string& indatei,
                         const std::string& outdatei, int32_t bitrate, int32_t samplerate,
                         int32_t& errorCode, std::string& fehlenderOrdner);

// Asks the running encoder to stop by writing "q" to its input. The worker
// forces it to end when it does not obey within a grace period. True when
// "q" was sent.
bool StoppeKonvertierung();

// Blocks up to `ms` milliseconds, returning early when the worker ends.
void WarteAufKonvertierung(int ms);

}  // namespace sondrel
