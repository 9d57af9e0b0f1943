#pragma once
// Windows-1252 bytes (the files' and the engine's text) to and from Unicode text.
#include <QString>

#include <string>
#include <string_view>

namespace tvx {

// Bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their Latin-1 meaning,
// so no byte is lost on the way back.
QString FromWindows1252(std::string_view bytes);
// Characters Windows-1252 cannot hold become "?".
std::string ToWindows1252(const QString& text);

}  // namespace tvx
