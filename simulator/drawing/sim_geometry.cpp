/*
 * Computes angles in long double: degrees to radians, a segment's direction normalised to [0,
 * 2pi), and a tolerance test |B - A| < 1/N that answers false for N = 0.
 */
#include "simulator/drawing/sim_geometry.h"

#include <cmath>

#include "engine/model/geometry.h"

namespace tvx::sim {

long double DegToRad(long double Degrees) {
  return Degrees * kPi / 180.0L;
}

long double LineAngle(long double X1, long double Y1, long double X2, long double Y2) {
  const long double Dx = X2 - X1;
  const long double Dy = Y2 - Y1;
  if (Dx == 0 && Dy == 0)
    return 0;
  long double A = std::atan(Dy / Dx);
  if (std::isnan(A))
    A = Dy >= 0 ? kPi / 2 : -kPi / 2;
  // A negative Dx puts the direction in the left half-plane. For example, (0,0) to (-1,1) gives
  // atan(-1) = -pi/4, and adding pi gives 3pi/4.
  if (Dx < 0)
    A += kPi;
  if (A < 0)
    A += kTwoPi;
  return A;
}

bool NearlyEqual(int32_t N, long double A, long double B) {
  if (N == 0)
    return false;
  return std::fabs(B - A) < 1.0L / static_cast<long double>(N);
}

}  // namespace tvx::sim
