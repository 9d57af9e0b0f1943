#include "engine/model/scaled_shapes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/model/geometry.h"

namespace tvx {

namespace {

struct Vec2 {
  long double X = 0, Y = 0;
};

Vec2 Times(Vec2 V, long double K) {
  return {V.X * K, V.Y * K};
}
Vec2 Plus(Vec2 A, Vec2 B) {
  return {A.X + B.X, A.Y + B.Y};
}
long double Dot(Vec2 A, Vec2 B) {
  return A.X * B.X + A.Y * B.Y;
}
long double Cross(Vec2 A, Vec2 B) {
  return A.X * B.Y - A.Y * B.X;
}
long double Length(Vec2 V) {
  return std::hypot(V.X, V.Y);
}

bool IsFull(const EllipseEntity& E) {
  return E.EndAngle - E.StartAngle >= kTwoPi - 1e-9L;
}

// Parameter of the point at direction D from the major axis, and back.
long double ParameterOf(long double D, long double A, long double B) {
  return std::atan2(A * std::sin(D), B * std::cos(D));
}
long double DirectionOf(long double T, long double A, long double B) {
  return std::atan2(B * std::sin(T), A * std::cos(T));
}

// The model's form of an arc from parameter Ts to Te (counter-clockwise)
// of the ellipse with axes A, B turned by Theta: the directions mirrored.
void SetAngles(EllipseEntity& E, long double Ts, long double Te) {
  const long double Alpha = DirectionOf(Ts, E.MajorRadius, E.MinorRadius);
  const long double Beta = DirectionOf(Te, E.MajorRadius, E.MinorRadius);
  long double Start = kTwoPi - Beta - E.Rotation;
  long double End = kTwoPi - Alpha - E.Rotation;
  while (End < Start)
    End += kTwoPi;
  while (End - Start > kTwoPi)
    End -= kTwoPi;
  E.StartAngle = Start;
  E.EndAngle = End;
}

// A round shape as an ellipse of equal radii, in the shape's place and style.
template <typename Round>
EllipseEntity RoundEllipse(const Round& Shape) {
  EllipseEntity E;
  E.X = Shape.X;
  E.Y = Shape.Y;
  E.MajorRadius = E.MinorRadius = Shape.Radius;
  E.Rotation = 0;
  E.Colour = Shape.Colour;
  E.Layer = Shape.Layer;
  E.Block = Shape.Block;
  E.Style = Shape.Style;
  return E;
}

}  // namespace

EllipseEntity ScaledEllipse(const EllipseEntity& Ellipse, long double Sx, long double Sy) {
  EllipseEntity R = Ellipse;
  const long double Theta = Ellipse.Rotation;
  // Conjugate half-diameters of the scaled curve: P(t) = p cos t + q sin t.
  const Vec2 P{Sx * Ellipse.MajorRadius * std::cos(Theta),
                  Sy * Ellipse.MajorRadius * std::sin(Theta)};
  const Vec2 Q{-Sx * Ellipse.MinorRadius * std::sin(Theta),
                  Sy * Ellipse.MinorRadius * std::cos(Theta)};
  // Parameter of the new major axis.
  const long double T0 = std::atan2(2 * Dot(P, Q), Dot(P, P) - Dot(Q, Q)) / 2;
  Vec2 Major = Plus(Times(P, std::cos(T0)), Times(Q, std::sin(T0)));
  Vec2 Minor = Plus(Times(P, -std::sin(T0)), Times(Q, std::cos(T0)));
  long double Shift = T0;  // u = t - Shift runs along the new axes
  if (Length(Minor) > Length(Major)) {
    const Vec2 OldMajor = Major;
    Major = Minor;
    Minor = Times(OldMajor, -1);
    Shift += kPi / 2;
  }
  // A mirror runs the curve clockwise: count the parameter the other way.
  const bool Clockwise = Cross(Major, Minor) < 0;
  R.MajorRadius = Length(Major);
  R.MinorRadius = Length(Minor);
  R.Rotation = std::atan2(Major.Y, Major.X);
  if (IsFull(Ellipse)) {
    R.StartAngle = 0;
    R.EndAngle = kTwoPi;
    return R;
  }
  const long double Alpha = kTwoPi - Ellipse.EndAngle - Theta;
  const long double Beta = kTwoPi - Ellipse.StartAngle - Theta;
  const long double Ts = ParameterOf(Alpha, Ellipse.MajorRadius, Ellipse.MinorRadius) - Shift;
  const long double Te = ParameterOf(Beta, Ellipse.MajorRadius, Ellipse.MinorRadius) - Shift;
  if (Clockwise)
    SetAngles(R, -Te, -Ts);
  else
    SetAngles(R, Ts, Te);
  return R;
}

EllipseEntity EllipseOfCircle(const CircleEntity& Circle) {
  EllipseEntity E = RoundEllipse(Circle);
  E.StartAngle = 0;
  E.EndAngle = kTwoPi;
  return E;
}

EllipseEntity EllipseOfArc(const ArcEntity& Arc) {
  EllipseEntity E = RoundEllipse(Arc);
  // On a circle a direction is its own parameter.
  SetAngles(E, Arc.StartAngle, Arc.EndAngle);
  return E;
}

std::vector<PolylineVertex> FlattenedBulges(const std::vector<PolylineVertex>& Vertices, bool Closed) {
  std::vector<PolylineVertex> Out;
  const std::size_t N = Vertices.size();
  Out.reserve(N);
  for (std::size_t J = 0; J < N; ++J) {
    PolylineVertex A = Vertices[J];
    const bool Last = J + 1 == N;
    if (A.Bulge == 0 || (Last && !Closed)) {
      A.Bulge = 0;
      Out.push_back(A);
      continue;
    }
    const PolylineVertex& B = Vertices[Last ? 0 : J + 1];
    // Sweep 4 atan(bulge), counter-clockwise for a positive bulge; the
    // centre lies on the chord's perpendicular.
    const long double Sweep = 4 * std::atan(static_cast<long double>(A.Bulge));
    const long double Chord = std::hypot(B.X - A.X, B.Y - A.Y);
    if (Chord == 0) {
      A.Bulge = 0;
      Out.push_back(A);
      continue;
    }
    const long double Radius = Chord / (2 * std::sin(std::fabs(Sweep) / 2));
    const long double Mx = (A.X + B.X) / 2, My = (A.Y + B.Y) / 2;
    const long double Ux = (B.X - A.X) / Chord, Uy = (B.Y - A.Y) / Chord;
    // From the chord's middle to the centre: left of the chord for a
    // counter-clockwise arc smaller than a half turn.
    const long double Apothem = std::fabs(Radius * std::cos(Sweep / 2));
    const long double Side = (Sweep > 0) == (std::fabs(Sweep) < kPi) ? 1 : -1;
    const long double Cx = Mx - Uy * Apothem * Side, Cy = My + Ux * Apothem * Side;
    const long double From = std::atan2(A.Y - Cy, A.X - Cx);
    const long double MaxStep = 2 * std::acos(1 - 0.001L);
    const int Steps = std::max(1, static_cast<int>(std::ceil(std::fabs(Sweep) / MaxStep)));
    A.Bulge = 0;
    Out.push_back(A);
    for (int K = 1; K < Steps; ++K) {
      const long double Angle = From + Sweep * K / Steps;
      PolylineVertex V;
      V.X = Cx + Radius * std::cos(Angle);
      V.Y = Cy + Radius * std::sin(Angle);
      V.Bulge = 0;
      Out.push_back(V);
    }
  }
  return Out;
}

}  // namespace tvx
