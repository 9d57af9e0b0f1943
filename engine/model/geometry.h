// Plane geometry shared by the engine: angle conversions and normalisations,
// tolerant comparisons, distances, slopes and intersections, polyline arcs.
//
// Precision matters: routines typed `float` work in 32-bit floats (80-bit
// intermediate steps, result rounded to 32 bits); `long double` ones keep the
// model's 80-bit values throughout. Both are part of the results callers see.
#pragma once

#include <cstdint>

namespace tvx {

// Full-precision pi and 2pi.
inline constexpr long double kPi = 3.141592653589793238462643383279502884L;
inline constexpr long double kTwoPi = 2.0L * kPi;
// Slope that stands for a vertical line: the float nearest to 1e35.
inline constexpr float kInfiniteSlope = 1e35f;

// Precision of measured distances: the desktop narrows coordinates to 32-bit
// floats and rounds the result; the simulator keeps 80 bits throughout.
enum class GeometryPrecision { Single, Extended };

// --- tolerant comparison and small routines --------------------------------
bool NearlyEqual(int32_t N, long double A, long double B);
bool WithinTolerance(float Value, float Tolerance);
float SignOf(float X);
float MaxOf(float A, float B);
float MultiplySingle(float A, float B);
int32_t SmallestAbove(int32_t A, int32_t B, int32_t C);
void ExchangeExtended(long double& A, long double& B);
void SwapExtended(long double& A, long double& B);
void SwapSingle(float& A, float& B);
void OrderPair(long double& A, long double& B);

// --- angles -----------------------------------------------------------------
float DegToRad(float Degrees);
float DegreesToRadians(float Degrees);
float RadToDeg(float Radians);
float RadToDeg360(float Radians);
long double NormalizeDegrees(long double Degrees);
float NormalizeAngle(float X);
float ReduceAngle(float X);
bool SameAngle(float A, float B);
float HalfTurnDifference(float A, float B);
float TruncDecimals(int32_t N, float X);
float RoundTo5Decimals(float X);
float PowerOf(float Base, float Exponent);
bool AngleInArc(bool Inclusive, float Angle, float Start, float End);

// An arc's ends as AngleInArc compares them, made once where several angles
// are tested against the same arc.
struct AngleSpan {
  long double Start = 0;
  long double End = 0;
};
AngleSpan ArcSpan(float Start, float End);
bool AngleInSpan(bool Inclusive, float Angle, const AngleSpan& Span);

// --- distances, lines, intersections ----------------------------------------
float Distance(float X1, float Y1, float X2, float Y2);
float PointDistance(float X1, float Y1, float X2, float Y2);
// PointDistance at the given precision (Single: the float routine above).
long double PointDistanceAt(GeometryPrecision Precision, long double X1, long double Y1,
                            long double X2, long double Y2);
long double LineAngle(long double X1, long double Y1, long double X2, long double Y2);
// Slope and intercept come back rounded to 32 bits; a vertical line gives
// slope +-kInfiniteSlope and intercept 0.
void LineCoefficients(float& Slope, float& Intercept, long double X1, long double Y1,
                      long double X2, long double Y2);
bool SameDirection(bool ExactOnly, int32_t N, float Slope1, float Slope2);
void LineIntersection(long double& X, long double& Y, long double X1, long double Y1,
                      long double X2, long double Y2, long double X3, long double Y3,
                      long double X4, long double Y4);
// Case code: 0 the lines cross at (X, Y); -1 parallel and apart (X, Y kept);
// on one line: 1 or 2 an end of the first segment meets the second (that end),
// 3..6 overlapping (midpoint of the two ends that lie nearest each other:
// 3 first/third, 4 first/fourth, 5 second/third, 6 second/fourth point).
int32_t SegmentIntersection(long double& X, long double& Y, long double X1, long double Y1,
                            long double X2, long double Y2, long double X3, long double Y3,
                            long double X4, long double Y4);
int32_t IntersectRays(long double& X, long double& Y, long double X1, long double Y1,
                      long double Angle1, long double X2, long double Y2, long double Angle2);
bool PointsCollinear(int32_t N, double AX, double AY, double BX, double BY, double CX, double CY);
bool SegmentsCollinear(long double AX, long double AY, long double BX, long double BY,
                       long double CX, long double CY, long double DX, long double DY);
// Arc of a polyline segment from (X1, Y1) to (X2, Y2) with the given bulge;
// the chord is measured at the given precision.
void ArcFromBulge(long double X1, long double Y1, long double X2, long double Y2, long double Bulge,
                  long double& CenterX, long double& CenterY, long double& Radius,
                  long double& StartAngle, long double& EndAngle,
                  GeometryPrecision Chord = GeometryPrecision::Single);
// Radius of the circle through three points (1e18 and centre P1 when they
// are collinear).
long double CircleFrom3Points(long double X1, long double Y1, long double X2, long double Y2,
                              long double X3, long double Y3, long double& CenterX,
                              long double& CenterY);

}  // namespace tvx
