/*
 * Decodes Windows-1252 bytes to a QString and encodes back, one unit at a time. Bytes with no
 * mapping keep their own value, and encoding writes such values back unchanged, so they survive a
 * round trip.
 */
#include "platform/text_codec.h"

#include "engine/model/cp1252.h"

namespace tvx {

QString FromWindows1252(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char ch : bytes) {
    // Cast first so bytes above 0x7F become 128 to 255 rather than negative values.
    const auto b = static_cast<unsigned char>(ch);
    out += QChar(static_cast<char16_t>(Windows1252CodePoint(b).value_or(b)));
  }
  return out;
}

std::string ToWindows1252(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (const std::optional<unsigned char> b = Windows1252Byte(u)) {
      out += static_cast<char>(*b);
    } else if (u >= 0x80 && u < 0xA0 && !Windows1252CodePoint(static_cast<unsigned char>(u))) {
      out += static_cast<char>(u);  // an undefined byte on its way back
    } else {
      out += '?';
    }
  }
  return out;
}

}  // namespace tvx
