/*
 * Converts between Windows-1252 bytes and QString, one character per byte. Bytes below 0x80 and
 * from 0xA0 up keep their value as the code point, and bytes 0x80..0x9F go through kHigh.
 * MessageText reads engine message texts as Windows-1252 this way.
 */
#include "engine/ui/codec.h"

#include "engine/language.h"

namespace tvx::ui {
namespace {

// 0x80..0x9F, where Windows-1252 differs from Latin-1; 0 marks an undefined byte.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

QString FromWindows1252(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // A zero slot leaves `high` at 0, so an undefined byte becomes the code point with its own
    // value.
    const char16_t high = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : 0;
    out += QChar(high ? high : static_cast<char16_t>(b));
  }
  return out;
}

std::string ToWindows1252(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out += static_cast<char>(u);
      continue;
    }
    // A character with no Windows-1252 byte is written as '?'.
    char byte = '?';
    for (int i = 0; i < 32; ++i) {
      // Reverses both cases of FromWindows1252: a mapped character finds its slot, and a code
      // point in 0x80..0x9F whose slot is zero goes back to that same byte.
      if ((kHigh[i] != 0 && kHigh[i] == u) || (kHigh[i] == 0 && u == 0x80 + i)) {
        byte = static_cast<char>(0x80 + i);
        break;
      }
    }
    out += byte;
  }
  return out;
}

QString MessageText(int id) { return FromWindows1252(GetMessageText(id)); }

}  // namespace tvx::ui
