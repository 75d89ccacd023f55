#include "convert/konvertierung.h"

#include <cerrno>
#include <chrono>
#include <memory>

#include "convert/ausgabeordner.h"
#include "convert/fortschritt.h"
#include "convert/herkunft.h"
#include "convert/inordnerschutz.h"
#include "convert/taguebernahme.h"
#include "convert/temporaer.h"
#include "convert/zeilenfilter.h"
#include "id3/temp_file.h"
#include "mpeg/frame_walk.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/signal_cleanup.h"
#include "platform/stream.h"
#include "runstate/laufzustand.h"

namespace sondrel {

namespace {

using TUhr = std::chrono::steady_clock;

// How often the worker reads the encoder's error output.
constexpr int kZeitscheibeMs = 500;
// How long an encoder asked to end by signal (Stoppfrist after "q") may
// take before it is killed.
constexpr auto kBeendenFrist = std::chrono::seconds(3);
int64_t Jetzt() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(TUhr::now().time_since_epoch())
      .count();
}

// Ends an encoder that ignores "q"; runs in the worker thread.
void ErzwingeStopp(TThreadParams& params, platform::TChildProcess& encoder, bool& beendet) {
  if (!params.StoppVerlangt) return;
  const auto vergangen = std::chrono::milliseconds(Jetzt() - params.StoppZeitpunkt);
  if (vergangen >= Stoppfrist + kBeendenFrist) {
    encoder.Terminate(true);
  } else if (vergangen >= Stoppfrist && !beendet) {
    encoder.Terminate(false);
    beendet = true;
  }
}

// True, and marked so, when the output's folder lands in the input tree.
bool ZielImInordner(TThreadParams& params) {
  if (!LandetImInordner(platform::ExtractFilePath(params.Outdatei))) return false;
  params.ImInordner = true;
  params.ErrorCode = EINVAL;
  return true;
}

// The input as the plan found it: a plain file, not a fifo or a device put
// in its place (the encoder would wait for a writer, or read forever), and
// reached through no link that was not there when the run was planned.
bool EingabeWieGeplant(const TThreadParams& params) {
  if (!params.EingabeVerweis && platform::IsLink(params.Indatei)) return false;
  platform::TFileFacts fakten;
  return platform::FileFactsOf(params.Indatei, fakten) && fakten.regular;
}

// The existing output, opened to be written over; one that is read-only
// is made writable first, as the encoder would overwrite it. Null when it
// cannot be opened.
std::unique_ptr<platform::TFileStream> OeffneZumUeberschreiben(const std::string& outdatei) {
  for (int versuch = 0;; ++versuch) {
    try {
      return std::make_unique<platform::TFileStream>(outdatei,
                                                     platform::TFileMode::fmOpenReadWrite);
    } catch (const platform::EStreamError& e) {
      if (versuch > 0 || !e.Denied() || !platform::MakeWritable(outdatei)) return nullptr;
    }
  }
}

// A missing output folder is created. False, with `fehlenderOrdner` set,
// when it cannot be.
bool BereiteZielVor(const std::string& outdatei, std::string& fehlenderOrdner) {
  const std::string ordner = platform::ExtractFilePath(outdatei);
  if (platform::FolderExists(ordner) || LegeAusgabeordnerAn(ordner)) return true;
  fehlenderOrdner = ordner;
  return false;
}

// Makes the running encoder reachable for StoppeKonvertierung while it lives.
class TAngemeldeterEncoder {
 public:
  TAngemeldeterEncoder(TThreadParams& params, platform::TChildProcess& encoder) : FParams(params) {
    std::lock_guard<std::mutex> lock(FParams.EncoderSperre);
    FParams.Encoder = &encoder;
    // A cancel confirmed while the encoder was being started found no
    // runner to send "q" to; it is sent now.
    if (Abbruch) {
      FParams.StoppZeitpunkt = Jetzt();
      FParams.StoppVerlangt = true;
      encoder.WriteInput("q");
    }
  }
  ~TAngemeldeterEncoder() { Abmelden(); }
  TAngemeldeterEncoder(const TAngemeldeterEncoder&) = delete;
  TAngemeldeterEncoder& operator=(const TAngemeldeterEncoder&) = delete;

  // True when a stop was asked for while it ran.
  bool Abmelden() {
    std::lock_guard<std::mutex> lock(FParams.EncoderSperre);
    FParams.Encoder = nullptr;
    return FParams.StoppVerlangt;
  }

 private:
  TThreadParams& FParams;
};

// Follows the started encoder to its end: its error output goes line by line
// to the progress parser, and a stop that is not obeyed is forced. True when
// a stop was asked for.
bool FolgeEncoder(TThreadParams& params, platform::TChildProcess& encoder) {
  TKonvertierungsfortschritt& f = params.Fortschritt;
  TZeilenfilter filter([&f](const std::string& zeile) {
    int32_t maxDauer = f.FConvertProzentMaxDauer;
    int32_t aktDauer = f.FConvertProzentAktDauer;
    WerteZeileAus(f, zeile, maxDauer, aktDauer);
    // The limited position is published only together with its duration.
    f.FConvertProzentMaxDauer = maxDauer;
    f.FConvertProzentAktDauer = aktDauer;
  });
  TAngemeldeterEncoder anmeldung(params, encoder);
  bool beendet = false;
  std::string gelesen;
  encoder.Wait(kZeitscheibeMs, [&] {
    gelesen.clear();
    encoder.ReadAvailable(gelesen);
    filter.Nimm(gelesen);
    filter.GibRestAus();
    ErzwingeStopp(params, encoder, beendet);
  });
  filter.GibRestAus();
  return anmeldung.Abmelden();
}

// Runs the encoder into `temporaer`; the error code, 0 when it holds a
// complete output. What the encoder writes on its error output decides
// nothing (it echoes tag values and paths), nor does its estimate of the
// duration (wrong for cut files and for VBR files without a Xing header):
// a zero exit status and a complete stream in its file do.
int32_t LaufeEncoder(TThreadParams& params, const std::string& temporaer, int32_t& exitCode) {
  platform::TChildProcess encoder;
  // The paths in the form that names exactly these files to the encoder.
  if (!encoder.Start(EncoderArgumente(
          Konvertierungsprogramm, platform::PathForProgram(params.Indatei),
          platform::PathForProgram(temporaer), params.Bitrate, params.Samplerate))) {
    exitCode = 0;
    return encoder.ErrorCode();
  }
  const bool gestoppt = FolgeEncoder(params, encoder);
  exitCode = encoder.ExitCode();
  if (encoder.ErrorCode() != 0) return encoder.ErrorCode();
  // An encoder stopped half-way may still exit with 0; its file is not finished.
  if (gestoppt) return ECANCELED;
  if (exitCode != 0) return 0;
  // A frame cut short at the end, or fewer frames than its Info header
  // counts: the disk filled up, or the encoder was stopped from outside.
  return rillwerk::IsCompleteMpegFile(temporaer) ? 0 : EIO;
}

// Where the encoder writes: beside the output, or, when the output's folder
// takes no new file for lack of permission but the output exists and may be
// written, in the fallback folder; `zurueck` is then the output, opened for
// the finished stream to be written back into it in place. False, with
// the error code set, when neither can be.
bool LegeTemporaerAn(TThreadParams& params, TTemporaerDatei& temporaer,
                     std::unique_ptr<platform::TFileStream>& zurueck) {
  if (temporaer.LegeAn(platform::ExtractFilePath(params.Outdatei))) return true;
  params.ErrorCode = temporaer.ErrorCode() != 0 ? temporaer.ErrorCode() : EEXIST;
  if (!temporaer.Verweigert()) return false;
  // Written into in place, a file of the input tree would change under its
  // other names; a rename, which leaves them alone, cannot be made here.
  if (IstDateiDesInordners(params.Outdatei)) {
    params.ImInordner = true;
    return false;
  }
  const std::string ausweich = rillwerk::FallbackFolder();
  if (!ausweich.empty() && LandetImInordner(ausweich)) {
    params.ImInordner = true;
    return false;
  }
  zurueck = OeffneZumUeberschreiben(params.Outdatei);
  if (!zurueck) return false;
  if (rillwerk::MakeFallbackFolder().empty() || !temporaer.LegeAn(ausweich)) return false;
  params.ErrorCode = 0;
  return true;
}

// Puts the finished temporary in the output's place, or writes it back into
// the output `zurueck` in place, unless the output is one this run wrote
// already (another input's, whose name differs only in letter case on a
// case-blind folder). The temporary stays held until it is the output or
// gone. The encoder's own file is not flushed to the disk before the rename
// either; waiting for the folder entry alone would buy nothing and cost a
// journal commit.
bool SetzeEin(TThreadParams& params, TTemporaerDatei& temporaer, platform::TFileStream* zurueck) {
  {
    std::lock_guard<std::mutex> sperre(AusgabenDesLaufs.Sperre);
    if (AusgabenDesLaufs.IstAusgabe(params.Outdatei)) {
      params.AusgabeVergeben = true;
      params.ErrorCode = EEXIST;
      return false;
    }
    if (!zurueck) {
      if (!temporaer.BenenneUm(params.Outdatei)) {
        params.ErrorCode = EIO;
        return false;
      }
      AusgabenDesLaufs.Merke(params.Outdatei);
      return true;
    }
    // Written in place, the output keeps its identity; the copy runs
    // outside the lock.
    AusgabenDesLaufs.Merke(params.Outdatei);
  }
  try {
    platform::TFileStream quelle(temporaer.Name(), platform::TFileMode::fmOpenRead);
    rillwerk::OverwriteInPlace(*zurueck, quelle);
  } catch (const platform::EStreamError&) {
    params.ErrorCode = EIO;
    return false;
  }
  temporaer.Entferne();
  return true;
}

}  // namespace

TThreadParams::TThreadParams(const TAuftrag& aAuftrag, TEndeSignal& aEnde)
    : Indatei(aAuftrag.Indatei),
      Outdatei(aAuftrag.Outdatei),
      Bitrate(aAuftrag.Bitrate),
      Samplerate(aAuftrag.Samplerate),
      EingabeVerweis(aAuftrag.EingabeVerweis),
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

std::vector<std::string> EncoderArgumente(const std::string& programm, const std::string& indatei,
                                          const std::string& outdatei, int32_t bitrate,
                                          int32_t samplerate) {
  // -vn: the pictures of the tag come back through the tag step as they
  // are; the encoder would decode them as video, and fail on one it cannot.
  // -truncate 0: the output is the empty file made for it, opened as it is
  // (Windows refuses to create a hidden file anew over itself). -f mp3: its
  // name does not tell the format.
  return {programm,
          "-i",
          indatei,
          "-ab",
          std::to_string(bitrate) + "k",
          "-ar",
          std::to_string(samplerate),
          "-acodec",
          "mp3",
          "-vn",
          "-truncate",
          "0",
          "-f",
          "mp3",
          outdatei,
          "-y"};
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
  if (!EingabeWieGeplant(params)) {
    params.ErrorCode = EINVAL;
    return 0;
  }
  // Never into the input tree: where the output's folder really is decides,
  // before a missing folder is made and again once it is there (a link may
  // have been put in its way meanwhile). The output's name itself may be
  // another name of an input: the finished file takes its place by a
  // rename, which leaves the input alone.
  if (ZielImInordner(params)) return 0;
  if (!BereiteZielVor(outdatei, params.FehlenderOrdner)) return 0;
  if (ZielImInordner(params)) return 0;

  TTemporaerDatei temporaer;
  std::unique_ptr<platform::TFileStream> zurueck;
  if (!LegeTemporaerAn(params, temporaer, zurueck)) return 0;
  platform::TRemoveOnSignal entfernen(temporaer.Name());
  // Taken before the encoder reads the input: an input replaced meanwhile
  // leaves a copy whose mark is not that of the new input.
  const std::string herkunft = HerkunftVon(params.Indatei);
  int32_t exitCode = 0;
  params.ErrorCode = LaufeEncoder(params, temporaer.Name(), exitCode);
  bool fertig = exitCode == 0 && params.ErrorCode == 0;
  if (fertig) {
    const TTagErgebnis tags = UebertrageTags(params.Indatei, temporaer.Name(), herkunft);
    params.Hinweis = tags.Hinweis;
    if (!tags.Geschrieben) {
      params.ErrorCode = EIO;
      fertig = false;
    }
  }
  if (fertig) fertig = SetzeEin(params, temporaer, zurueck.get());
  if (!fertig) temporaer.Entferne();
  temporaer.Freigeben();
  return exitCode;
}

bool StoppeKonvertierung(TThreadParams& params) {
  std::lock_guard<std::mutex> lock(params.EncoderSperre);
  if (!params.Laeuft || params.Encoder == nullptr || !params.Encoder->Started() ||
      params.Encoder->Ended()) {
    return false;
  }
  params.StoppZeitpunkt = Jetzt();
  params.StoppVerlangt = true;
  params.Encoder->WriteInput("q");
  return true;
}

}  // namespace sondrel
