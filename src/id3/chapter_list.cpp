/*
 * Turns a text into chapter marks line by line, and marks back into such text. ParseChapterList
 * cuts off one line at a time, ParseLine splits it into time and title, and the small readers move
 * a shared position `at` forward as they accept characters. The first bad line ends the reading.
 * Marks keep the order of their lines; their start times are not compared with each other.
 */
#include "id3/chapter_list.h"

#include <cstdio>

#include "platform/unicode.h"

namespace rillwerk {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr uint64_t kMsPerSecond = 1000;
constexpr uint64_t kSecondsPerMinute = 60;
constexpr uint64_t kMinutesPerHour = 60;
constexpr size_t kMostFractionDigits = 3;
constexpr size_t kMostHourDigits = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `count` digits (or, with count 0, one or more up to `most`) at `at`.
bool Digits(std::string_view text, size_t& at, size_t count, size_t most, uint64_t& value) {
  const size_t start = at;
  value = 0;
  // A digit too many is left unread, so the caller's next check fails on it: of "99999:" four are
  // taken, and the ':' expected then meets a '9'.
  while (at < text.size() && IsDigit(text[at]) && at - start < (count ? count : most)) {
    value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    ++at;
  }
  return count ? at - start == count : at > start;
}

bool Expect(std::string_view text, size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// The start time at the beginning of `line`; `at` is left behind it.
bool StartTime(std::string_view line, size_t& at, uint64_t& ms) {
  uint64_t hours = 0, minutes = 0, seconds = 0;
  if (!Digits(line, at, 0, kMostHourDigits, hours) || !Expect(line, at, ':') ||
      !Digits(line, at, 2, 2, minutes) || !Expect(line, at, ':') ||
      !Digits(line, at, 2, 2, seconds) || minutes >= kMinutesPerHour ||
      seconds >= kSecondsPerMinute) {
    return false;
  }
  uint64_t fraction = 0;
  if (at < line.size() && line[at] == '.') {
    const size_t first = ++at;
    if (!Digits(line, at, 0, kMostFractionDigits, fraction)) return false;
    // Scales to milliseconds by the digits read: ".5" goes 5, 50, 500 and ".05" goes 5, 50.
    for (size_t digits = at - first; digits < kMostFractionDigits; ++digits) fraction *= 10;
  }
  ms =
      ((hours * kMinutesPerHour + minutes) * kSecondsPerMinute + seconds) * kMsPerSecond + fraction;
  // The sum is 64-bit, so nothing wraps before this check; 1193:02:47.295 is the last time that
  // fits.
  return ms <= UINT32_MAX;
}

bool ParseLine(std::string_view line, TChapterMark& mark, std::string& why) {
  size_t at = 0;
  uint64_t ms = 0;
  if (!StartTime(line, at, ms)) {
    why = "not a start time HH:MM:SS or HH:MM:SS.mmm";
    return false;
  }
  // A line that ends right behind the time passes here and fails below for its missing title.
  if (at < line.size() && line[at] != ' ' && line[at] != '\t') {
    why = "no blank between the start time and the title";
    return false;
  }
  const std::string title = platform::TrimControl(line.substr(at));
  if (title.empty()) {
    why = "no title";
    return false;
  }
  mark = {static_cast<uint32_t>(ms), title};
  return true;
}

}  // namespace

bool ParseChapterList(std::string_view text, std::vector<TChapterMark>& marks,
                      TChapterListError& error) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  std::vector<TChapterMark> read;
  size_t number = 0;
  while (!text.empty()) {
    // Blank lines count too, so the error gives the line's place in the whole text.
    ++number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its LF; npos + 1 would wrap to 0, remove nothing and loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (platform::TrimControl(line).empty()) continue;
    TChapterMark mark;
    std::string why;
    if (!ParseLine(line, mark, why)) {
      error = {number, why};
      return false;
    }
    read.push_back(std::move(mark));
  }
  // Handed over only now, so a failed read leaves the caller's marks as they were.
  marks = std::move(read);
  return true;
}

std::string FormatChapterTime(uint32_t milliseconds) {
  // 62500 ms gives 62 s, hence 00:01:02 and .500. The hours take no modulo and may grow past two
  // digits.
  const uint64_t seconds = milliseconds / kMsPerSecond;
  char text[32];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu.%03llu",
                static_cast<unsigned long long>(seconds / (kSecondsPerMinute * kMinutesPerHour)),
                static_cast<unsigned long long>(seconds / kSecondsPerMinute % kMinutesPerHour),
                static_cast<unsigned long long>(seconds % kSecondsPerMinute),
                static_cast<unsigned long long>(milliseconds % kMsPerSecond));
  return text;
}

std::string FormatChapterList(const std::vector<TChapterMark>& marks) {
  std::string text;
  for (const TChapterMark& mark : marks) {
    // A line break inside a title would start a line that is no chapter.
    std::string title = mark.title;
    for (char& c : title)
      if (c == '\n' || c == '\r') c = ' ';
    text += FormatChapterTime(mark.start) + " " + title + "\n";
  }
  return text;
}

}  // namespace rillwerk
