/*
 * Provides the numeric helpers of the drawing engine: tolerant comparisons, angle conversion and
 * reduction, arc spans, distances, line slopes and intersections, and circles through three points
 * or from a polyline bulge. Arithmetic runs in long double (double in the collinearity tests), and
 * float results are narrowed through F32. Lines are written as slope and intercept by
 * LineCoefficients, with vertical lines marked by a slope of plus or minus kInfiniteSlope, and the
 * intersection routines branch on that mark. ArcFromBulge chains the others: chord and sagitta
 * give the arc's middle point, CircleFrom3Points gives the centre and radius, and AngleInArc
 * decides the order of the angles.
 */
#include "engine/model/geometry.h"

#include <cmath>

namespace tvx {

namespace {

// Above this many turns an angle is reduced with fmod instead of repeated
// steps, so absurd values end quickly; normal values keep the stepwise result.
constexpr long double kStepLimit = 1.0e6L;

inline float F32(long double V) {
  return static_cast<float>(V);
}

}  // namespace

// --- tolerant comparison and small routines --------------------------------

bool NearlyEqual(int32_t N, long double A, long double B) {
  // 1/0 is an unbounded tolerance.
  if (N == 0)
    return std::fabs(A - B) < HUGE_VALL;
  // The tolerance is 1/N and strict: with N = 100 a difference below 0.01 is near, and 0.01 itself
  // is not.
  return std::fabs(A - B) < 1.0L / static_cast<long double>(N);
}

bool WithinTolerance(float Value, float Tolerance) {
  // The bound is inclusive: -0.001 is within a tolerance of 0.001.
  return std::fabs(Value) <= Tolerance;
}

float SignOf(float X) {
  // Zero counts as positive, so SignOf(0) is 1.
  return X < 0 ? -1.0f : 1.0f;
}

float MaxOf(float A, float B) {
  return A >= B ? A : B;
}

float MultiplySingle(float A, float B) {
  return F32(static_cast<long double>(A) * static_cast<long double>(B));
}

int32_t SmallestAbove(int32_t A, int32_t B, int32_t C) {
  // Returns the smaller of those among B and C that are strictly above A, or 0 when neither is: A
  // = 5, B = 7, C = 6 gives 6, and B = 3, C = 9 gives 9.
  const bool BAbove = B > A;
  const bool CAbove = C > A;
  if (BAbove && CAbove)
    return B < C ? B : C;
  if (BAbove)
    return B;
  if (CAbove)
    return C;
  return 0;
}

void ExchangeExtended(long double& A, long double& B) {
  const long double T = A;
  A = B;
  B = T;
}

void SwapExtended(long double& A, long double& B) {
  ExchangeExtended(A, B);
}

void SwapSingle(float& A, float& B) {
  const float T = A;
  A = B;
  B = T;
}

void OrderPair(long double& A, long double& B) {
  if (A > B)
    ExchangeExtended(A, B);
}

// --- angles -----------------------------------------------------------------

float DegToRad(float Degrees) {
  return F32(static_cast<long double>(Degrees) * kPi / 180.0L);
}

float DegreesToRadians(float Degrees) {
  return DegToRad(Degrees);
}

float RadToDeg(float Radians) {
  return F32(static_cast<long double>(Radians) * 180.0L / kPi);
}

float RadToDeg360(float Radians) {
  long double D = static_cast<long double>(Radians) * 180.0L / kPi;
  if (!std::isfinite(D))
    return 0.0f;
  // Reduced fully into [0, 360): several turns still give their real angle.
  D = std::fmod(D, 360.0L);
  // fmod keeps the sign of its argument, so negatives are lifted a turn: -pi/2 gives -90 and then
  // 270.
  if (D < 0)
    D += 360.0L;
  // Values within 0.1 of a full turn snap to 0, so 359.95 reads as 0.
  if (D > 359.9L)
    return 0.0f;
  return F32(D);
}

long double NormalizeDegrees(long double Degrees) {
  if (!std::isfinite(Degrees))
    return 0;
  // fmod is used only above a million degrees; below that, whole turns are stepped off one at a
  // time.
  if (std::fabs(Degrees) > kStepLimit)
    Degrees = std::fmod(Degrees, 360.0L);
  while (Degrees < 0)
    Degrees += 360.0L;
  while (Degrees > 359.0L)
    Degrees -= 360.0L;
  return Degrees;
}

float NormalizeAngle(float X) {
  const long double V = X;
  // A value within 0.01 of a full turn counts as 0; otherwise at most one turn is added or
  // removed, so -1 becomes about 5.283.
  if (NearlyEqual(100, V, kTwoPi))
    return 0.0f;
  if (V < 0)
    return F32(V + kTwoPi);
  if (V > kTwoPi)
    return F32(V - kTwoPi);
  return X;
}

float ReduceAngle(float X) {
  long double V = X;
  if (!std::isfinite(V))
    return 0.0f;
  // Unlike NormalizeAngle this loops, so several turns reduce fully; fmod takes over beyond a
  // million radians.
  if (std::fabs(V) > kStepLimit)
    V = std::fmod(V, kTwoPi);
  while (V < 0)
    V += kTwoPi;
  while (V > kTwoPi)
    V -= kTwoPi;
  // A value within 0.01 below a full turn is taken down a turn so that it lands next to 0.
  if (NearlyEqual(100, V, kTwoPi))
    V -= kTwoPi;
  return F32(V);
}

bool SameAngle(float A, float B) {
  const long double NA = NormalizeAngle(A);
  const long double NB = NormalizeAngle(B);
  // The angles match when they are equal within 0.01 after normalising, or a whole turn apart
  // within that tolerance.
  return NearlyEqual(100, NA, NB) || NearlyEqual(100, NA - NB, kTwoPi);
}

float HalfTurnDifference(float A, float B) {
  long double VA = A;
  long double VB = B;
  // A value above 180 loses a half turn, so 190 and 10 both compare as 10 and differ by 0.
  if (VA > 180)
    VA -= 180;
  if (VB > 180)
    VB -= 180;
  return F32(std::fabs(VA - VB));
}

float TruncDecimals(int32_t N, float X) {
  const float F = PowerOf(10.0f, static_cast<float>(N));
  // Truncates toward zero: with N = 3, 1.23456 becomes 1.234 and -1.23456 becomes -1.234, up to
  // float rounding.
  const long double V = std::trunc(static_cast<long double>(X) * F);
  return F32(V / F);
}

float RoundTo5Decimals(float X) {
  return F32(std::nearbyint(static_cast<long double>(X) * 100000.0L) / 100000.0L);
}

float PowerOf(float Base, float Exponent) {
  // A base of 0 gives 0 for any exponent, 0 to the power 0 included.
  if (Base == 0)
    return 0.0f;
  // The result is exp(Exponent * log|Base|) with the sign of Base put back, so PowerOf(-2, 3) is
  // -8.
  const long double Magnitude = std::exp(static_cast<long double>(Exponent) *
                                         std::log(std::fabs(static_cast<long double>(Base))));
  return F32(SignOf(Base) * Magnitude);
}

AngleSpan ArcSpan(float Start, float End) {
  AngleSpan Span;
  // Both ends are truncated to 3 decimals and normalised; an End below Start is raised a turn so
  // the span runs counterclockwise from Start: 5.5 to 0.5 becomes 5.5 to about 6.783.
  Span.Start = NormalizeAngle(TruncDecimals(3, Start));
  Span.End = NormalizeAngle(TruncDecimals(3, End));
  if (Span.End < Span.Start)
    Span.End += kTwoPi;
  return Span;
}

bool AngleInSpan(bool Inclusive, float Angle, const AngleSpan& Span) {
  const long double S = Span.Start, E = Span.End;
  long double A = NormalizeAngle(TruncDecimals(3, Angle));
  // The angle is lifted a turn when it is below Start, matching the lifted End: against 5.5 to
  // 6.783, 0.2 becomes 6.483 and lies inside.
  if (A < S)
    A += kTwoPi;
  // The ends count only when Inclusive is set and the values match exactly after truncation.
  if (Inclusive && (A == S || A == E))
    return true;
  return (S < A && A < E) || (E < A && A < S);
}

bool AngleInArc(bool Inclusive, float Angle, float Start, float End) {
  return AngleInSpan(Inclusive, Angle, ArcSpan(Start, End));
}

// --- distances, lines, intersections ----------------------------------------

float Distance(float X1, float Y1, float X2, float Y2) {
  const long double Dx = static_cast<long double>(X1) - X2;
  const long double Dy = static_cast<long double>(Y1) - Y2;
  return F32(std::sqrt(Dx * Dx + Dy * Dy));
}

float PointDistance(float X1, float Y1, float X2, float Y2) {
  return Distance(X1, Y1, X2, Y2);
}

long double PointDistanceAt(GeometryPrecision Precision, long double X1, long double Y1,
                            long double X2, long double Y2) {
  // Single reproduces float arithmetic by rounding the inputs and the result to float.
  if (Precision == GeometryPrecision::Single)
    return PointDistance(F32(X1), F32(Y1), F32(X2), F32(Y2));
  const long double Dx = X1 - X2;
  const long double Dy = Y1 - Y2;
  return std::sqrt(Dx * Dx + Dy * Dy);
}

long double LineAngle(long double X1, long double Y1, long double X2, long double Y2) {
  const long double Dx = X2 - X1;
  const long double Dy = Y2 - Y1;
  // Coincident points give 0, and vertical directions are answered directly so that atan never
  // divides by zero.
  if (Dx == 0 && Dy == 0)
    return 0;
  if (Dx == 0)
    return Dy > 0 ? kPi / 2 : 3 * kPi / 2;
  // atan covers only (-pi/2, pi/2), so leftward directions add a half turn and the result lands in
  // [0, 2pi): (0,0) to (-1,-1) gives pi/4 + pi = 5pi/4.
  long double A = std::atan(Dy / Dx);
  if (Dx < 0)
    A += kPi;
  if (A < 0)
    A += kTwoPi;
  return A;
}

void LineCoefficients(float& Slope, float& Intercept, long double X1, long double Y1,
                      long double X2, long double Y2) {
  const long double Dx = X2 - X1;
  // A chord with |Dx| of at most 0.001 counts as vertical; otherwise the slope and intercept are
  // rounded to 5 decimals.
  if (!WithinTolerance(F32(Dx), 0.001f)) {
    Slope = RoundTo5Decimals(F32((Y2 - Y1) / Dx));
    Intercept = RoundTo5Decimals(F32(Y1 - X1 * static_cast<long double>(Slope)));
    // A slope steep enough to match the direction of kInfiniteSlope within 0.01 also falls through
    // to the vertical form.
    if (!SameDirection(false, 100, Slope, kInfiniteSlope))
      return;
  }
  // A vertical line is marked by kInfiniteSlope carrying the sign of the rise, with intercept 0.
  Slope = SignOf(F32(Y2 - Y1)) * kInfiniteSlope;
  Intercept = 0;
}

bool SameDirection(bool ExactOnly, int32_t N, float Slope1, float Slope2) {
  // Slopes are compared as angles in [0, 2pi); slopes 1e6 and -1e6 give about pi/2 and 3pi/2,
  // which match once the opposite-direction step adds pi.
  long double A1 = NormalizeAngle(F32(std::atan(static_cast<long double>(Slope1))));
  long double A2 = NormalizeAngle(F32(std::atan(static_cast<long double>(Slope2))));
  if (NearlyEqual(N, A1, A2))
    return true;
  if (ExactOnly)
    return false;
  // Opposite directions count as the same.
  if (A1 < A2)
    A1 += kPi;
  else
    A2 += kPi;
  return NearlyEqual(N, A1, A2);
}

void LineIntersection(long double& X, long double& Y, long double X1, long double Y1,
                      long double X2, long double Y2, long double X3, long double Y3,
                      long double X4, long double Y4) {
  float M1, B1, M2, B2;
  LineCoefficients(M1, B1, X1, Y1, X2, Y2);
  LineCoefficients(M2, B2, X3, Y3, X4, Y4);
  // A slope beyond 1e30 marks a vertical line; its X is taken from its first point, and the other
  // line's equation gives Y.
  if (std::fabs(M1) > 1e30f) {
    X = X1;
    Y = static_cast<long double>(M2) * X + B2;
  } else if (std::fabs(M2) > 1e30f) {
    X = X3;
    Y = static_cast<long double>(M1) * X + B1;
  } else if (M1 == M2) {
    // Parallel lines have no crossing; answer a defined point instead of
    // dividing by zero.
    X = X1;
    Y = Y1;
  } else {
    // With both lines written as y = m x + b, they meet at x = (b1 - b2) / (m2 - m1).
    X = (static_cast<long double>(B1) - B2) / (static_cast<long double>(M2) - M1);
    Y = static_cast<long double>(M2) * X + B2;
  }
}

int32_t SegmentIntersection(long double& X, long double& Y, long double X1, long double Y1,
                            long double X2, long double Y2, long double X3, long double Y3,
                            long double X4, long double Y4) {
  float M1, B1, M2, B2;
  LineCoefficients(M1, B1, X1, Y1, X2, Y2);
  LineCoefficients(M2, B2, X3, Y3, X4, Y4);
  const long double m1 = M1, b1 = B1, m2 = M2, b2 = B2;

  // When the lines are not parallel, their crossing is returned with code 0, whether or not it
  // lies on either segment.
  if (!SameDirection(false, 100, M2, M1)) {
    if (SameDirection(false, 100, M2, kInfiniteSlope)) {
      X = X3;
      Y = m1 * X + b1;
    } else if (SameDirection(false, 100, M1, kInfiniteSlope)) {
      X = X1;
      Y = m2 * X + b2;
    } else {
      X = (b1 - b2) / (m2 - m1);
      Y = m1 * X + b1;
    }
    return 0;
  }

  // Parallel: do they lie on one line?
  if (NearlyEqual(100, m1, kInfiniteSlope)) {
    const long double D = std::fabs(b1 - b2);
    if (!NearlyEqual(100, D, 0.01L))
      return -1;
  } else {
    // For sloped lines, the heights of both lines at X1 are compared.
    const long double YA = m1 * X1 + b1;
    const long double YB = m2 * X1 + b2;
    if (!NearlyEqual(100, YA, YB) && !NearlyEqual(100, std::fabs(YA - YB), 0.01L))
      return -1;
  }

  // Overlap is measured along X, or along Y when the second line is vertical.
  const bool AlongY = std::fabs(M2) == kInfiniteSlope;
  const long double C1 = AlongY ? Y1 : X1;
  const long double C2 = AlongY ? Y2 : X2;
  const long double C3 = AlongY ? Y3 : X3;
  const long double C4 = AlongY ? Y4 : X4;
  // Codes 1 and 2 mean that an end of the second segment meets P1 or P2, and that point is
  // returned.
  if (NearlyEqual(100, C3, C1) || NearlyEqual(100, C4, C1)) {
    X = X1;
    Y = Y1;
    return 1;
  }
  if (NearlyEqual(100, C3, C2) || NearlyEqual(100, C4, C2)) {
    X = X2;
    Y = Y2;
    return 2;
  }
  // Otherwise codes 3 to 6 return the midpoint of the end pair that is closest along the axis,
  // preferring P1P3, then P1P4, P2P3 and P2P4.
  const long double D13 = std::fabs(C1 - C3);
  const long double D14 = std::fabs(C1 - C4);
  const long double D23 = std::fabs(C2 - C3);
  const long double D24 = std::fabs(C2 - C4);
  if (D14 > D13 && D23 > D13 && D24 > D13) {
    X = (X1 + X3) / 2;
    Y = (Y1 + Y3) / 2;
    return 3;
  }
  if (D23 > D14 && D24 > D14) {
    X = (X1 + X4) / 2;
    Y = (Y1 + Y4) / 2;
    return 4;
  }
  if (D24 > D23) {
    X = (X2 + X3) / 2;
    Y = (Y2 + Y3) / 2;
    return 5;
  }
  X = (X2 + X4) / 2;
  Y = (Y2 + Y4) / 2;
  return 6;
}

int32_t IntersectRays(long double& X, long double& Y, long double X1, long double Y1,
                      long double Angle1, long double X2, long double Y2, long double Angle2) {
  // Each ray becomes a 1000-unit segment along its angle; code 0 ignores segment bounds, so a
  // crossing beyond that length is still found.
  return SegmentIntersection(X, Y, X1, Y1, X1 + 1000 * std::cos(Angle1),
                             Y1 + 1000 * std::sin(Angle1), X2, Y2, X2 + 1000 * std::cos(Angle2),
                             Y2 + 1000 * std::sin(Angle2));
}

bool PointsCollinear(int32_t N, double AX, double AY, double BX, double BY, double CX, double CY) {
  // Cross is twice the signed area of triangle ABC; the points count as collinear when its
  // magnitude is below 1/N, with N = 0 treated as 1.
  const double Cross = (BX - AX) * (CY - AY) - (CX - AX) * (BY - AY);
  return std::fabs(Cross) < 1.0 / static_cast<double>(N == 0 ? 1 : N);
}

bool SegmentsCollinear(long double AX, long double AY, long double BX, long double BY,
                       long double CX, long double CY, long double DX, long double DY) {
  const auto D = [](long double V) { return static_cast<double>(V); };
  // Both C and D must lie on line AB within 0.001.
  return PointsCollinear(1000, D(AX), D(AY), D(BX), D(BY), D(CX), D(CY)) &&
         PointsCollinear(1000, D(AX), D(AY), D(BX), D(BY), D(DX), D(DY));
}

void ArcFromBulge(long double X1, long double Y1, long double X2, long double Y2, long double Bulge,
                  long double& CenterX, long double& CenterY, long double& Radius,
                  long double& StartAngle, long double& EndAngle, GeometryPrecision Chord) {
  const long double MX = (X1 + X2) / 2;
  const long double MY = (Y1 + Y2) / 2;
  const long double L = PointDistanceAt(Chord, X1, Y1, X2, Y2);
  // In the DXF bulge convention the sagitta is half the chord times the bulge, so bulge 1, a half
  // circle, gives half the chord.
  const long double H = L * Bulge / 2;  // sagitta

  float Slope, Intercept;
  LineCoefficients(Slope, Intercept, X1, Y1, X2, Y2);
  long double QX, QY;  // middle point of the arc
  // Q sits H from the chord midpoint, square to the chord; in the vertical and horizontal cases
  // the side follows the chord's direction.
  if (std::fabs(Slope) > 1e30f) {
    QX = Y2 > Y1 ? MX + H : MX - H;
    QY = MY;
  } else if (Slope == 0) {
    QX = MX;
    QY = X2 >= X1 ? MY - H : MY + H;
  } else {
    const long double Phi = LineAngle(X1, Y1, X2, Y2) - kPi / 2;
    QX = MX + H * std::cos(Phi);
    QY = MY + H * std::sin(Phi);
  }

  // For example, (0,0) to (2,0) with bulge 1 gives L = 2, H = 1, Q = (1, -1), centre (1, 0) and
  // radius 1.
  Radius = CircleFrom3Points(X1, Y1, X2, Y2, QX, QY, CenterX, CenterY);
  // CircleFrom3Points returns 1e18 on failure, as for a straight segment of bulge 0, and that
  // becomes radius 0.
  if (Radius > 1e17L)
    Radius = 0;
  EndAngle = LineAngle(CenterX, CenterY, X2, Y2);
  StartAngle = LineAngle(CenterX, CenterY, X1, Y1);
  const long double Middle = LineAngle(CenterX, CenterY, QX, QY);
  // The angles are swapped unless the counterclockwise span from start to end passes Q; in the
  // example the start is pi and the end 0, and Q at 3pi/2 lies inside, so they stay.
  if (!AngleInArc(false, F32(Middle), F32(StartAngle), F32(EndAngle)))
    ExchangeExtended(StartAngle, EndAngle);
}

long double CircleFrom3Points(long double X1, long double Y1, long double X2, long double Y2,
                              long double X3, long double Y3, long double& CenterX,
                              long double& CenterY) {
  // On failure the centre is set to P1 and the radius returned is 1e18.
  const auto Fail = [&]() {
    CenterX = X1;
    CenterY = Y1;
    return 1e18L;
  };
  if (SegmentsCollinear(X1, Y1, X2, Y2, X1, Y1, X3, Y3))
    return Fail();
  // When Y1 and Y3 agree within 1e-6, P2 and P3 swap so that E, the divisor for y, is not near
  // zero.
  if (NearlyEqual(1000000, Y1, Y3)) {
    ExchangeExtended(X2, X3);
    ExchangeExtended(Y2, Y3);
  }
  // Perpendicular bisectors: A x + B y = K1 (P1P2) and C x + E y = K2 (P1P3),
  // solved for y through E = Y3 - Y1.
  const long double A = X2 - X1, B = Y2 - Y1, C = X3 - X1, E = Y3 - Y1;
  const long double K1 = (X2 * X2 - X1 * X1 + Y2 * Y2 - Y1 * Y1) / 2;
  const long double K2 = (X3 * X3 - X1 * X1 + Y3 * Y3 - Y1 * Y1) / 2;
  const long double Den = A * E - B * C;
  if (E == 0 || Den == 0)
    return Fail();
  // Cramer's rule gives x, and y then follows from the second equation: for (0,0), (2,0), (1,-1),
  // A = 2, B = 0, C = 1, E = -1, K1 = 2, K2 = 1 and Den = -2 give the centre (1, 0).
  const long double CX = (K1 * E - B * K2) / Den;
  const long double CY = (K2 - C * CX) / E;
  if (!std::isfinite(CX) || !std::isfinite(CY))
    return Fail();
  CenterX = CX;
  CenterY = CY;
  const long double R = std::sqrt((CX - X1) * (CX - X1) + (CY - Y1) * (CY - Y1));
  if (!std::isfinite(R))
    return Fail();
  return R;
}

}  // namespace tvx
