// Fixed maps between AutoCAD colour indexes and the handheld's 8-bit palette
// indexes kept in the table's Colour field ("Cor").
#pragma once

#include <cstdint>

namespace tvx {

inline constexpr std::uint16_t ColourByBlock = 65534;
inline constexpr std::uint16_t ColourByLayer = 65535;

// 0 (by block) -> 65534; 256 (by layer), negative and any value above 256
// -> 65535; 1 to 255 through the palette map.
std::uint16_t AciToPaletteIndex(std::int32_t colour);

// Negative -> 256 (by layer); 0 to 255 through the reverse map (255 for
// indexes the forward map never produces); above 255 -> 255.
std::int32_t PaletteIndexToAci(std::int32_t paletteIndex);

}  // namespace tvx
