/*
 * Converts between Windows-1252 bytes and Unicode code points, and turns UTF-8 text into
 * Windows-1252. Bytes below 0x80 and from 0xA0 up map to the code point of equal value; the 32
 * bytes between go through kHigh1252, which is read directly when decoding and searched linearly
 * when encoding. Utf8ToWindows1252 walks the text with DecodeUtf8 and passes each code point
 * through Windows1252Byte.
 */
#include "engine/model/cp1252.h"

namespace tvx {

namespace {

// Bytes 0x80..0x9F, where Windows-1252 differs from Latin-1, and the code
// points they hold (0: undefined).
constexpr char32_t kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::optional<unsigned char> Windows1252Byte(char32_t CodePoint) {
  // These code points are the byte of equal value, for example U+00E9 and byte 0xE9.
  if (CodePoint < 0x80 || (CodePoint >= 0xA0 && CodePoint <= 0xFF))
    return static_cast<unsigned char>(CodePoint);
  // A match at slot i is byte 0x80 + i, so U+20AC, the first entry, becomes 0x80.
  for (int i = 0; i < 32; ++i)
    if (kHigh1252[i] != 0 && kHigh1252[i] == CodePoint)
      return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

std::optional<char32_t> Windows1252CodePoint(unsigned char Byte) {
  if (Byte < 0x80 || Byte >= 0xA0)
    return Byte;
  // A zero slot marks a byte that the code page leaves undefined.
  const char32_t high = kHigh1252[Byte - 0x80];
  if (high == 0)
    return std::nullopt;
  return high;
}

std::optional<char32_t> DecodeUtf8(std::string_view Text, std::size_t& At) {
  // At must be below Text.size(), because the lead byte is read without a check.
  const auto lead = static_cast<unsigned char>(Text[At]);
  if (lead < 0x80) {
    ++At;
    return lead;
  }
  std::size_t extra = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  // Leads of the form 110xxxxx, 1110xxxx and 11110xxx start sequences of 2, 3 and 4 bytes; a
  // continuation byte or a byte of 0xF8 and up as lead is rejected.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
    minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // The last continuation byte sits at At + extra, which must be a valid index: with At = 4, extra
  // = 1 and size 5 it is missing.
  if (At + extra >= Text.size())
    return std::nullopt;
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(Text[At + i]);
    if ((next & 0xC0) != 0x80)
      return std::nullopt;
    // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    c = (c << 6) | (next & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 that a two-byte
  // sequence needs.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return std::nullopt;
  At += extra + 1;
  return c;
}

std::string Utf8ToWindows1252(std::string_view Text) {
  std::string out;
  // Every input byte gives at most one output byte, so this reserve covers the result.
  out.reserve(Text.size());
  std::size_t i = 0;
  while (i < Text.size()) {
    // On failure DecodeUtf8 leaves i unchanged, so the byte is copied and decoding resumes at the
    // next byte; a lone Latin-1 0xE9 passes through unchanged.
    const std::optional<char32_t> c = DecodeUtf8(Text, i);
    if (!c) {
      // Not UTF-8 after all: keep the byte as it is.
      out.push_back(Text[i++]);
      continue;
    }
    const std::optional<unsigned char> b = Windows1252Byte(*c);
    out.push_back(b ? static_cast<char>(*b) : '?');
  }
  return out;
}

}  // namespace tvx
