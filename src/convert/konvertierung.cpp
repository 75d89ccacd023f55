#include "convert/konvertierung.h"

#include <cerrno>
#include <chrono>

#include "convert/fortschritt.h"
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
constexpr char kTemporaerEndung[] = ".sondrel-tmp.mp3";
// The last progress record may lag the duration by the fraction the two
// whole-second values drop.
constexpr int32_t kDauerToleranz = 1;

// What ffmpeg writes when the disk or the device fails under it.
const char* const kSchreibfehler[] = {
    "No space left on device",
    "Error writing trailer",
    "Error submitting",
    "I/O error",
    "Disk quota exceeded",
};

int64_t Jetzt() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             Clock::now().time_since_epoch()).count();
}

// Ends an encoder that ignores "q"; runs in the worker thread.
void ErzwingeStopp(TThreadParams& params, platform::TChildProcess& app, bool& beendet) {
  if (!params.StoppVerlangt) return;
  const auto vergangen = std::chrono::milliseconds(Jetzt() - params.StoppZeitpunkt);
  if (vergangen >= kStoppFrist + kBeendenFrist) {
    app.Terminate(true);
  } else if (vergangen >= kStoppFrist && !beendet) {
    app.Terminate(false);
    beendet = true;
  }
}

// True when writing to `outdatei` could overwrite a file of the input tree.
bool ZielImInordner(const std::string& outdatei) {
  return !Inordner.empty() && outdatei.compare(0, Inordner.size(), Inordner) == 0;
}

// A missing output folder is created. False, with `fehlenderOrdner` set,
// when it cannot be.
bool BereiteZielVor(const std::string& outdatei, std::string& fehlenderOrdner) {
  const std::string ordner = platform::ExtractFilePath(outdatei);
  if (platform::FolderExists(ordner) || platform::ForceDirectories(ordner)) return true;
  fehlenderOrdner = ordner;
  return false;
}

// Makes the running encoder reachable for StoppeKonvertierung while it lives.
class TAngemeldeteApp {
 public:
  TAngemeldeteApp(TThreadParams& params, platform::TChildProcess& app) : FParams(params) {
    std::lock_guard<std::mutex> lock(FParams.AppMutex);
    FParams.App = &app;
    // A cancel confirmed while the encoder was being started found no
    // runner to send "q" to; it is sent now.
    if (Abbruch) {
      FParams.StoppZeitpunkt = Jetzt();
      FParams.StoppVerlangt = true;
      app.WriteInput("q");
    }
  }
  ~TAngemeldeteApp() { Abmelden(); }
  TAngemeldeteApp(const TAngemeldeteApp&) = delete;
  TAngemeldeteApp& operator=(const TAngemeldeteApp&) = delete;

  // True when a stop was asked for while it ran.
  bool Abmelden() {
    std::lock_guard<std::mutex> lock(FParams.AppMutex);
    FParams.App = nullptr;
    return FParams.StoppVerlangt;
  }

 private:
  TThreadParams& FParams;
};

// How much of the end of the encoder's error output is kept: its last
// progress record and its last words.
constexpr size_t kSchlussLaenge = 4096;

// What the encoder's error output told besides the progress. The lines the
// parser gets may be cut where a read ended, so the end of the raw output is
// kept as well.
struct TEncoderBericht {
  bool Schreibfehler = false;
  std::string Schluss;

  void Lies(const std::string& gelesen) {
    Schluss += gelesen;
    if (Schluss.size() > 2 * kSchlussLaenge) Schluss.erase(0, Schluss.size() - kSchlussLaenge);
  }
  bool MeldetSchreibfehler() const {
    return Schreibfehler || sondrel::MeldetSchreibfehler(Schluss);
  }
  // The position of the last progress record; false when there was none.
  bool LetzteZeit(int32_t& zeit) const { return sondrel::LetzteZeit(Schluss, zeit); }
};

// Follows the started encoder to its end: its error output goes line by line
// to the progress parser, and a stop that is not obeyed is forced. True when
// a stop was asked for.
bool FolgeEncoder(TThreadParams& params, platform::TChildProcess& app, TEncoderBericht& bericht) {
  TKonvertierungsfortschritt& f = params.Fortschritt;
  TLineFilter filter([&f, &bericht](const std::string& zeile) {
    int32_t maxDauer = f.FConvertProzentMaxDauer;
    int32_t aktDauer = f.FConvertProzentAktDauer;
    WerteZeileAus(f, zeile, maxDauer, aktDauer);
    if (MeldetSchreibfehler(zeile)) bericht.Schreibfehler = true;
    // The limited position is published only together with its duration.
    f.FConvertProzentMaxDauer = maxDauer;
    f.FConvertProzentAktDauer = aktDauer;
  });
  TAngemeldeteApp anmeldung(params, app);
  bool beendet = false;
  std::string gelesen;
  app.Wait(kTimeSliceMs, [&] {
    gelesen.clear();
    app.ReadAvailable(gelesen);
    bericht.Lies(gelesen);
    filter.Feed(gelesen);
    filter.Flush();
    ErzwingeStopp(params, app, beendet);
  });
  filter.Flush();
  return anmeldung.Abmelden();
}

// The error of an encoder run that ended with 0, decided from what it said
// and how far it got: ffmpeg ends with 0 also when the disk filled up under
// it and its file stayed short.
int32_t FehlerDerAusgabe(const TEncoderBericht& bericht, int32_t dauer) {
  if (bericht.MeldetSchreibfehler()) return ENOSPC;
  int32_t zeit = 0;
  if (dauer > 0 && bericht.LetzteZeit(zeit) && zeit + kDauerToleranz < dauer) return ENOSPC;
  return 0;
}

// Runs the encoder into `temporaer`; the error code, 0 when it holds a
// complete output.
int32_t LaufeEncoder(TThreadParams& params, const std::string& temporaer, int32_t& exitCode) {
  platform::TChildProcess app;
  if (!app.Start(EncoderArgumente(Konvertierungsprogramm, params.Indatei, temporaer,
                                  params.Bitrate, params.Samplerate))) {
    exitCode = 0;
    return app.ErrorCode();
  }
  TEncoderBericht bericht;
  const bool gestoppt = FolgeEncoder(params, app, bericht);
  exitCode = app.ExitCode();
  if (app.ErrorCode() != 0) return app.ErrorCode();
  // An encoder stopped half-way may still exit with 0; its file is not finished.
  if (gestoppt) return ECANCELED;
  if (exitCode != 0) return 0;
  return FehlerDerAusgabe(bericht, params.Fortschritt.FConvertProzentMaxDauer);
}

}  // namespace

TThreadParams::TThreadParams(const TAuftrag& aAuftrag, TEndeSignal& aEnde)
    : Indatei(aAuftrag.Indatei),
      Outdatei(aAuftrag.Outdatei),
      Bitrate(aAuftrag.Bitrate),
      Samplerate(aAuftrag.Samplerate),
      Ende(&aEnde) {}

void TEndeSignal::Melde() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FGemeldet = true;
  }
  FSignal.notify_all();
}

void TEndeSignal::Warte(int ms) {
  std::unique_lock<std::mutex> lock(FMutex);
  FSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FGemeldet; });
  FGemeldet = false;
}

std::vector<std::string> EncoderArgumente(const std::string& programm,
                                          const std::string& indatei,
                                          const std::string& outdatei, int32_t bitrate,
                                          int32_t samplerate) {
  // -vn: the pictures of the tag come back through the tag step as they
  // are; the encoder would decode them as video, and fail on one it cannot.
  return {programm, "-i", indatei, "-ab", std::to_string(bitrate) + "k",
          "-ar", std::to_string(samplerate), "-acodec", "mp3", "-vn", outdatei, "-y"};
}

std::string TemporaerName(const std::string& outdatei) {
  return platform::ExtractFilePath(outdatei) + "." + platform::ExtractFileName(outdatei) +
         kTemporaerEndung;
}

bool MeldetSchreibfehler(const std::string& zeile) {
  for (const char* text : kSchreibfehler)
    if (zeile.find(text) != std::string::npos) return true;
  return false;
}

void KonvertierungsThread(TThreadParams& params, TKonvertierer konvertiere) {
  try {
    params.ExitCode = konvertiere(params);
  } catch (...) {
    // No result would otherwise tell the batch; the file counts as failed.
    if (params.ErrorCode == 0) params.ErrorCode = EIO;
  }
  params.Laeuft = false;
  params.Ende->Melde();
}

int32_t KonvertiereDatei(TThreadParams& params) {
  const std::string& outdatei = params.Outdatei;
  if (!platform::FileExists(params.Indatei)) return -1;
  // Never write into the input tree, nor through a link onto an input file.
  if (ZielImInordner(outdatei) || platform::SameFile(params.Indatei, outdatei)) {
    params.ErrorCode = EINVAL;
    return 0;
  }
  if (!BereiteZielVor(outdatei, params.FehlenderOrdner)) return 0;

  // Left by an earlier run that was killed; the encoder would overwrite it
  // anyway, but one that fails to start would leave it lying.
  const std::string temporaer = TemporaerName(outdatei);
  EntferneReste(temporaer);
  platform::TRemoveOnSignal entfernen(temporaer);
  int32_t exitCode = 0;
  params.ErrorCode = LaufeEncoder(params, temporaer, exitCode);
  bool fertig = exitCode == 0 && params.ErrorCode == 0;
  if (fertig && !UebertrageTags(params.Indatei, temporaer)) {
    params.ErrorCode = EIO;
    fertig = false;
  }
  // The encoder's own file is not flushed to the disk either; waiting for
  // the folder entry alone would buy nothing and cost a journal commit.
  if (fertig && !platform::RenameFile(temporaer, outdatei)) {
    params.ErrorCode = EIO;
    fertig = false;
  }
  if (!fertig) platform::DeleteFileAt(temporaer);
  return exitCode;
}

bool StoppeKonvertierung(TThreadParams& params) {
  std::lock_guard<std::mutex> lock(params.AppMutex);
  if (!params.Laeuft || params.App == nullptr || !params.App->Started() ||
      params.App->Ended()) {
    return false;
  }
  params.StoppZeitpunkt = Jetzt();
  params.StoppVerlangt = true;
  params.App->WriteInput("q");
  return true;
}

}  // namespace sondrel
