// Screen colours of the simulator: AutoCAD colour indexes to the platform's
// colour values (red in the low byte, then green, then blue).
#pragma once

#include <cstdint>

namespace tvx::sim {

// r + 256 * g + 65536 * b; no masking.
int32_t RgbColour(int32_t R, int32_t G, int32_t B);

// Negative indexes come back unchanged; 7 is black on a white background and
// white elsewhere; 1 to 254 the fixed colours; 0, 255 and above white.
int32_t AciToScreenColor(int32_t Index, int32_t Background);

}  // namespace tvx::sim
