#include "engine/model/shape_extents.h"

#include <cmath>
#include <limits>

#include "engine/model/geometry.h"

namespace tvx {

EllipseExtentOffsets EllipseOffsets(const EllipseEntity& El) {
  const auto F = [](long double V) { return static_cast<float>(V); };
  EllipseExtentOffsets Out;
  const long double Offset = kTwoPi - El.Rotation;
  const long double K = (El.MajorRadius * El.MinorRadius) * (El.MajorRadius * El.MinorRadius);
  const auto Sample = [&](long double T, long double& Dx, long double& Dy) {
    DrawingModel::EllipsePointAt(Dx, Dy, T, Offset, K, El.MajorRadius, El.MinorRadius);
  };
  // The stored angles are mirrored; the samples follow the arc as drawn,
  // from its real start (seen from the major axis) over the same sweep.
  const ArcSweep Arc = DrawnEllipseSweep(El);
  Sample(Arc.Start + El.Rotation, Out.EndDx[0], Out.EndDy[0]);
  Sample(Arc.End + El.Rotation, Out.EndDx[1], Out.EndDy[1]);
  // One turn of samples covers every point the ellipse has; the bound
  // also ends the walk for huge or infinite angles.
  // Same angles and formula as EllipsePointAt, but sine and cosine are
  // turned on by the step rather than asked of libm four times a sample;
  // they are taken afresh every kReseed samples so rounding cannot build up.
  // Only the extreme offsets reach the box: adding the centre is monotonic,
  // so it is added to those alone. Radii of ordinary size are walked in
  // doubles (far inside the drawing's 32-bit precision), others in 80 bits.
  constexpr int kMaxSamples = 640;
  constexpr int kReseed = 64;
  const auto Walk = [&]<typename Real>(Real) {
    const Real Major = static_cast<Real>(El.MajorRadius);
    const Real Minor = static_cast<Real>(El.MinorRadius);
    const Real Kr = static_cast<Real>(K);
    const Real SinStep = static_cast<Real>(std::sin(0.01L));
    const Real CosStep = static_cast<Real>(std::cos(0.01L));
    Real SinT = 0, CosT = 0, SinU = 0, CosU = 0;
    Real LoX = std::numeric_limits<Real>::infinity(), LoY = LoX, HiX = -LoX, HiY = -LoX;
    // Angles of a few turns lose nothing that matters in the narrower type.
    const auto SeedAt = [](long double Angle, Real& Sin, Real& Cos) {
      if (std::fabs(Angle) < 16) {
        Sin = std::sin(static_cast<Real>(Angle));
        Cos = std::cos(static_cast<Real>(Angle));
      } else {
        Sin = static_cast<Real>(std::sin(Angle));
        Cos = static_cast<Real>(std::cos(Angle));
      }
    };
    long double S = Arc.Start + 0.01L;
    for (int N = 0, Seed = 0; S < Arc.End && N < kMaxSamples; ++N, S += 0.01L) {
      if (--Seed < 0) {
        Seed = kReseed - 1;
        const long double T = S + El.Rotation;
        SeedAt(T, SinT, CosT);
        SeedAt(T + Offset, SinU, CosU);
      } else {
        const Real St = SinT * CosStep + CosT * SinStep;
        CosT = CosT * CosStep - SinT * SinStep;
        SinT = St;
        const Real Su = SinU * CosStep + CosU * SinStep;
        CosU = CosU * CosStep - SinU * SinStep;
        SinU = Su;
      }
      const Real A = Major * SinU;
      const Real B = Minor * CosU;
      const Real Den = A * A + B * B;
      const Real R = Den > 0 ? std::sqrt(Kr / Den) : 0;
      const Real Dx = R * CosT, Dy = R * SinT;
      if (Dx < LoX)
        LoX = Dx;
      if (Dx > HiX)
        HiX = Dx;
      if (Dy < LoY)
        LoY = Dy;
      if (Dy > HiY)
        HiY = Dy;
    }
    Out.WalkX = LoX <= HiX;
    Out.WalkY = LoY <= HiY;
    Out.LoX = LoX;
    Out.HiX = HiX;
    Out.LoY = LoY;
    Out.HiY = HiY;
  };
  const auto Ordinary = [](long double V) {
    return V == 0 || (std::fabs(V) > 1e-30L && std::fabs(V) < 1e30L);
  };
  if (Ordinary(El.MajorRadius) && Ordinary(El.MinorRadius))
    Walk(0.0);
  else
    Walk(0.0L);
  for (int Quarter = 1; Quarter <= 4; ++Quarter) {
    const long double Axis = Quarter * kPi / 2;
    if (AngleInArc(true, F(Axis), F(Arc.Start), F(Arc.End))) {
      Sample(Axis + El.Rotation, Out.QuarterDx[Out.Quarters], Out.QuarterDy[Out.Quarters]);
      ++Out.Quarters;
    }
  }
  return Out;
}

ArcEndAngles ArcAngles(float Start, float End) {
  const auto F = [](long double V) { return static_cast<float>(V); };
  ArcEndAngles Out;
  Out.CosStart = std::cos(static_cast<long double>(Start));
  Out.SinStart = std::sin(static_cast<long double>(Start));
  Out.CosEnd = std::cos(static_cast<long double>(End));
  Out.SinEnd = std::sin(static_cast<long double>(End));
  const AngleSpan Span = ArcSpan(Start, End);
  Out.Top = AngleInSpan(true, F(kPi / 2), Span);
  Out.Bottom = AngleInSpan(true, F(3 * kPi / 2), Span);
  Out.Right = AngleInSpan(true, F(kTwoPi), Span);
  Out.Left = AngleInSpan(true, F(kPi), Span);
  return Out;
}

}  // namespace tvx
