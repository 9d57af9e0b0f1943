// Dates of Palm databases: the date-time text the suite uses ("dd/mm/yyyy",
// with " hh:nn:ss" when the time is not midnight), date-time values as days
// since 1899-12-30, and Palm seconds counted from 1904-01-01 00:00.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tvx {

// Days from 1899-12-30 to 1904-01-01.
inline constexpr std::int64_t PalmEpochDays = 1462;

// A moment split into whole days since 1899-12-30 and seconds of that day.
struct PalmMoment {
  std::int64_t Days = 0;
  std::int32_t Seconds = 0;  // 0 .. 86399
};

// "d/m/yyyy" (blanks around it allowed); nothing when it is not a valid date.
std::optional<PalmMoment> TextToDate(std::string_view text);
// A date, optionally followed by a blank and "h:n" or "h:n:s".
std::optional<PalmMoment> TextToDateTime(std::string_view text);

// Date-time value (days since 1899-12-30, fraction = time of day).
std::optional<double> TextToDateTimeValue(std::string_view text);
std::string DateTimeToText(double value);
std::string MomentToText(const PalmMoment& moment);
std::string MomentToDateText(const PalmMoment& moment);

// Today's local date at midnight, as date-time text.
std::string TodayText();

// Seconds since 1904-01-01 00:00, rounded to whole seconds; not clamped.
std::int64_t DateTimeToPalmSeconds(double value);
std::int64_t MomentToPalmSeconds(const PalmMoment& moment);
PalmMoment PalmSecondsToMoment(std::int64_t seconds);
std::string PalmSecondsToText(std::int64_t seconds);

// Calendar helpers (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day);

}  // namespace tvx
