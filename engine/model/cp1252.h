// Windows-1252, the engine's single-byte code page, and its meeting with
// Unicode text. Standard C++ only, so the tools and the converter library
// compile it too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tvx {

// The byte that holds the code point, or nothing. The five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) hold no code point.
std::optional<unsigned char> Windows1252Byte(char32_t CodePoint);

// The code point a byte holds; nothing for the five undefined bytes.
std::optional<char32_t> Windows1252CodePoint(unsigned char Byte);

// Decodes the UTF-8 sequence at At and moves At past it. Nothing (At left
// alone) when the bytes there are no well-formed UTF-8: a bad lead or
// continuation byte, a sequence cut short, an overlong form, a surrogate or
// a value above U+10FFFF.
std::optional<char32_t> DecodeUtf8(std::string_view Text, std::size_t& At);

// UTF-8 (DXF of release 2007 and later) to Windows-1252; characters it
// cannot hold become "?". Bytes that are no valid UTF-8 are kept as they are.
std::string Utf8ToWindows1252(std::string_view Text);

}  // namespace tvx
