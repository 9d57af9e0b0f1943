// Field codecs of Palm database records: clamping, two's complement, dates,
// times, floats and counted text, each checked byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "engine/palmdb/palmdb_dates.h"
#include "engine/palmdb/palmdb_fields.h"

namespace tvx {
namespace {

// Uppercase hex, two digits per byte in stored order, so an expected value such as "F58E" reads
// high byte first.
std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

// Builds raw bytes from ints. Each value is narrowed to char, so 0xFF and 0x80 each become that
// single byte.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values)
    s += static_cast<char>(v);
  return s;
}

// One row for the integer encoder: the text given, the field type, and the expected big-endian
// bytes in uppercase hex.
struct IntegerCase {
  const char* Text;
  std::uint16_t Type;
  const char* Hex;
};

TEST(PalmIntegerField, ClampsToTheTypeRangeAndWritesBigEndian) {
  // -1 clamps to 0 in unsigned types and becomes FF in ftInt8. 300 clamps to FF unsigned or 7F
  // signed, and 9824 is 0x2660. A numeral too long to parse, like the 20-digit one, counts as not
  // an integer and gives 0, unlike 5000000000, which still clamps.
  const IntegerCase cases[] = {
      {"-1", ftUInt8, "00"},
      {"-1", ftUInt16, "0000"},
      {"-1", ftInt32, "FFFFFFFF"},
      {"-1", ftInt8, "FF"},
      {"300", ftUInt8, "FF"},
      {"300", ftInt8, "7F"},
      {"-200", ftInt8, "80"},
      {"70000", ftUInt16, "FFFF"},
      {"-40000", ftInt16, "8000"},
      {"-2", ftInt16, "FFFE"},
      {"5000000000", ftUInt32, "FFFFFFFF"},
      {"-5000000000", ftInt32, "80000000"},
      {"9824", ftUInt32, "00002660"},
      {"+7", ftUInt8, "07"},
      // Not an integer: the value 0 in the type's width.
      {"", ftUInt8, "00"},
      {"   ", ftUInt16, "0000"},
      {"abc", ftInt32, "00000000"},
      {"1.5", ftInt16, "0000"},
      {"12x", ftUInt16, "0000"},
      {"+-3", ftInt8, "00"},
      {"99999999999999999999", ftUInt8, "00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Hex(EncodeIntegerField(c.Text, c.Type)), c.Hex) << c.Text << " as type " << c.Type;
}

TEST(PalmIntegerField, ReadsSignedTypesNegativeAndConsumesItsWidth) {
  struct ReadCase {
    std::string Bytes;
    std::uint16_t Type;
    const char* Text;
  };
  const ReadCase cases[] = {
      {Bytes({0xFF}), ftInt8, "-1"},
      {Bytes({0x80}), ftInt8, "-128"},
      {Bytes({0xFF}), ftUInt8, "255"},
      {Bytes({0xFF, 0xFF}), ftUInt16, "65535"},
      {Bytes({0x80, 0x00}), ftInt16, "-32768"},
      {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), ftInt32, "-1"},
      {Bytes({0x80, 0x00, 0x00, 0x00}), ftInt32, "-2147483648"},
      {Bytes({0xFF, 0xFF, 0xFF, 0xFF}), ftUInt32, "4294967295"},
  };
  for (const auto& c : cases) {
    // The trailing "rest" shows that the reader takes exactly the type's width from the front of
    // the view and leaves the remainder.
    std::string buffer = c.Bytes + "rest";
    std::string_view view = buffer;
    EXPECT_EQ(ReadIntegerField(view, c.Type), c.Text);
    EXPECT_EQ(view, "rest");
  }
  // Two bytes are too few for a 4-byte ftInt32. The read gives no value and the view is not
  // advanced.
  std::string_view shortBuffer("\x01\x02", 2);
  EXPECT_FALSE(ReadIntegerField(shortBuffer, ftInt32));
  EXPECT_EQ(shortBuffer.size(), 2u);
}

TEST(PalmBooleanField, OnlyTrueInAnyCaseWritesOne) {
  // Only "true" in any letter case writes 1. "1", "yes" and "true " with a trailing space all
  // write 0.
  for (const char* text : {"true", "TRUE", "True"})
    EXPECT_EQ(EncodeBooleanField(text), Bytes({1})) << text;
  for (const char* text : {"1", "false", "", "yes", "true "})
    EXPECT_EQ(EncodeBooleanField(text), Bytes({0})) << text;
  // On reading, any nonzero byte, such as 7, reads as "true". Reading from an empty view gives no
  // value.
  std::string buf = Bytes({0, 7});
  std::string_view view = buf;
  EXPECT_EQ(ReadBooleanField(view), "false");
  EXPECT_EQ(ReadBooleanField(view), "true");
  EXPECT_FALSE(ReadBooleanField(view));
}

TEST(PalmDateField, PacksDayMonthAndYearSince1904) {
  // 14 + 32 * 12 + 512 * 122 = 62862
  EXPECT_EQ(Hex(*EncodeDateField("14/12/2026")), "F58E");
  // Day 1 plus 32 times month 1 plus 512 times year offset 0 is 33 = 0x21. Empty text writes 0.
  EXPECT_EQ(Hex(*EncodeDateField("1/1/1904")), "0021");
  EXPECT_EQ(Hex(*EncodeDateField("")), "0000");
  // Years before 1904 clamp to 0; years after 2031 to the 16-bit top.
  EXPECT_EQ(Hex(*EncodeDateField("01/01/1900")), "0000");
  EXPECT_EQ(Hex(*EncodeDateField("01/01/2040")), "FFFF");
  // A day that does not exist, another date order, or a time after the date are rejected rather
  // than clamped.
  EXPECT_FALSE(EncodeDateField("31/02/2020"));
  EXPECT_FALSE(EncodeDateField("2020-01-01"));
  EXPECT_FALSE(EncodeDateField("14/12/2026 10:00"));

  struct ReadCase {
    std::uint16_t Value;
    const char* Text;
  };
  const ReadCase cases[] = {
      {62862, "14/12/2026"},
      {0, "01/01/1904"},  // month 0 taken as 1, day then below 1 taken as 1
      {5, "01/01/1904"},  // month 0: the day is counted after the month became 1
      {0x21, "01/01/1904"},
  };
  for (const auto& c : cases) {
    // Splits the 16-bit value into its big-endian high and low bytes.
    std::string buf = Bytes({c.Value >> 8, c.Value & 0xFF});
    std::string_view view = buf;
    EXPECT_EQ(ReadDateField(view), c.Text) << c.Value;
  }
}

TEST(PalmTimeField, HourAndMinuteAsOneByteEach) {
  // 12:30 is hour 0x0C and minute 0x1E, and seconds are dropped. "25" becomes hour 0x19 with
  // minute 0, and 300:-4 clamps to 255 and 0.
  EXPECT_EQ(Hex(EncodeTimeField("12:30")), "0C1E");
  EXPECT_EQ(Hex(EncodeTimeField("7:05:59")), "0705");
  EXPECT_EQ(Hex(EncodeTimeField("25")), "1900");
  EXPECT_EQ(Hex(EncodeTimeField("300:-4")), "FF00");
  EXPECT_EQ(Hex(EncodeTimeField("")), "0000");
  // Reading takes two bytes and always shows the seconds as 00. The single byte 7 left over is too
  // short for another time.
  std::string buf = Bytes({12, 30, 7});
  std::string_view view = buf;
  EXPECT_EQ(ReadTimeField(view), "12:30:00");
  EXPECT_FALSE(ReadTimeField(view));
}

TEST(PalmDateTimeField, SecondsSince1904ClampedTo32Bits) {
  struct Case {
    const char* Text;
    const char* Hex;
  };
  // 02/01/1904 00:00:01 is 86400 + 1 = 86401 = 0x15181 seconds. 06/02/2040 06:28:15 is exactly
  // 0xFFFFFFFF, so the next day clamps there too, and a moment before 1904 clamps to 0.
  const Case cases[] = {
      {"01/01/1904", "00000000"},          {"02/01/1904 00:00:01", "00015181"},
      {"06/02/2040 06:28:15", "FFFFFFFF"}, {"07/02/2040", "FFFFFFFF"},
      {"31/12/1903 23:59:59", "00000000"}, {"", "00000000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Hex(*EncodeDateTimeField(c.Text)), c.Hex) << c.Text;
  // Hour 24 and text that is no date fail instead of clamping.
  EXPECT_FALSE(EncodeDateTimeField("14/12/2026 24:00"));
  EXPECT_FALSE(EncodeDateTimeField("today"));

  // Encoding then reading gives back the same text. A date without a time reads back without one,
  // and 29/02/2000 checks a leap day.
  for (const char* text : {"14/12/2026", "14/12/2026 09:05:07", "29/02/2000 23:59:59"}) {
    std::string bytes = *EncodeDateTimeField(text);
    std::string_view view = bytes;
    EXPECT_EQ(ReadDateTimeField(view), text);
  }
}

TEST(PalmDates, DateTimeValuesCountDaysFrom1899) {
  // 1462 is the day count from 30/12/1899 to 01/01/1904, so 1462.5 is noon of that day, 43200
  // seconds later.
  EXPECT_EQ(DateTimeToPalmSeconds(1462.0), 0);
  EXPECT_EQ(DateTimeToPalmSeconds(1462.5), 43200);
  EXPECT_EQ(DateTimeToPalmSeconds(1463.0), 86400);
  EXPECT_EQ(*TextToDateTimeValue("30/12/1899"), 0.0);
  EXPECT_EQ(*TextToDateTimeValue("01/01/1904 12:00"), 1462.5);
  EXPECT_EQ(DateTimeToText(1462.5), "01/01/1904 12:00:00");
  EXPECT_EQ(PalmSecondsToText(0), "01/01/1904");
  EXPECT_EQ(PalmSecondsToText(4294967295LL), "06/02/2040 06:28:15");
  // Today's date is a valid date at midnight.
  auto today = TextToDateTime(TodayText());
  ASSERT_TRUE(today);
  EXPECT_EQ(today->Seconds, 0);
}

TEST(PalmFloatFields, BigEndianIeeeAndBothSeparators) {
  // 1.5 is 0x3FC00000 in single precision whether a dot or a comma separates the decimals. 1e300
  // overflows a single and gives the infinity pattern 7F800000.
  EXPECT_EQ(Hex(*EncodeField(ftSingle, "1.5")), "3FC00000");
  EXPECT_EQ(Hex(*EncodeField(ftSingle, "1,5")), "3FC00000");
  EXPECT_EQ(Hex(*EncodeField(ftDouble, "-2")), "C000000000000000");
  EXPECT_EQ(Hex(*EncodeField(ftSingle, "1e300")), "7F800000");
  // Text that is no number, even empty text, fails rather than writing 0, unlike the integer
  // fields.
  EXPECT_FALSE(EncodeField(ftSingle, "abc"));
  EXPECT_FALSE(EncodeField(ftDouble, ""));

  struct ReadCase {
    std::uint16_t Type;
    const char* Text;
    std::uint16_t Decimals;
    const char* Expected;
  };
  // With 2 decimals 3.14159 reads as 3.14, while 3 decimals on 2.5 add no trailing zeros. With 0
  // decimals a single holding 1.1 still reads as 1.1.
  const ReadCase cases[] = {
      {ftSingle, "1.1", 0, "1.1"},      {ftDouble, "0.1", 0, "0.1"},
      {ftDouble, "3.14159", 2, "3.14"}, {ftSingle, "2.5", 3, "2.5"},
      {ftDouble, "1e-40", 0, "0"},  // 64-bit magnitudes below 1e-35 read as 0
      {ftSingle, "1e-40", 0, "1e-40"},  {ftDouble, "123456789", 0, "123456789"},
  };
  for (const auto& c : cases) {
    std::string bytes = *EncodeField(c.Type, c.Text);
    std::string_view view = bytes;
    PdbField field{"V", "", c.Type, c.Decimals};
    EXPECT_EQ(DecodeField(view, field), c.Expected) << c.Text;
    // Each read consumes exactly the bytes its type wrote.
    EXPECT_TRUE(view.empty());
  }
}

TEST(PalmBinaryAndStringFields, CountedAndTerminatedText) {
  // ftBinary writes a 2-byte big-endian length and then the bytes. ftString writes the text and
  // one NUL.
  EXPECT_EQ(Hex(*EncodeField(ftBinary, "abc")), "0003616263");
  EXPECT_EQ(Hex(*EncodeField(ftString, "ab")), "616200");
  // An embedded NUL ends the text, so the fields after it stay in place.
  EXPECT_EQ(Hex(*EncodeField(ftString, std::string("ab\0cd", 5))), "616200");
  // A binary field keeps its NUL, which is counted in the length 2.
  EXPECT_EQ(Hex(*EncodeField(ftBinary, std::string("a\0", 2))), "00026100");
  // 70000 bytes do not fit the 16-bit length, so encoding fails. An unknown type code encodes as
  // no bytes.
  EXPECT_FALSE(EncodeField(ftBinary, std::string(70000, 'x')));
  EXPECT_EQ(*EncodeField(99, "ignored"), "");

  const PdbField binary{"B", "", ftBinary, 0};
  const PdbField text{"S", "", ftString, 0};
  // A 2-byte length of 2 gives "hi", then "ok" runs up to its NUL. The trailing "no" has no NUL,
  // so reading it fails.
  std::string buf = Bytes({0, 2, 'h', 'i', 'o', 'k', 0, 'n', 'o'});
  std::string_view view = buf;
  EXPECT_EQ(DecodeField(view, binary), "hi");
  EXPECT_EQ(DecodeField(view, text), "ok");
  EXPECT_FALSE(DecodeField(view, text)) << "no terminating NUL";
  // A length of 9 with one byte behind it fails instead of reading past the buffer.
  std::string overlong = Bytes({0, 9, 'x'});
  std::string_view overView = overlong;
  EXPECT_FALSE(DecodeField(overView, binary));
}

TEST(PalmFieldTypes, WidthsAndNames) {
  // Widths follow the encodings: "abc" plus NUL is 4, and length plus "abc" is 5. Text cut at its
  // NUL is "ab" plus NUL, 3. An unknown code such as 14 has width 0 and no name.
  EXPECT_EQ(FieldWidth(ftString, "abc"), 4u);
  EXPECT_EQ(FieldWidth(ftBinary, "abc"), 5u);
  EXPECT_EQ(FieldWidth(ftString, std::string("ab\0cd", 5)), 3u);
  EXPECT_EQ(FieldWidth(ftDouble, ""), 8u);
  EXPECT_EQ(FieldWidth(ftDateTime, ""), 4u);
  EXPECT_EQ(FieldWidth(ftTime, ""), 2u);
  EXPECT_EQ(FieldWidth(14, "abc"), 0u);
  EXPECT_EQ(FieldTypeName(ftInt32), "ftInt32");
  EXPECT_EQ(FieldTypeName(14), "");
  // Name lookup ignores letter case, and a name that matches no type gives ftBinary.
  EXPECT_EQ(FieldTypeOfName("FTINT32"), ftInt32);
  EXPECT_EQ(FieldTypeOfName("ftstring"), ftString);
  EXPECT_EQ(FieldTypeOfName("Campo3"), ftBinary);
}

TEST(PalmDefinitionCodes, ReadTwoAndFourByteSeconds) {
  // 0x003C is 60 seconds, still 01/01/1904 as a date, and 0x0E10 is 3600 seconds, 01:00:00.
  // 0x00015181 is 86401 seconds, one day and one second after the start. The first two types take
  // two bytes and the last takes four.
  std::string buf = Bytes({0x00, 0x3C, 0x0E, 0x10, 0x00, 0x01, 0x51, 0x81});
  std::string_view view = buf;
  EXPECT_EQ(DecodeField(view, {"a", "", ftPdxDate, 0}), "01/01/1904");
  EXPECT_EQ(DecodeField(view, {"b", "", ftPdxTime, 0}), "01:00:00");
  EXPECT_EQ(DecodeField(view, {"c", "", ftPdxDateTime, 0}), "02/01/1904 00:00:01");
  EXPECT_TRUE(view.empty());
  // An unknown type decodes to empty text.
  EXPECT_EQ(DecodeField(view, {"d", "", 77, 0}), "");
}

}  // namespace
}  // namespace tvx
