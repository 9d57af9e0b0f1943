// Typed fields of Palm database records: the field list and the codecs that
// turn a text cell into the bytes of its field type and back. Multi-byte
// values are big-endian, as on the handheld.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvx {

enum FieldTypeCode : std::uint16_t {
  ftString = 0,
  ftBoolean = 1,
  ftUInt8 = 2,
  ftInt8 = 3,
  ftUInt16 = 4,
  ftInt16 = 5,
  ftUInt32 = 6,
  ftInt32 = 7,
  ftSingle = 8,
  ftDouble = 9,
  ftDate = 10,
  ftTime = 11,
  ftDateTime = 12,
  ftBinary = 13,
};

// Codes only definition files carry; read by the listing, never written.
inline constexpr std::uint16_t ftPdxDate = 110;      // 2 bytes of seconds, shown as a date
inline constexpr std::uint16_t ftPdxTime = 111;      // 2 bytes of seconds, shown as a time
inline constexpr std::uint16_t ftPdxDateTime = 121;  // 4 bytes of seconds, shown as date and time

struct PdbField {
  std::string Name;
  std::string Description;
  std::uint16_t FieldType = ftString;
  std::uint16_t Decimals = 0;  // digits after the point when reading floats; 0 = general
};
using PdbFieldList = std::vector<PdbField>;

bool IsIntegerFieldType(std::uint16_t type);

// Bytes the cell takes in a record; 0 for codes above 13.
std::size_t FieldWidth(std::uint16_t type, std::string_view cell);
std::string FieldTypeName(std::uint16_t type);
std::uint16_t FieldTypeOfName(std::string_view name);

// The first n bytes of the buffer, removed from it; nothing when it is shorter.
std::optional<std::string_view> TakeBytes(std::string_view& buffer, std::size_t n);

// Integer codes 2 to 7: clamped to the type's range, two's complement for
// negative signed values; a text that is not an integer gives 0.
std::string EncodeIntegerField(std::string_view text, std::uint16_t type);
std::optional<std::string> ReadIntegerField(std::string_view& buffer, std::uint16_t type);

std::string EncodeBooleanField(std::string_view text);
std::optional<std::string> ReadBooleanField(std::string_view& buffer);

// Packed date; empty text gives 0, a text that is not a date nothing.
std::optional<std::string> EncodeDateField(std::string_view text);
std::optional<std::string> ReadDateField(std::string_view& buffer);

std::string EncodeTimeField(std::string_view text);
std::optional<std::string> ReadTimeField(std::string_view& buffer);

// Palm seconds, clamped to 32 bits; empty text gives 0, a text that is not a
// date-time nothing.
std::optional<std::string> EncodeDateTimeField(std::string_view text);
std::optional<std::string> ReadDateTimeField(std::string_view& buffer);

std::string SingleToBigEndian(float value);
float BigEndianToSingle(std::string_view bytes);  // 4 bytes
std::string DoubleToBigEndian(double value);
double BigEndianToDouble(std::string_view bytes);  // 8 bytes

// One cell as the bytes of its field; nothing when the cell cannot be encoded
// (a float or date that is not one, a binary cell longer than its count holds).
std::optional<std::string> EncodeField(std::uint16_t type, std::string_view cell);

// One field read from the front of the buffer as text; nothing when the
// buffer ends inside it. Unknown codes give an empty text and consume nothing
// (see `FieldProducesLine`).
std::optional<std::string> DecodeField(std::string_view& buffer, const PdbField& field);
bool FieldProducesLine(std::uint16_t type);

}  // namespace tvx
