/*
 * Converts tag dates between text and a struct of numbers, in both directions. ParseTimestamp
 * reads the year, then walks a table of the remaining parts; Text() walks the same table to print
 * them, so both agree on order, separators and lower bounds. The separate year, DDMM and HHMM
 * texts of older tags are rearranged into the ISO form and sent through that parser, which puts
 * them under the same range and calendar checks.
 */
#include "id3/id3_timestamp.h"

#include <algorithm>
#include <cstdio>

#include "platform/unicode.h"

namespace rillwerk {
namespace {

constexpr size_t kYearDigits = 4;
constexpr int kLastYear = 9999;
constexpr size_t kPartDigits = 2;
constexpr size_t kFrameDigits = 4;  // DDMM, HHMM

// What may follow the year, in order: its separator, the field and its range.
struct TPart {
  char separator;
  int TID3Timestamp::*field;
  int low, high;
};
// The low bounds also tell Text() what is not given: the defaults, 0 for month and day and -1 for
// the time, lie just below them.
constexpr TPart kParts[] = {{'-', &TID3Timestamp::Month, 1, 12},
                            {'-', &TID3Timestamp::Day, 1, 31},
                            {'T', &TID3Timestamp::Hour, 0, 23},
                            {':', &TID3Timestamp::Minute, 0, 59},
                            {':', &TID3Timestamp::Second, 0, 59}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Also true for empty text, so callers check the length as well.
bool AllDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), IsDigit); }

int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table, so it must be 1 to 12 here.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::string TwoNumbers(const char* format, int first, int second) {
  char text[16];
  std::snprintf(text, sizeof text, format, first, second);
  return text;
}

}  // namespace

std::string TID3Timestamp::Text() const {
  std::string text = YearText();
  for (const TPart& part : kParts) {
    const int value = this->*part.field;
    if (value < part.low) break;
    text += TwoNumbers("%c%02d", part.separator, value);
  }
  return text;
}

std::string TID3Timestamp::YearText() const {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", Year);
  return text;
}

std::string TID3Timestamp::DateText() const {
  return Day > 0 ? TwoNumbers("%02d%02d", Day, Month) : std::string();
}

std::string TID3Timestamp::TimeText() const {
  return Minute >= 0 ? TwoNumbers("%02d%02d", Hour, Minute) : std::string();
}

std::optional<TID3Timestamp> ParseTimestamp(std::string_view text) {
  const std::string trimmed = platform::TrimControl(text);
  std::string_view rest = trimmed;
  const size_t digits = std::find_if_not(rest.begin(), rest.end(), IsDigit) - rest.begin();
  // A year shorter than four digits must be the whole text: "99" passes, while "21-05-03" has more
  // text after two digits and is refused.
  if (digits == 0 || digits > kYearDigits || (digits < kYearDigits && digits < rest.size()))
    return std::nullopt;
  TID3Timestamp stamp;
  stamp.Year = Number(rest.substr(0, digits));
  if (stamp.Year < 1 || stamp.Year > kLastYear) return std::nullopt;
  rest.remove_prefix(digits);
  for (const TPart& part : kParts) {
    if (rest.empty()) break;
    // A lone separator, as in "2021-", leaves an empty number here, which the length check below
    // refuses.
    const std::string_view number = rest.substr(1, kPartDigits);
    if (rest.front() != part.separator || number.size() != kPartDigits || !AllDigits(number))
      return std::nullopt;
    const int value = Number(number);
    if (value < part.low || value > part.high) return std::nullopt;
    stamp.*part.field = value;
    rest.remove_prefix(1 + kPartDigits);
  }
  if (!rest.empty()) return std::nullopt;
  // A day is given only with its month.
  if (stamp.Day > 0 && stamp.Day > DaysInMonth(stamp.Year, stamp.Month)) return std::nullopt;
  return stamp;
}

std::optional<TID3Timestamp> TimestampFromParts(std::string_view year, std::string_view date,
                                                std::string_view time) {
  const auto isFourDigits = [](std::string_view t) {
    return t.size() == kFrameDigits && AllDigits(t);
  };
  if (!isFourDigits(year) || !isFourDigits(date)) return std::nullopt;
  // DDMM is turned round: 2021 with "0305" becomes "2021-05-03".
  const std::string day =
      std::string(year) + "-" + std::string(date.substr(2)) + "-" + std::string(date.substr(0, 2));
  if (isFourDigits(time)) {
    const auto withTime = ParseTimestamp(day + "T" + std::string(time.substr(0, 2)) + ":" +
                                         std::string(time.substr(2)));
    // Four digits need not be a time: "2530" fails the hour range, and the date alone is then
    // returned.
    if (withTime) return withTime;
  }
  return ParseTimestamp(day);
}

}  // namespace rillwerk
