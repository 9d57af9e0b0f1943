/*
 * Turns layer and block names from a DXF file into the table's Windows-1252 form, and any name
 * into one a DXF reader takes. NameInCodePage walks the raw bytes, decoding \U+XXXX codes and,
 * when Utf8 is set, UTF-8 sequences, and passes each code point to AppendCodePoint; bytes that are
 * neither are copied unchanged. SymbolNameMap::Of converts only names holding a backslash or, with
 * Utf8, a byte of 0x80 or above. It remembers each raw name's result in ByRaw_ and records every
 * name given out in Taken_, so clashes get numbered. ValidDxfName works on its own, swapping
 * characters one for one.
 */
#include "engine/dxf/dxf_names.h"

#include <optional>

#include "engine/model/cp1252.h"

namespace tvx::dxf {

namespace {

int HexValue(char C) {
  if (C >= '0' && C <= '9')
    return C - '0';
  if (C >= 'A' && C <= 'F')
    return C - 'A' + 10;
  if (C >= 'a' && C <= 'f')
    return C - 'a' + 10;
  return -1;
}

// The code point of a \U+XXXX code at At, or nothing.
std::optional<char32_t> UnicodeCode(std::string_view S, std::size_t At) {
  // A code takes seven bytes: backslash, U, plus and four hex digits. For example, digits 0, 0, E,
  // 9 build C = 0xE9.
  if (S.compare(At, 3, "\\U+") != 0 || At + 7 > S.size())
    return std::nullopt;
  char32_t C = 0;
  for (std::size_t K = 0; K < 4; ++K) {
    const int D = HexValue(S[At + 3 + K]);
    if (D < 0)
      return std::nullopt;
    C = (C << 4) | static_cast<char32_t>(D);
  }
  return C;
}

void AppendCodePoint(std::string& Out, char32_t C) {
  const std::optional<unsigned char> B = Windows1252Byte(C);
  // Code points below 0x20 become the replacement even when Windows1252Byte yields a byte, so
  // control characters never reach a name.
  Out.push_back(B && C >= 0x20 ? static_cast<char>(*B) : kNameReplacement);
}

bool IsAscii(std::string_view S) {
  for (char C : S)
    if (static_cast<unsigned char>(C) >= 0x80)
      return false;
  return true;
}

}  // namespace

std::string NameInCodePage(std::string_view Raw, bool Utf8) {
  std::string Out;
  Out.reserve(Raw.size());
  for (std::size_t I = 0; I < Raw.size();) {
    if (Raw[I] == '\\') {
      // A backslash that does not start a full code falls through and is copied as it stands.
      if (const std::optional<char32_t> C = UnicodeCode(Raw, I)) {
        AppendCodePoint(Out, *C);
        I += 7;
        continue;
      }
    }
    if (Utf8 && static_cast<unsigned char>(Raw[I]) >= 0x80) {
      std::size_t At = I;
      // DecodeUtf8 moves At past the sequence; when it fails, the lead byte is copied below and
      // the scan goes on at the next byte.
      if (const std::optional<char32_t> C = DecodeUtf8(Raw, At)) {
        AppendCodePoint(Out, *C);
        I = At;
        continue;
      }
    }
    Out.push_back(Raw[I++]);
  }
  return Out;
}

const std::string& SymbolNameMap::Of(std::string_view Raw, bool Utf8) {
  // LastName_ points at a value held in ByRaw_; unordered_map keeps element addresses across
  // rehashing, so the pointer survives later insertions.
  if (LastName_ != nullptr && Raw == LastRaw_)
    return *LastName_;
  auto Found = ByRaw_.find(std::string(Raw));
  if (Found == ByRaw_.end()) {
    const bool Plain = Raw.find('\\') == std::string_view::npos && (!Utf8 || IsAscii(Raw));
    std::string Name = Plain ? std::string(Raw) : NameInCodePage(Raw, Utf8);
    // If "A_B" is already taken, "A_B1", "A_B2" and so on are tried until one is free. Plain names
    // are numbered too when they clash with a converted one.
    if (Taken_.count(Name) != 0) {
      for (int N = 1;; ++N) {
        std::string Numbered = Name + std::to_string(N);
        if (Taken_.count(Numbered) == 0) {
          Name = std::move(Numbered);
          break;
        }
      }
    }
    Taken_.insert(Name);
    Found = ByRaw_.emplace(std::string(Raw), std::move(Name)).first;
  }
  LastRaw_.assign(Raw);
  LastName_ = &Found->second;
  return Found->second;
}

std::string ValidDxfName(std::string_view Name) {
  std::string Out(Name);
  for (char& C : Out) {
    const unsigned char U = static_cast<unsigned char>(C);
    switch (C) {
      case '<':
      case '>':
      case '/':
      case '\\':
      case '"':
      case ':':
      case ';':
      case '?':
      case '*':
      case '=':
      case '`':
        C = kNameReplacement;
        break;
      default:
        // Bytes of 0x80 and above are left as they are; only control bytes and DEL are replaced.
        if (U < 0x20 || U == 0x7F)
          C = kNameReplacement;
        break;
    }
  }
  return Out;
}

}  // namespace tvx::dxf
