#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tvx {

// The four parts of a program's version, most significant first.
using FileVersion = std::array<std::uint16_t, 4>;

// Version embedded in a program file by TVX_DEFINE_FILE_VERSION; nothing when
// the file cannot be read or carries no valid version block.
std::optional<FileVersion> ReadFileVersion(const QString& programPath);

// "02.00.04.03" for 2.0.4.3: two digits per part at least; empty when the file
// has no version.
QString FormatFileVersion(const FileVersion& v);
QString FileVersionText(const QString& programPath);

namespace detail {
// A version block: marker, the four parts little-endian, then their complement,
// so a stray copy of the marker alone never passes for a version.
struct VersionBlock {
  char marker[16];
  unsigned char parts[8];
  unsigned char check[8];
};
inline constexpr char kVersionMarker[16] = {'T', 'v', 'x', 'F', 'i', 'l', 'e', 'V',
                                            'e', 'r', 's', 'i', 'o', 'n', '1', '\0'};
constexpr VersionBlock MakeVersionBlock(std::uint16_t a, std::uint16_t b, std::uint16_t c,
                                        std::uint16_t d) {
  VersionBlock v{};
  for (int i = 0; i < 16; ++i)
    v.marker[i] = kVersionMarker[i];
  const std::uint16_t p[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    v.parts[2 * i] = static_cast<unsigned char>(p[i] & 0xFF);
    v.parts[2 * i + 1] = static_cast<unsigned char>(p[i] >> 8);
  }
  for (int i = 0; i < 8; ++i)
    v.check[i] = static_cast<unsigned char>(~v.parts[i]);
  return v;
}
}  // namespace detail

}  // namespace tvx

// Put once into a program's sources so its file carries its version.
#define TVX_DEFINE_FILE_VERSION(...)                         \
  extern "C" __attribute__((used, visibility("default")))    \
  const ::tvx::detail::VersionBlock tvx_file_version_block = \
      ::tvx::detail::MakeVersionBlock(__VA_ARGS__)
