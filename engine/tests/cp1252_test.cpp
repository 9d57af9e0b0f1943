// The code page both ways: every defined byte goes to its code point and back.
#include <gtest/gtest.h>

#include "engine/model/cp1252.h"

namespace tvx {
namespace {

TEST(Cp1252, EveryDefinedByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const std::optional<char32_t> c = Windows1252CodePoint(byte);
    // These five bytes have no character in the code page; the ASSERT stops the test at the first
    // mismatch because the check below needs a value.
    const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    ASSERT_EQ(c.has_value(), !undefined) << b;
    if (c) {
      // Each defined byte maps back to itself, which also means no two bytes share a code point.
      EXPECT_EQ(Windows1252Byte(*c), byte) << b;
    }
  }
  EXPECT_EQ(Windows1252CodePoint(0x80), U'\u20AC');
  EXPECT_EQ(Windows1252CodePoint(0x9F), U'\u0178');
  EXPECT_EQ(Windows1252CodePoint(0xE9), U'\u00E9');
}

TEST(Cp1252, CodePointsWithoutAByte) {
  // Code points in 0x80..0x9F, whose byte slots the code page gives to other characters, and any
  // beyond its range have no byte.
  for (const char32_t c : {U'\u0080', U'\u0081', U'\u009F', U'\u0100', U'\u4E2D', U'\U0001F600'})
    EXPECT_FALSE(Windows1252Byte(c).has_value()) << static_cast<unsigned>(c);
}

TEST(Cp1252, DecodeUtf8StopsAtMalformedSequences) {
  struct Case {
    std::string_view Text;
    std::optional<char32_t> Code;
    std::size_t Next;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", U'\u00E9', 2},
      {"\xE2\x82\xAC", U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xC0\xAF", std::nullopt, 0},          // overlong
      {"\xED\xA0\x80", std::nullopt, 0},      // surrogate
      {"\xF4\x90\x80\x80", std::nullopt, 0},  // above U+10FFFF
      {"\xE2\x82", std::nullopt, 0},          // cut short
      {"\xC3(", std::nullopt, 0},             // no continuation byte
      {"\xFF", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    // DecodeUtf8 moves at past the sequence it reads and leaves at at its starting 0 when it
    // refuses one.
    std::size_t at = 0;
    EXPECT_EQ(DecodeUtf8(c.Text, at), c.Code) << c.Text;
    EXPECT_EQ(at, c.Next) << c.Text;
  }
}

}  // namespace
}  // namespace tvx
