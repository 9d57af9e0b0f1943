/*
 * Turns unrounded pixel positions into canvas calls: SaturatedPixel clamps a value to the 32-bit
 * range, ClipSegment cuts a segment to the drawing area widened by kClipMargin, and
 * DrawClippedSegment combines both into one MoveTo and LineTo.
 */
#include "simulator/drawing/draw_surface.h"

#include <cmath>
#include <limits>

namespace tvx::sim {

int32_t SaturatedPixel(long double V) {
  if (std::isnan(V))
    return 0;
  // Clamping comes first, since converting an out-of-range value to int32_t is undefined.
  if (V <= std::numeric_limits<int32_t>::min())
    return std::numeric_limits<int32_t>::min();
  if (V >= std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  // Through double, which holds the whole number exactly: converting an
  // 80-bit value to an integer would switch the x87 rounding mode twice.
  return static_cast<int32_t>(static_cast<double>(std::rint(V)));
}

bool ClipSegment(long double Width, long double Height, long double& X1, long double& Y1,
                 long double& X2, long double& Y2) {
  // A segment with a non-finite end is dropped entirely.
  if (!std::isfinite(X1) || !std::isfinite(Y1) || !std::isfinite(X2) || !std::isfinite(Y2))
    return false;
  const long double Lo = -kClipMargin;
  const long double HiX = Width + kClipMargin;
  const long double HiY = Height + kClipMargin;
  if (X1 >= Lo && X1 <= HiX && Y1 >= Lo && Y1 <= HiY && X2 >= Lo && X2 <= HiX && Y2 >= Lo &&
      Y2 <= HiY)
    return true;
  // Liang-Barsky: the parameter range of the segment inside each border.
  const long double Dx = X2 - X1;
  const long double Dy = Y2 - Y1;
  long double T0 = 0, T1 = 1;
  // P < 0 enters across the border, P > 0 leaves, P 0 runs parallel; X1 -10 to X2 10 with Lo -2
  // gives T0 = 0.4.
  const auto Edge = [&](long double P, long double Q) {
    if (P == 0)
      return Q >= 0;
    const long double R = Q / P;
    if (P < 0) {
      if (R > T1)
        return false;
      if (R > T0)
        T0 = R;
    } else {
      if (R < T0)
        return false;
      if (R < T1)
        T1 = R;
    }
    return true;
  };
  if (!Edge(-Dx, X1 - Lo) || !Edge(Dx, HiX - X1) || !Edge(-Dy, Y1 - Lo) || !Edge(Dy, HiY - Y1))
    return false;
  // Both ends are computed from the original X1 and Y1 before either is overwritten.
  const long double Ax = X1 + T0 * Dx, Ay = Y1 + T0 * Dy;
  const long double Bx = X1 + T1 * Dx, By = Y1 + T1 * Dy;
  X1 = Ax;
  Y1 = Ay;
  X2 = Bx;
  Y2 = By;
  return true;
}

void DrawClippedSegment(DrawSurface& Surface, long double X1, long double Y1, long double X2,
                        long double Y2) {
  if (!ClipSegment(Surface.Width(), Surface.Height(), X1, Y1, X2, Y2))
    return;
  Surface.MoveTo(SaturatedPixel(X1), SaturatedPixel(Y1));
  Surface.LineTo(SaturatedPixel(X2), SaturatedPixel(Y2));
}

}  // namespace tvx::sim
