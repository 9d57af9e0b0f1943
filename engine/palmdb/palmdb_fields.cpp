/*
 * Turns text cells into the big-endian bytes of a Palm record field and reads them back as text.
 * EncodeField and DecodeField switch on the field type code and call one codec for each kind. The
 * integer kinds share RangeOf for width, range and signedness, while the date kinds use the date
 * routines. Decoding takes a string_view by reference and removes each field's bytes from its
 * front, so a record is read by calling DecodeField once per field, in order, on the same view.
 */
#include "engine/palmdb/palmdb_fields.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/model/text_routines.h"
#include "engine/palmdb/palmdb_dates.h"

namespace tvx {

namespace {

// Indexed by type code, so the order must follow FieldTypeCode from ftString (0) to ftBinary (13);
// FieldTypeName and FieldTypeOfName both rely on this.
constexpr const char* kTypeNames[] = {
    "ftString", "ftBoolean", "ftUInt8",  "ftInt8", "ftUInt16", "ftInt16",    "ftUInt32",
    "ftInt32",  "ftSingle",  "ftDouble", "ftDate", "ftTime",   "ftDateTime", "ftBinary",
};

struct IntegerRange {
  std::size_t Width;
  std::int64_t Min;
  std::int64_t Max;
  bool Signed;
};

// Any code not listed, ftInt32 included, falls to the signed 32-bit case; callers check
// IsIntegerFieldType first.
IntegerRange RangeOf(std::uint16_t type) {
  switch (type) {
    case ftUInt8:
      return {1, 0, 255, false};
    case ftInt8:
      return {1, -128, 127, true};
    case ftUInt16:
      return {2, 0, 65535, false};
    case ftInt16:
      return {2, -32768, 32767, true};
    case ftUInt32:
      return {4, 0, 4294967295LL, false};
    default:
      return {4, -2147483648LL, 2147483647LL, true};  // ftInt32
  }
}

// std::from_chars rejects a leading '+', so one is stripped here; "+-5", blanks and trailing text
// give nothing.
std::optional<std::int64_t> ParseInt64(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-')
      return std::nullopt;
  }
  std::int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc{} || r.ptr != text.data() + text.size())
    return std::nullopt;
  return v;
}

// Keeps the low width bytes, most significant first: 0x1234 with width 2 gives bytes 0x12 0x34;
// higher bits are dropped.
std::string BigEndian(std::uint64_t value, std::size_t width) {
  std::string out(width, '\0');
  for (std::size_t i = 0; i < width; ++i)
    out[width - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// Each byte shifts the result left by 8, so bytes 0x12 0x34 give 0x1234.
std::uint64_t FromBigEndian(std::string_view bytes) {
  std::uint64_t v = 0;
  for (unsigned char c : bytes)
    v = (v << 8) | c;
  return v;
}

std::string ToText(std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Pads to at least two digits: 5 gives "05", while 123 stays "123".
std::string TwoDigits(std::uint64_t v) {
  std::string s = ToText(static_cast<std::int64_t>(v));
  return s.size() < 2 ? "0" + s : s;
}

template <typename F>
std::string FloatText(F v, std::uint16_t decimals) {
  char buf[64];
  std::to_chars_result r{};
  // When decimals is set, the precision is decimals + 1 significant digits in general format,
  // capped at max_digits10, so decimals 2 turns 3.14159 into "3.14". Without it, to_chars writes
  // the shortest text that reads back as the same value.
  if (decimals > 0) {
    const int precision = std::min<int>(decimals + 1, std::numeric_limits<F>::max_digits10);
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
  } else {
    r = std::to_chars(buf, buf + sizeof buf, v);
  }
  return std::string(buf, r.ptr);
}

// Values beyond the target's range become infinities, as the IEEE conversion
// would give them (a plain cast would be undefined).
template <typename F>
F NarrowFloat(long double v) {
  if (v > static_cast<long double>(std::numeric_limits<F>::max()))
    return std::numeric_limits<F>::infinity();
  if (v < static_cast<long double>(std::numeric_limits<F>::lowest()))
    return -std::numeric_limits<F>::infinity();
  return static_cast<F>(v);
}

}  // namespace

bool IsIntegerFieldType(std::uint16_t type) {
  return type >= ftUInt8 && type <= ftInt32;
}

// Matches what EncodeField emits: a string takes its text up to the first NUL plus one terminator,
// and a binary cell takes its bytes plus the two-byte count.
std::size_t FieldWidth(std::uint16_t type, std::string_view cell) {
  switch (type) {
    case ftString:
      return cell.substr(0, cell.find('\0')).size() + 1;
    case ftBoolean:
    case ftUInt8:
    case ftInt8:
      return 1;
    case ftUInt16:
    case ftInt16:
    case ftDate:
    case ftTime:
      return 2;
    case ftUInt32:
    case ftInt32:
    case ftSingle:
    case ftDateTime:
      return 4;
    case ftDouble:
      return 8;
    case ftBinary:
      return cell.size() + 2;
    default:
      return 0;
  }
}

std::string FieldTypeName(std::uint16_t type) {
  return type <= ftBinary ? kTypeNames[type] : "";
}

// Case-insensitive; a name not in the table gives ftBinary.
std::uint16_t FieldTypeOfName(std::string_view name) {
  for (std::uint16_t i = 0; i <= ftBinary; ++i)
    if (EqualsNoCase(name, kTypeNames[i]))
      return i;
  return ftBinary;
}

std::optional<std::string_view> TakeBytes(std::string_view& buffer, std::size_t n) {
  if (n > buffer.size())
    return std::nullopt;
  std::string_view head = buffer.substr(0, n);
  buffer.remove_prefix(n);
  return head;
}

std::string EncodeIntegerField(std::string_view text, std::uint16_t type) {
  if (!IsIntegerFieldType(type))
    return {};
  const IntegerRange range = RangeOf(type);
  // Text that is not an integer counts as 0, and the result is clamped: "300" as ftUInt8 gives
  // 0xFF, and "-1" as ftInt8 also gives 0xFF.
  const std::int64_t v = std::clamp(ParseInt64(text).value_or(0), range.Min, range.Max);
  // Two's complement in the type's width falls out of the unsigned cast.
  return BigEndian(static_cast<std::uint64_t>(v), range.Width);
}

std::optional<std::string> ReadIntegerField(std::string_view& buffer, std::uint16_t type) {
  if (!IsIntegerFieldType(type))
    return std::nullopt;
  const IntegerRange range = RangeOf(type);
  auto bytes = TakeBytes(buffer, range.Width);
  if (!bytes)
    return std::nullopt;
  auto v = static_cast<std::int64_t>(FromBigEndian(*bytes));
  // Sign extension for the signed kinds: half is 2^(8*width-1), so 0xFF read as ftInt8 gives 255 -
  // 256 = -1.
  const std::int64_t half = std::int64_t{1} << (8 * range.Width - 1);
  if (range.Signed && v >= half)
    v -= 2 * half;
  return ToText(v);
}

std::string EncodeBooleanField(std::string_view text) {
  // Only "true", in any letter case, gives 1; every other text, "1" included, gives 0.
  return std::string(1, EqualsNoCase(text, "true") ? '\x01' : '\0');
}

std::optional<std::string> ReadBooleanField(std::string_view& buffer) {
  auto b = TakeBytes(buffer, 1);
  if (!b)
    return std::nullopt;
  // Any non-zero byte reads as "true".
  return std::string((*b)[0] != 0 ? "true" : "false");
}

std::optional<std::string> EncodeDateField(std::string_view text) {
  if (text.empty())
    return EncodeIntegerField("0", ftUInt16);
  auto m = TextToDate(text);
  if (!m)
    return std::nullopt;
  std::int64_t y = 0;
  unsigned month = 0, day = 0;
  // The day count is split back into year, month and day, because TextToDate keeps only the days.
  CivilFromDays(m->Days + DaysFromCivil(1899, 12, 30), y, month, day);
  // Years outside 1904..2031 clamp through the unsigned 16-bit range.
  const std::int64_t packed = day + 32 * static_cast<std::int64_t>(month) + 512 * (y - 1904);
  // Day sits in the low 5 bits, month in the next 4 and years since 1904 above them: 15/03/2020
  // gives 15 + 96 + 59392 = 59503.
  return EncodeIntegerField(ToText(packed), ftUInt16);
}

std::optional<std::string> ReadDateField(std::string_view& buffer) {
  auto b = TakeBytes(buffer, 2);
  if (!b)
    return std::nullopt;
  const auto v = static_cast<std::int64_t>(FromBigEndian(*b));
  // Unpacks the same layout, so 59503 gives year 116, month 3 and day 15, printed as "15/03/2020".
  // A month of 0 becomes 1 and a day of 0 or less becomes 1, so a stored 0 reads as "01/01/1904"
  // (d = 0 - 32 is raised to 1).
  const std::int64_t y = v / 512;
  std::int64_t m = (v - 512 * y) / 32;
  if (m == 0)
    m = 1;
  std::int64_t d = v - 512 * y - 32 * m;
  if (d <= 0)
    d = 1;
  return TwoDigits(static_cast<std::uint64_t>(d)) + "/" + TwoDigits(static_cast<std::uint64_t>(m)) +
         "/" + ToText(y + 1904);
}

std::string EncodeTimeField(std::string_view text) {
  std::string rest(text);
  // Only the hour and minute tokens are stored, one unsigned byte each clamped to 0..255; any
  // seconds are dropped.
  const std::string hour = NextToken(rest, ":");
  const std::string minute = NextToken(rest, ":");
  return EncodeIntegerField(hour, ftUInt8) + EncodeIntegerField(minute, ftUInt8);
}

std::optional<std::string> ReadTimeField(std::string_view& buffer) {
  auto b = TakeBytes(buffer, 2);
  if (!b)
    return std::nullopt;
  // No seconds are stored, so ":00" is always appended.
  return TwoDigits(static_cast<unsigned char>((*b)[0])) + ":" +
         TwoDigits(static_cast<unsigned char>((*b)[1])) + ":00";
}

std::optional<std::string> EncodeDateTimeField(std::string_view text) {
  if (text.empty())
    return EncodeIntegerField("0", ftUInt32);
  auto m = TextToDateTime(text);
  if (!m)
    return std::nullopt;
  // Moments before 1904 give negative seconds, which the unsigned 32-bit clamp turns into 0.
  return EncodeIntegerField(ToText(MomentToPalmSeconds(*m)), ftUInt32);
}

std::optional<std::string> ReadDateTimeField(std::string_view& buffer) {
  auto b = TakeBytes(buffer, 4);
  if (!b)
    return std::nullopt;
  // The four bytes are read as unsigned, so a result never falls before 1904-01-01.
  return PalmSecondsToText(static_cast<std::int64_t>(FromBigEndian(*b)));
}

std::string SingleToBigEndian(float value) {
  // Writes the IEEE bit pattern of the value, most significant byte first.
  return BigEndian(std::bit_cast<std::uint32_t>(value), 4);
}

float BigEndianToSingle(std::string_view bytes) {
  // Reads the first four bytes, most significant first, as an IEEE single.
  return std::bit_cast<float>(static_cast<std::uint32_t>(FromBigEndian(bytes.substr(0, 4))));
}

std::string DoubleToBigEndian(double value) {
  return BigEndian(std::bit_cast<std::uint64_t>(value), 8);
}

double BigEndianToDouble(std::string_view bytes) {
  return std::bit_cast<double>(FromBigEndian(bytes.substr(0, 8)));
}

std::optional<std::string> EncodeField(std::uint16_t type, std::string_view cell) {
  switch (type) {
    case ftString: {
      // The NUL ends the field: text after an embedded NUL would be read as
      // the next fields and shift the rest of the record.
      std::string out(cell.substr(0, cell.find('\0')));
      out += '\0';
      return out;
    }
    case ftBoolean:
      return EncodeBooleanField(cell);
    case ftUInt8:
    case ftInt8:
    case ftUInt16:
    case ftInt16:
    case ftUInt32:
    case ftInt32:
      return EncodeIntegerField(cell, type);
    case ftSingle:
    case ftDouble: {
      auto v = TextToFloat(cell);
      if (!v)
        return std::nullopt;
      return type == ftSingle ? SingleToBigEndian(NarrowFloat<float>(*v))
                              : DoubleToBigEndian(NarrowFloat<double>(*v));
    }
    case ftDate:
      return EncodeDateField(cell);
    case ftTime:
      return EncodeTimeField(cell);
    case ftDateTime:
      return EncodeDateTimeField(cell);
    case ftBinary: {
      // A longer cell would need a count the field cannot hold.
      if (cell.size() > 0xFFFF)
        return std::nullopt;
      // A two-byte big-endian length comes first, then the raw bytes.
      return BigEndian(cell.size(), 2) + std::string(cell);
    }
    default:
      // Codes with no writer, the definition-only codes included, add no bytes.
      return std::string();
  }
}

// Codes 0 to 13 and the three definition-file codes, which are the cases where DecodeField reads
// bytes.
bool FieldProducesLine(std::uint16_t type) {
  return type <= ftBinary || type == ftPdxDate || type == ftPdxTime || type == ftPdxDateTime;
}

std::optional<std::string> DecodeField(std::string_view& buffer, const PdbField& field) {
  switch (field.FieldType) {
    case ftString: {
      // No NUL means the record ended inside the string, so nothing is returned and the view is
      // left as it was.
      const std::size_t nul = buffer.find('\0');
      if (nul == std::string_view::npos)
        return std::nullopt;
      std::string text(buffer.substr(0, nul));
      buffer.remove_prefix(nul + 1);
      return text;
    }
    case ftBoolean:
      return ReadBooleanField(buffer);
    case ftUInt8:
    case ftInt8:
    case ftUInt16:
    case ftInt16:
    case ftUInt32:
    case ftInt32:
      return ReadIntegerField(buffer, field.FieldType);
    case ftSingle: {
      auto b = TakeBytes(buffer, 4);
      if (!b)
        return std::nullopt;
      float v = BigEndianToSingle(*b);
      if (std::fabs(v) < 1e-100L)
        v = 0;
      return FloatText(v, field.Decimals);
    }
    case ftDouble: {
      auto b = TakeBytes(buffer, 8);
      if (!b)
        return std::nullopt;
      double v = BigEndianToDouble(*b);
      // Doubles below 1e-35 in magnitude print as 0, which also turns a negative zero into "0".
      if (std::fabs(v) < 1e-35)
        v = 0;
      return FloatText(v, field.Decimals);
    }
    case ftDate:
      return ReadDateField(buffer);
    case ftTime:
      return ReadTimeField(buffer);
    case ftDateTime:
      return ReadDateTimeField(buffer);
    case ftBinary: {
      auto count = TakeBytes(buffer, 2);
      if (!count)
        return std::nullopt;
      // The count is read first and the bytes after it; a count larger than what remains gives
      // nothing.
      auto bytes = TakeBytes(buffer, FromBigEndian(*count));
      if (!bytes)
        return std::nullopt;
      return std::string(*bytes);
    }
    case ftPdxDate: {
      auto b = TakeBytes(buffer, 2);
      if (!b)
        return std::nullopt;
      // The two bytes are taken as Palm seconds, and only the date part is printed.
      return MomentToDateText(PalmSecondsToMoment(static_cast<std::int64_t>(FromBigEndian(*b))));
    }
    case ftPdxTime: {
      auto b = TakeBytes(buffer, 2);
      if (!b)
        return std::nullopt;
      const std::uint64_t s = FromBigEndian(*b);
      // Splits the seconds into hours, minutes and seconds: 3725 gives "01:02:05".
      return TwoDigits(s / 3600) + ":" + TwoDigits(s / 60 % 60) + ":" + TwoDigits(s % 60);
    }
    case ftPdxDateTime: {
      auto b = TakeBytes(buffer, 4);
      if (!b)
        return std::nullopt;
      return PalmSecondsToText(static_cast<std::int64_t>(FromBigEndian(*b)));
    }
    default:
      // Unknown codes consume nothing, so the next field starts at the same byte.
      return std::string();
  }
}

}  // namespace tvx
