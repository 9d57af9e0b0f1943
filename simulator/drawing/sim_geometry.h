// The simulator's own forms of three geometry routines: 80-bit angles, and
// answers instead of floating-point errors.
#pragma once

#include <cstdint>

namespace tvx::sim {

// Degrees to radians in 80 bits.
long double DegToRad(long double Degrees);

// Direction from (X1, Y1) to (X2, Y2) in [0, 2pi); 0 when both points are
// one. Where the arctangent fails (a not-a-number difference) the angle is
// pi/2 times the sign of dy before the usual corrections.
long double LineAngle(long double X1, long double Y1, long double X2, long double Y2);

// |B - A| < 1 / N. False where the test cannot be made (N = 0, not-a-number
// values): the answer comes back to the caller, no message is shown.
bool NearlyEqual(int32_t N, long double A, long double B);

}  // namespace tvx::sim
