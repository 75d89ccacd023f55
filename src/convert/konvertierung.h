// The worker that converts one file with the outside encoder. Several may
// run at once, each with a TThreadParams of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "convert/auftrag.h"
#include "convert/fortschritt.h"

namespace platform {
class TChildProcess;
}

namespace sondrel {

// Wakes the batch as soon as one of its workers ends.
class TEndeSignal {
 public:
  void Melde();
  // Blocks up to `ms` milliseconds, returning early when a worker ended
  // since the last call.
  void Warte(int ms);

 private:
  std::mutex FMutex;
  std::condition_variable FSignal;
  bool FGemeldet = false;
};

// Parameters, progress and results of one worker. The results are written
// before Laeuft drops and are read only after that.
struct TThreadParams {
  TThreadParams(const TAuftrag& aAuftrag, TEndeSignal& aEnde);
  TThreadParams(const TThreadParams&) = delete;
  TThreadParams& operator=(const TThreadParams&) = delete;

  std::string Indatei;
  std::string Outdatei;
  int32_t Bitrate;
  int32_t Samplerate;
  int32_t ExitCode = 0;   // encoder's exit status; -1: input file gone
  int32_t ErrorCode = 0;  // system error: not started, or its output is unusable
  // The output folder that could not be created; empty when there was none.
  std::string FehlenderOrdner;
  // With -F: the output an earlier run completed was kept, nothing converted.
  bool Behalten = false;
  // The output was one this run had written for another file already.
  bool AusgabeVergeben = false;
  // The output, its folder or the encoder's file would land in the input tree.
  bool ImInordner = false;
  // The input's name was a link when the run was planned.
  bool EingabeVerweis = false;
  // A log line for a file that was converted all the same (tags that could
  // not be carried over); empty when there is none.
  std::string Hinweis;

  // Written by the worker, read by the batch.
  TKonvertierungsfortschritt Fortschritt;
  std::atomic<bool> Laeuft{false};

  // The runner while the encoder lives; guarded so that the write of "q"
  // and its release never overlap.
  std::mutex EncoderSperre;
  platform::TChildProcess* Encoder = nullptr;
  std::atomic<bool> StoppVerlangt{false};
  std::atomic<int64_t> StoppZeitpunkt{0};
  TEndeSignal* Ende;
};

// The encoder's argument vector: program, -i, input, -ab, "<n>k", -ar, <n>,
// -acodec, mp3, -vn, -truncate, 0, -f, mp3, output, -y.
std::vector<std::string> EncoderArgumente(const std::string& programm, const std::string& indatei,
                                          const std::string& outdatei, int32_t bitrate,
                                          int32_t samplerate);

// Converts one file; returns the encoder's exit status (-1 when the input is
// gone). A failed or stopped conversion leaves no file at the output's name
// and no temporary.
int32_t KonvertiereDatei(TThreadParams& params);

// Entry of the worker thread: runs `konvertiere` (KonvertiereDatei unless a
// test puts its own in its place), then publishes the results.
using TKonvertierer = int32_t (*)(TThreadParams&);
void KonvertierungsThread(TThreadParams& params, TKonvertierer konvertiere = KonvertiereDatei);

// Asks the running encoder to stop by writing "q" to its input. The worker
// forces it to end when it does not obey within a grace period. True when
// "q" was sent.
bool StoppeKonvertierung(TThreadParams& params);

}  // namespace sondrel
