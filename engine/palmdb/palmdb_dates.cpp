/*
 * Converts between the suite's date text, PalmMoment (whole days since 1899-12-30 plus seconds of
 * that day), fractional day values and Palm seconds counted from 1904-01-01. All conversions go
 * through DaysFromCivil and CivilFromDays, which map a proleptic Gregorian date to a day count
 * where 1970-01-01 is 0. Subtracting DaysFromCivil(1899, 12, 30) shifts that count to the moment's
 * base, and adding it back shifts it the other way. Text parsing runs TakeNumber and TakeChar over
 * one string_view that each step shortens, so callers check what is left over to reject trailing
 * text.
 */
#include "engine/palmdb/palmdb_dates.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/model/text_routines.h"

namespace tvx {

namespace {

// Days of 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kSerialBase = -25569;

bool IsLeap(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeap(y)) ? 29 : kDays[m - 1];
}

// Reads an unsigned decimal number of 1 to maxDigits digits, then the
// separator (if any is asked for); advances the view.
bool TakeNumber(std::string_view& s, int maxDigits, std::int64_t& value) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9')
    ++n;
  // No digits, or more than maxDigits digits, fails outright instead of stopping early, so
  // "123/..." with a limit of 2 is rejected; leading zeros count as digits.
  if (n == 0 || n > static_cast<std::size_t>(maxDigits))
    return false;
  auto r = std::from_chars(s.data(), s.data() + n, value);
  if (r.ec != std::errc{})
    return false;
  s.remove_prefix(n);
  return true;
}

bool TakeChar(std::string_view& s, char c) {
  if (s.empty() || s.front() != c)
    return false;
  s.remove_prefix(1);
  return true;
}

// Accepts a day and month of one or two digits and a year of one to four, e.g. "1/2/2020", and
// checks the day against that month's real length, so "29/02/2019" fails. On success the view is
// left just after the year. Example: "01/01/1904" gives a difference of 1462 days, the Palm epoch.
bool ParseDatePart(std::string_view& s, PalmMoment& out) {
  std::int64_t d = 0, m = 0, y = 0;
  if (!TakeNumber(s, 2, d) || !TakeChar(s, '/') || !TakeNumber(s, 2, m) || !TakeChar(s, '/') ||
      !TakeNumber(s, 4, y))
    return false;
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, static_cast<unsigned>(m)))
    return false;
  out.Days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) -
             DaysFromCivil(1899, 12, 30);
  out.Seconds = 0;
  return true;
}

// Writes the last two decimal digits of a non-negative value, zero-padded: 7 gives "07", 123 gives
// "23".
void AppendTwo(std::string& s, std::int64_t v) {
  s += static_cast<char>('0' + (v / 10) % 10);
  s += static_cast<char>('0' + v % 10);
}

}  // namespace

// Counts years from March so the leap day ends a year: y moves back one for January and February,
// and doy uses 153-day blocks of five months. Eras are 400-year cycles of 146097 days, and the
// negative branch rounds the era toward minus infinity. Traced for 1970-01-01: y 1969, era 4, yoe
// 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 = 0.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil with the same March-based eras: mp is the month counted from March
// (0..11), and January and February move into the following year. Round trip: 0 gives 1970, 1, 1.
void CivilFromDays(std::int64_t z, std::int64_t& year, unsigned& month, unsigned& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2);
}

// Only a date may remain after trimming blanks; anything left over, such as a time, gives nothing.
std::optional<PalmMoment> TextToDate(std::string_view text) {
  std::string_view s = Trim(text, " ");
  PalmMoment m;
  if (!ParseDatePart(s, m) || !s.empty())
    return std::nullopt;
  return m;
}

std::optional<PalmMoment> TextToDateTime(std::string_view text) {
  std::string_view s = Trim(text, " ");
  PalmMoment m;
  if (!ParseDatePart(s, m))
    return std::nullopt;
  if (s.empty())
    return m;
  // Exactly one blank must follow the date and further blanks are skipped, so "1/2/2020   9:05"
  // parses.
  if (!TakeChar(s, ' '))
    return std::nullopt;
  while (!s.empty() && s.front() == ' ')
    s.remove_prefix(1);
  std::int64_t h = 0, n = 0, sec = 0;
  if (!TakeNumber(s, 2, h) || !TakeChar(s, ':') || !TakeNumber(s, 2, n))
    return std::nullopt;
  // A colon after the minutes must be followed by seconds, so "9:05:" fails; without that colon
  // the seconds stay 0.
  if (TakeChar(s, ':') && !TakeNumber(s, 2, sec))
    return std::nullopt;
  // Ranges are checked only after parsing, so "24:00" and "9:60" give nothing.
  if (!s.empty() || h > 23 || n > 59 || sec > 59)
    return std::nullopt;
  m.Seconds = static_cast<std::int32_t>(h * 3600 + n * 60 + sec);
  return m;
}

std::optional<double> TextToDateTimeValue(std::string_view text) {
  auto m = TextToDateTime(text);
  if (!m)
    return std::nullopt;
  // The time becomes a day fraction: 12:00 on 01/01/1900 gives 2.5.
  return static_cast<double>(m->Days) + m->Seconds / 86400.0;
}

std::string MomentToDateText(const PalmMoment& moment) {
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  // Adding the 1899-12-30 offset back gives CivilFromDays its 1970-based count. The year is
  // printed unpadded, so year 5 shows as "5".
  CivilFromDays(moment.Days + DaysFromCivil(1899, 12, 30), y, m, d);
  std::string s;
  AppendTwo(s, d);
  s += '/';
  AppendTwo(s, m);
  s += '/';
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, y);
  s.append(buf, r.ptr);
  return s;
}

std::string MomentToText(const PalmMoment& moment) {
  std::string s = MomentToDateText(moment);
  // Midnight prints the date alone, which TextToDateTime reads back unchanged; Seconds is expected
  // to be in 0..86399, so hours stay two digits.
  if (moment.Seconds != 0) {
    s += ' ';
    AppendTwo(s, moment.Seconds / 3600);
    s += ':';
    AppendTwo(s, moment.Seconds / 60 % 60);
    s += ':';
    AppendTwo(s, moment.Seconds % 60);
  }
  return s;
}

std::string DateTimeToText(double value) {
  // Non-finite values and magnitudes above 1e7 days give an empty text.
  if (!std::isfinite(value) || std::fabs(value) > 1e7)
    return {};
  // Rounds to whole seconds in long double, so 0.99999999 becomes the next midnight.
  const auto total =
      static_cast<std::int64_t>(std::nearbyint(static_cast<long double>(value) * 86400.0L));
  PalmMoment m;
  // Floor division keeps Seconds in 0..86399 for negative values: -0.25 gives total -21600, Days
  // -1 and Seconds 64800, printed as 29/12/1899 18:00:00.
  m.Days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  m.Seconds = static_cast<std::int32_t>(total - m.Days * 86400);
  return MomentToText(m);
}

std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r is the POSIX reentrant form. Only the local calendar date is kept and Seconds
  // stays 0, so only the date is printed.
  localtime_r(&now, &local);
  PalmMoment m;
  m.Days = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday)) -
           DaysFromCivil(1899, 12, 30);
  return MomentToText(m);
}

std::int64_t MomentToPalmSeconds(const PalmMoment& moment) {
  // The epoch moment itself (Days 1462, Seconds 0) gives 0.
  return (moment.Days - PalmEpochDays) * 86400 + moment.Seconds;
}

std::int64_t DateTimeToPalmSeconds(double value) {
  // Non-finite and out-of-range values give 0, the same result as 1904-01-01 00:00.
  if (!std::isfinite(value) || std::fabs(value) > 1e7)
    return 0;
  return static_cast<std::int64_t>(
      std::nearbyint((static_cast<long double>(value) - PalmEpochDays) * 86400.0L));
}

PalmMoment PalmSecondsToMoment(std::int64_t seconds) {
  PalmMoment m;
  // Floor division as in DateTimeToText: -1 gives days -1 and Seconds 86399, which prints as
  // 31/12/1903 23:59:59.
  const std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  m.Days = days + PalmEpochDays;
  m.Seconds = static_cast<std::int32_t>(seconds - days * 86400);
  return m;
}

std::string PalmSecondsToText(std::int64_t seconds) {
  return MomentToText(PalmSecondsToMoment(seconds));
}

}  // namespace tvx
