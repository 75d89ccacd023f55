#include "convert/konvertierung.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "convert/fortschritt.h"
#include "convert/groesse.h"
#include "convert/line_filter.h"
#include "convert/tag_schritt.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "runstate/laufzustand.h"

namespace sondrel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimeSliceMs = 500;
// How long an encoder may take to obey "q" before it is asked to end by
// signal, and how long after that before it is killed.
constexpr auto kStoppFrist = std::chrono::seconds(5);
constexpr auto kBeendenFrist = std::chrono::seconds(3);

// Guards the runner of the conversion in progress: the write of "q" and the
// release of the runner never overlap.
std::mutex KonsolenAppMutex;
platform::TChildProcess* KonsolenApp = nullptr;
std::atomic<bool> StoppVerlangt{false};
std::atomic<int64_t> StoppZeitpunkt{0};

std::mutex EndeMutex;
std::condition_variable EndeSignal;

int64_t Jetzt() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             Clock::now().time_since_epoch()).count();
}

// Ends an encoder that ignores "q"; runs in the worker thread.
void ErzwingeStopp(platform::TChildProcess& app, bool& beendet) {
  if (!StoppVerlangt) return;
  const auto vergangen = std::chrono::milliseconds(Jetzt() - StoppZeitpunkt);
  if (vergangen >= kStoppFrist + kBeendenFrist) {
    app.Terminate(true);
  } else if (vergangen >= kStoppFrist && !beendet) {
    app.Terminate(false);
    beendet = true;
  }
}

void MeldeEnde() {
  {
    std::lock_guard<std::mutex> lock(EndeMutex);
    KonvertierungLaeuft = false;
  }
  EndeSignal.notify_all();
}

// True when writing to `outdatei` could overwrite a file of the input tree.
bool ZielImInordner(const std::string& outdatei) {
  return !Inordner.empty() && outdatei.compare(0, Inordner.size(), Inordner) == 0;
}

// An existing output file is made writable for the encoder; a missing folder
// is created. False, with `fehlenderOrdner` set, when it cannot be.
bool BereiteZielVor(const std::string& outdatei, std::string& fehlenderOrdner) {
  if (platform::FileExists(outdatei)) {
    platform::MakeWritable(outdatei);
    return true;
  }
  const std::string ordner = platform::ExtractFilePath(outdatei);
  if (platform::FolderExists(ordner) || platform::ForceDirectories(ordner)) return true;
  fehlenderOrdner = ordner;
  return false;
}

// Makes the running encoder reachable for StoppeKonvertierung while it lives.
class TAngemeldeteApp {
 public:
  explicit TAngemeldeteApp(platform::TChildProcess& app) {
    std::lock_guard<std::mutex> lock(KonsolenAppMutex);
    KonsolenApp = &app;
    // A cancel confirmed while the encoder was being started found no
    // runner to send "q" to; it is sent now.
    if (Abbruch) {
      StoppZeitpunkt = Jetzt();
      StoppVerlangt = true;
      app.WriteInput("q");
    }
  }
  ~TAngemeldeteApp() { Abmelden(); }
  TAngemeldeteApp(const TAngemeldeteApp&) = delete;
  TAngemeldeteApp& operator=(const TAngemeldeteApp&) = delete;

  // True when a stop was asked for while it ran.
  bool Abmelden() {
    std::lock_guard<std::mutex> lock(KonsolenAppMutex);
    KonsolenApp = nullptr;
    return StoppVerlangt;
  }
};

// Follows the started encoder to its end: its error output goes line by line
// to the progress parser, and a stop that is not obeyed is forced. True when
// a stop was asked for.
bool FolgeEncoder(TKonvertierungsfortschritt& dateien, platform::TChildProcess& app) {
  TLineFilter filter([&dateien](const std::string& zeile) {
    int32_t maxDauer = dateien.FConvertProzentMaxDauer;
    int32_t aktDauer = dateien.FConvertProzentAktDauer;
    WerteZeileAus(dateien, zeile, maxDauer, aktDauer);
    // The limited position is published only together with its duration.
    dateien.FConvertProzentMaxDauer = maxDauer;
    dateien.FConvertProzentAktDauer = aktDauer;
  });
  TAngemeldeteApp anmeldung(app);
  bool beendet = false;
  std::string gelesen;
  app.Wait(kTimeSliceMs, [&] {
    gelesen.clear();
    app.ReadAvailable(gelesen);
    filter.Feed(gelesen);
    filter.Flush();
    ErzwingeStopp(app, beendet);
  });
  filter.Flush();
  return anmeldung.Abmelden();
}

// The error of an encoder run that has ended. ffmpeg ends with 0 also when
// the disk filled up under it and its file stayed short: a disk that had room
// before and has none now tells.
int32_t FehlerDesLaufs(const platform::TChildProcess& app, bool gestoppt, int64_t freiVorher,
                       const std::string& outdatei) {
  if (app.ExitCode() == 0 && app.ErrorCode() == 0 && !gestoppt && freiVorher > 0 &&
      FreierSpeicher(outdatei) == 0) {
    return ENOSPC;
  }
  return app.ErrorCode();
}

}  // namespace

std::vector<std::string> EncoderArgumente(const std::string& programm,
                                          const std::string& indatei,
                                          const std::string& outdatei, int32_t bitrate,
                                          int32_t samplerate) {
  // -vn: the pictures of the tag come back through the tag step as they
  // are; the encoder would decode them as video, and fail on one it cannot.
  return {programm, "-i", indatei, "-ab", std::to_string(bitrate) + "k",
          "-ar", std::to_string(samplerate), "-acodec", "mp3", "-vn", outdatei, "-y"};
}

void KonvertierungsThread(TThreadParams& params) {
  KonvertierungLaeuft = true;
  try {
    params.ExitCode = KonvertiereDatei(*params.Dateien, params.Indatei, params.Outdatei,
                                       params.Bitrate, params.Samplerate, params.ErrorCode,
                                       params.FehlenderOrdner);
  } catch (...) {
    // No result would otherwise tell the batch; the file counts as failed.
    if (params.ErrorCode == 0) params.ErrorCode = EIO;
  }
  MeldeEnde();
}

int32_t KonvertiereDatei(TKonvertierungsfortschritt& dateien, const std::string& indatei,
                         const std::string& outdatei, int32_t bitrate, int32_t samplerate,
                         int32_t& errorCode, std::string& fehlenderOrdner) {
  if (!platform::FileExists(indatei)) return -1;
  // Never write into the input tree, nor through a link onto an input file.
  if (ZielImInordner(outdatei) || platform::SameFile(indatei, outdatei)) {
    errorCode = EINVAL;
    return 0;
  }
  if (!BereiteZielVor(outdatei, fehlenderOrdner)) return 0;

  StoppVerlangt = false;
  const int64_t freiVorher = FreierSpeicher(outdatei);
  platform::TChildProcess app;
  if (!app.Start(EncoderArgumente(Konvertierungsprogramm, indatei, outdatei, bitrate,
                                  samplerate))) {
    errorCode = app.ErrorCode();
    return 0;
  }
  const bool gestoppt = FolgeEncoder(dateien, app);
  errorCode = FehlerDesLaufs(app, gestoppt, freiVorher, outdatei);
  // An encoder stopped half-way may still exit with 0; its file is not finished.
  const bool fertig = app.ExitCode() == 0 && errorCode == 0 && !gestoppt;
  // A copy that lost its source's tags is no copy to keep.
  if (fertig && !UebertrageTags(indatei, outdatei)) errorCode = EIO;
  if (!fertig || errorCode != 0) platform::DeleteFileAt(outdatei);
  return app.ExitCode();
}

bool StoppeKonvertierung() {
  std::lock_guard<std::mutex> lock(KonsolenAppMutex);
  if (!KonvertierungLaeuft || KonsolenApp == nullptr || !KonsolenApp->Started() ||
      KonsolenApp->Ended()) {
    return false;
  }
  StoppZeitpunkt = Jetzt();
  StoppVerlangt = true;
  KonsolenApp->WriteInput("q");
  return true;
}

void WarteAufKonvertierung(int ms) {
  std::unique_lock<std::mutex> lock(EndeMutex);
  EndeSignal.wait_for(lock, std::chrono::milliseconds(ms), [] { return !KonvertierungLaeuft; });
}

}  // namespace sondrel
