/// @file
/// The year of an ID3v2 tag as a time stamp: a year alone, or the ISO 8601
/// time stamp version 2.4 keeps in its recording time, and the parts the older
/// versions keep in frames of their own (year, DDMM date, HHMM time).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rillwerk {

/// A point in time as ID3 tags hold it, known as far as it goes (a year
/// alone, a date, a date and time).
struct TID3Timestamp {
  int Year = 0;     ///< 1..9999
  int Month = 0;    ///< 1..12; 0 = not given
  int Day = 0;      ///< 1..31; 0 = not given
  int Hour = -1;    ///< 0..23; -1 = not given
  int Minute = -1;  ///< 0..59; -1 = not given
  int Second = -1;  ///< 0..59; -1 = not given

  /// yyyy[-MM[-dd[THH[:mm[:ss]]]]], as far as given, the year in four digits.
  std::string Text() const;
  /// The year in four digits (TYER, TYE, the ID3v1 year).
  std::string YearText() const;
  /// DDMM (TDAT, TDA); empty without a day.
  std::string DateText() const;
  /// HHMM (TIME, TIM); empty without minutes.
  std::string TimeText() const;
};

/// Blanks and control characters around the text do not count. A year alone
/// has one to four digits (7 is the year 0007); followed by more it has four:
/// yyyy-MM, yyyy-MM-dd, yyyy-MM-ddTHH, yyyy-MM-ddTHH:mm, yyyy-MM-ddTHH:mm:ss.
/// Nothing for any other text: letters, the year 0, five digits, a day the
/// month does not have, an hour without a day.
std::optional<TID3Timestamp> ParseTimestamp(std::string_view text);

/// The time stamp that the year, date (DDMM) and time (HHMM) frames of a
/// version 2.2 or 2.3 tag give together: nothing unless the year has four
/// digits and the date is a day of that year; a time that is not one is left
/// out.
std::optional<TID3Timestamp> TimestampFromParts(std::string_view year, std::string_view date,
                                                std::string_view time);

}  // namespace rillwerk
