#include "mpeg/mpeg_info.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "mpeg/audio_end.h"
#include "mpeg/frame_run.h"
#include "platform/files.h"

namespace rillwerk {
namespace {

constexpr size_t kWindowSize = 512;
constexpr uint8_t kSyncByte0 = 0xFF;
constexpr uint8_t kSyncByte1Min = 0xE0;
constexpr int kVbrFactorMpeg1 = 144;
constexpr int kVbrFactorLsf = 72;

// Low bits of an integral value, as storing a wide integer into a narrow
// field keeps them; fmod keeps this exact and free of overflow.
long double Modulo(long double value, long double modulus) {
  long double m = std::fmod(value, modulus);
  return m < 0 ? m + modulus : m;
}

uint16_t Low16(long double value) { return static_cast<uint16_t>(Modulo(value, 65536.0L)); }

int32_t Low32(long double value) {
  long double m = Modulo(value, 4294967296.0L);
  if (m >= 2147483648.0L) m -= 4294967296.0L;
  return static_cast<int32_t>(m);
}

// Ties to even under the default rounding mode.
long double RoundHalfEven(long double value) { return std::nearbyint(value); }

bool HasSync(const uint8_t* bytes) { return bytes[0] == kSyncByte0 && bytes[1] >= kSyncByte1Min; }

}  // namespace

// The 512 bytes of the stream the scan is passing through, plus a scratch
// buffer for frames that reach beyond them.
class TMpegInfo::TWindow {
 public:
  void Load(platform::TStream& stream, int64_t from) {
    stream.SetPosition(from);
    FStart = from;
    FLength = stream.Read(FBytes.data(), FBytes.size());
  }
  int64_t Start() const { return FStart; }
  int64_t End() const { return FStart + static_cast<int64_t>(FLength); }
  size_t Length() const { return FLength; }
  const uint8_t* Data() const { return FBytes.data(); }
  TByteView View() const { return {FBytes.data(), FLength}; }
  bool Holds(int64_t position, int64_t count) const {
    return position >= FStart && position + count <= End();
  }
  std::vector<uint8_t>& Scratch() { return FScratch; }

 private:
  std::array<uint8_t, kWindowSize> FBytes{};
  int64_t FStart = 0;
  size_t FLength = 0;
  std::vector<uint8_t> FScratch;
};

// A candidate the frames behind it confirm.
struct TMpegInfo::TCandidate {
  int64_t position = 0;
  TMpegFrameHeader first;
  TMpegFrameHeader second;  // the header behind it; not read behind a VBRI frame
  TVbrHeaderInfo vbr;
};

TMP3Error TMpegInfo::LoadFromStream(platform::TStream& stream) {
  Fvalid = false;
  FfirstHeaderPosition = -1;
  const int64_t start = stream.GetPosition();
  TWindow window;
  window.Load(stream, start);
  const int64_t size = stream.GetSize();
  FFilesize = size;
  // Looked for once, when the first candidate is confirmed.
  std::optional<int64_t> audioEnd;

  const int64_t lastCandidate = size - static_cast<int64_t>(kMpegHeaderSize);
  int64_t p = start;
  while (p <= lastCandidate) {
    if (p + static_cast<int64_t>(kMpegHeaderSize) >= window.End()) {
      window.Load(stream, p);
      if (window.Length() < kMpegHeaderSize) break;  // the stream ended early
    }
    // Only a 0xFF can begin a header; jumping to the next one examines the
    // same candidates as stepping byte by byte.
    const size_t from = static_cast<size_t>(p - window.Start());
    const size_t upTo = window.Length() - kMpegHeaderSize;
    const void* hit =
        from < upTo ? std::memchr(window.Data() + from, kSyncByte0, upTo - from) : nullptr;
    if (hit == nullptr) {
      p = window.Start() + static_cast<int64_t>(upTo);
      if (from < upTo) continue;  // reload and look at the window's last four bytes
    } else {
      p = window.Start() + (static_cast<const uint8_t*>(hit) - window.Data());
    }
    TCandidate candidate;
    if (Confirm(stream, window, p, size, candidate)) {
      if (!audioEnd) audioEnd = AudioEnd(stream, start);
      TakeHeader(candidate.first);
      if (Compute(stream, candidate, *audioEnd, size)) {
        Fvalid = true;
        FfirstHeaderPosition = p;
        return MP3ERR_None;
      }
    }
    ++p;
  }
  return MPEGERR_NoFrame;
}

bool TMpegInfo::Confirm(platform::TStream& stream, TWindow& window, int64_t p, int64_t size,
                        TCandidate& candidate) {
  const TMpegFrameHeader first =
      DecodeHeader(window.Data(), static_cast<size_t>(p - window.Start()));
  if (!first.valid) return false;
  const int64_t l1 = first.framelength;
  const int64_t header = static_cast<int64_t>(kMpegHeaderSize);
  if (p + l1 + header > size) return false;

  // The frame and the next header, from the window when it holds them.
  TByteView frame;
  size_t at = 0;
  if (window.Holds(p + l1, header)) {
    frame = window.View();
    at = static_cast<size_t>(p - window.Start());
  } else {
    std::vector<uint8_t>& scratch = window.Scratch();
    scratch.resize(static_cast<size_t>(l1 + header));
    stream.SetPosition(p);
    size_t got = stream.Read(scratch.data(), scratch.size());
    stream.SetPosition(p);
    if (got != scratch.size()) return false;
    frame = {scratch.data(), scratch.size()};
  }

  TVbrHeaderInfo vbr = ProbeXingHeader(first, frame, at);
  bool needFollowingFrames = true;
  if (!vbr.found) {
    if (vbr.zerocount) return false;
    vbr = ProbeVbriHeader(first, frame, at);
    needFollowingFrames = !vbr.found;
  }
  TMpegFrameHeader second;
  if (needFollowingFrames) {
    second = DecodeHeader(frame.data, at + static_cast<size_t>(l1));
    if (!second.valid) return false;
    if (!ThirdSyncPresent(stream, window, p + l1 + second.framelength, size, p)) return false;
  }
  candidate = {p, first, second, vbr};
  return true;
}

bool TMpegInfo::ThirdSyncPresent(platform::TStream& stream, const TWindow& window, int64_t third,
                                 int64_t size, int64_t back) {
  const int64_t header = static_cast<int64_t>(kMpegHeaderSize);
  if (third + header > size) return false;
  if (window.Holds(third, header)) return HasSync(window.Data() + (third - window.Start()));
  uint8_t bytes[kMpegHeaderSize];
  stream.SetPosition(third);
  size_t got = stream.Read(bytes, sizeof bytes);
  stream.SetPosition(back);
  return got == sizeof bytes && HasSync(bytes);
}

void TMpegInfo::TakeHeader(const TMpegFrameHeader& header) {
  Fversion = header.version;
  Flayer = header.layer;
  Fprotection = header.protection;
  Fsamplerate = header.samplerate;
  Fchannelmode = header.channelmode;
  Fextension = header.extension;
  Fcopyright = header.copyright;
  Foriginal = header.original;
  Femphasis = header.emphasis;
}

// The audio ends where the tags at the end begin; tags that would begin
// inside the candidate's own frame or before it are no tags behind it.
bool TMpegInfo::Compute(platform::TStream& stream, const TCandidate& c, int64_t audioEnd,
                        int64_t size) {
  const int64_t behindFirst = c.position + c.first.framelength;
  const int64_t end = audioEnd >= behindFirst ? audioEnd : size;
  if (!c.vbr.found) return ComputeCbr(c.first, end - c.position);
  if (!c.vbr.vbr) return ComputeInfo(c, end - behindFirst);
  return ComputeVbr(stream, c, end);
}

// Average bit rate over the audio behind the VBR header's frame and the
// frames it holds: the header's count, where it describes the stream. A
// stream shorter than the header's own byte count (a download cut short), or
// a count that not even frames of the lowest bit rate could fill, is not
// described by it: the whole frames there are counted, and their bytes are
// the audio. False on a division by zero: no frames (the bit rate is left as
// it was), or an average whose stored low bits are 0.
bool TMpegInfo::ComputeVbr(platform::TStream& stream, const TCandidate& c, int64_t audioEnd) {
  const TVbrHeaderInfo& vbr = c.vbr;
  const int64_t from = c.position + c.first.framelength;
  long double audio = static_cast<long double>(audioEnd - from);
  long double frames = vbr.frames;
  const int64_t counted = int64_t{vbr.bytes} - c.first.framelength;
  // Walked only on such files, which are rare: the probe of a whole
  // library stays a few reads per file.
  if (audio < counted || frames * ShortestFrameLength(Fversion, Flayer, Fsamplerate) > audio) {
    const TFrameRun run = RunOfFrames(stream, from, audioEnd, c.first);
    frames = run.frames;
    audio = static_cast<long double>(run.end - from);
  }
  if (frames == 0) return false;
  const long double factor = Fversion == kMpeg1 ? kVbrFactorMpeg1 : kVbrFactorLsf;
  const long double average =
      static_cast<long double>(Fsamplerate) / 1000 * audio / (frames * factor);
  Fbitrate = Low16(RoundHalfEven(average));
  Fvbr = vbr.vbr;
  if (Fbitrate == 0) return false;
  Fdauer = Low32(RoundHalfEven(audio * 8 / (static_cast<long double>(Fbitrate) * 1000)));
  Fframes = Low32(RoundHalfEven(frames));
  return true;
}

// "Info" marks a constant bit rate: the rate of the frames behind it, and
// the playing time of the audio there, whatever the header counts; its
// count only as far as the audio holds that many frames.
bool TMpegInfo::ComputeInfo(const TCandidate& c, int64_t audioBytes) {
  const TMpegFrameHeader& audioFrame = c.second;
  Fbitrate = static_cast<uint16_t>(audioFrame.bitrate);
  Fvbr = false;
  if (Fbitrate == 0) return false;  // free format
  const int64_t shortest = FrameByteLength(audioFrame.version, audioFrame.layer, false,
                                           audioFrame.samplerate, audioFrame.bitrate);
  Fframes = static_cast<int32_t>(std::min<int64_t>(c.vbr.frames, audioBytes / shortest));
  Fdauer = Low32(static_cast<long double>(audioBytes / (Fbitrate * kBytesPerKbitSecond)));
  return true;
}

bool TMpegInfo::ComputeCbr(const TMpegFrameHeader& header, int64_t audioBytes) {
  Fframes = Low32(std::trunc(static_cast<long double>(audioBytes) / header.framelength));
  Fbitrate = static_cast<uint16_t>(header.bitrate);
  Fvbr = false;
  if (Fbitrate == 0) return false;  // free format
  // (bytes * 8) div (kbit/s * 1000), without the overflow of the product.
  Fdauer = Low32(static_cast<long double>(audioBytes / (Fbitrate * kBytesPerKbitSecond)));
  return true;
}

TMP3Error TMpegInfo::LoadFromFile(const std::string& fileName) {
  if (!platform::FileExists(fileName)) return MP3ERR_NoFile;
  try {
    platform::TFileStream file(fileName, platform::TFileMode::fmOpenRead);
    return LoadFromStream(file);
  } catch (...) {
    return MP3ERR_FOpenR;
  }
}

}  // namespace rillwerk
