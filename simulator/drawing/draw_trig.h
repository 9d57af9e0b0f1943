// Sine and cosine for the drawers, in double precision. Every value they
// feed is narrowed to a 32-bit float before it becomes a pixel, so the
// pixels are those of the 80-bit routines, which cost several times more
// (they reduce every argument beyond pi/4 the slow way).
#pragma once

#include <cmath>

namespace tvx::sim {

inline long double Sin(long double A) {
  return std::sin(static_cast<double>(A));
}

inline long double Cos(long double A) {
  return std::cos(static_cast<double>(A));
}

}  // namespace tvx::sim
