/*
 * Pins down the numeric behaviour of the geometry routines by exact or tolerance checks:
 * comparisons against 1/N, angle conversion and reduction in 32-bit floats, arc membership,
 * distances, slopes, segment and line crossings, circles through three points and arcs from
 * polyline bulges. Most cases sit in parameterised tables of input and expected output, so adding
 * a case means adding one row. Many checks use EXPECT_EQ on floats, so a routine must reproduce
 * the exact rounding, not just a close value. The last test draws 4000 random chords and bulges
 * and checks ArcFromBulge against the radius the bulge implies and against the angles of both end
 * points.
 */
#include "engine/model/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace tvx {
namespace {

// Non-finite inputs check that the routines end and give defined results on them.
constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();
// Float pi, so exact comparisons with float results round the same way.
constexpr float kPiF = static_cast<float>(kPi);

TEST(Geometry, NearlyEqualIsStrictlyBelowOneOverN) {
  // Strictly below 1/N: with N 100 a gap of 0.0099 is near and 0.0101 is not.
  EXPECT_TRUE(NearlyEqual(100, 1.0L, 1.0099L));
  EXPECT_FALSE(NearlyEqual(100, 1.0L, 1.0101L));
  EXPECT_FALSE(NearlyEqual(4, 0.0L, 0.25L));  // exactly 1/N is not near
  EXPECT_TRUE(NearlyEqual(4, 0.0L, 0.2499L));
  // Two infinities do not count as near.
  EXPECT_FALSE(NearlyEqual(100, kInf, kInf));
}

TEST(Geometry, SmallRoutines) {
  EXPECT_TRUE(WithinTolerance(-0.001f, 0.001f));
  EXPECT_FALSE(WithinTolerance(0.0011f, 0.001f));
  EXPECT_EQ(SignOf(0.0f), 1.0f);
  EXPECT_EQ(SignOf(-0.5f), -1.0f);
  EXPECT_EQ(MaxOf(2.0f, 3.0f), 3.0f);
  EXPECT_EQ(MultiplySingle(1.5f, 4.0f), 6.0f);
  // SmallestAbove gives the smaller of the two values above the first argument: 7 and 6 give 6, 3
  // and 7 give 7, and 8 and 2 give 8.
  EXPECT_EQ(SmallestAbove(5, 7, 6), 6);
  EXPECT_EQ(SmallestAbove(5, 3, 7), 7);
  EXPECT_EQ(SmallestAbove(5, 8, 2), 8);
  // Neither 3 nor 5 is above 5, so the result is 0.
  EXPECT_EQ(SmallestAbove(5, 3, 5), 0);
  long double A = 2, B = 1;
  OrderPair(A, B);
  EXPECT_EQ(A, 1);
  EXPECT_EQ(B, 2);
  // Calling it again on an ordered pair leaves it unchanged.
  OrderPair(A, B);
  EXPECT_EQ(A, 1);
  // SwapExtended and ExchangeExtended both exchange the two values, so A goes from 1 to 2 and
  // back.
  SwapExtended(A, B);
  EXPECT_EQ(A, 2);
  ExchangeExtended(A, B);
  EXPECT_EQ(A, 1);
  float F = 1, G = 2;
  SwapSingle(F, G);
  EXPECT_EQ(F, 2);
  // 270 and 10 are 260 degrees apart and give 80; 10 and 30 give their plain gap of 20.
  EXPECT_EQ(HalfTurnDifference(270.0f, 10.0f), 80.0f);
  EXPECT_EQ(HalfTurnDifference(10.0f, 30.0f), 20.0f);
}

TEST(Geometry, DegreeConversionsWorkIn32Bits) {
  // Exact equality: the conversion must be done in float arithmetic.
  EXPECT_EQ(DegToRad(180.0f), kPiF);
  EXPECT_EQ(DegreesToRadians(90.0f), static_cast<float>(kPi / 2));
  EXPECT_EQ(RadToDeg(kPiF), 180.0f);
}

struct AngleCase {
  float In;
  float Expected;
  float Tolerance;
};

class RadToDeg360Cases : public ::testing::TestWithParam<AngleCase> {};

// A tolerance of 0 in the table below demands the exact result.
TEST_P(RadToDeg360Cases, ReducesIntoOneTurn) {
  const AngleCase& C = GetParam();
  EXPECT_NEAR(RadToDeg360(C.In), C.Expected, C.Tolerance) << C.In;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RadToDeg360Cases,
    ::testing::Values(AngleCase{kPiF, 180.0f, 1e-4f}, AngleCase{-kPiF / 2, 270.0f, 1e-4f},
                      AngleCase{6.2824f, 0.0f, 0.0f},  // above 359.9 counts as 0
                      AngleCase{0.0f, 0.0f, 0.0f},
                      // several turns keep their real angle
                      AngleCase{20.0f, 65.9155f, 1e-3f},
                      AngleCase{static_cast<float>(4 * kPi + 0.5), 28.6479f, 1e-3f},
                      AngleCase{static_cast<float>(-4 * kPi - kPi / 2), 270.0f, 1e-3f},
                      // not numbers at all
                      AngleCase{kInfF, 0.0f, 0.0f}, AngleCase{-kInfF, 0.0f, 0.0f},
                      AngleCase{kNaNF, 0.0f, 0.0f}));

TEST(Geometry, RadToDeg360OfHugeAnglesStaysInOneTurn) {
  // Even where float precision no longer resolves single turns, the result stays in [0, 360).
  for (const float V : {1e30f, -1e30f, 3.4e38f}) {
    const float D = RadToDeg360(V);
    EXPECT_GE(D, 0.0f) << V;
    EXPECT_LT(D, 360.0f) << V;
  }
}

TEST(Geometry, NormalizeDegrees) {
  // The range is (-1, 359]: 359.5 maps to -0.5, while 359 stays 359.
  EXPECT_EQ(NormalizeDegrees(-30.0L), 330.0L);
  EXPECT_EQ(NormalizeDegrees(359.5L), -0.5L);
  EXPECT_EQ(NormalizeDegrees(720.0L), 0.0L);
  EXPECT_EQ(NormalizeDegrees(359.0L), 359.0L);
  // ends for any input
  const long double Huge = NormalizeDegrees(1e30L);
  EXPECT_GT(Huge, -1.0L);
  EXPECT_LE(Huge, 359.0L);
  // Both infinities give 0.
  EXPECT_EQ(NormalizeDegrees(kInf), 0.0L);
  EXPECT_EQ(NormalizeDegrees(-kInf), 0.0L);
}

TEST(Geometry, NormalizeAngleTakesOneStep) {
  // Only one turn is added or taken away: 13 becomes 13 − 2π = 6.7168, still above a turn, and
  // infinity stays infinite.
  EXPECT_EQ(NormalizeAngle(6.28f), 0.0f);
  EXPECT_NEAR(NormalizeAngle(-0.001f), 6.2822f, 1e-4f);
  EXPECT_NEAR(NormalizeAngle(13.0f), 6.7168f, 1e-4f);
  EXPECT_EQ(NormalizeAngle(1.0f), 1.0f);
  EXPECT_TRUE(std::isinf(NormalizeAngle(kInfF)));
}

TEST(Geometry, ReduceAngleLoopsAndEnds) {
  // 6.28 − 2π = −0.0032, so the result can sit just below zero.
  EXPECT_NEAR(ReduceAngle(6.28f), -0.0032f, 1e-4f);
  // Loops until inside: 13 − 4π = 0.4336, and −1 + 2π = 5.2832.
  EXPECT_NEAR(ReduceAngle(13.0f), 0.4336f, 1e-4f);
  EXPECT_NEAR(ReduceAngle(-1.0f), 5.2832f, 1e-4f);
  // Huge and non-finite inputs end with a finite value no bigger than 6.3 in size.
  for (const float V : {1e30f, -1e30f, kInfF, -kInfF, kNaNF}) {
    const float R = ReduceAngle(V);
    EXPECT_TRUE(std::isfinite(R)) << V;
    EXPECT_LE(std::fabs(R), 6.3f) << V;
  }
}

TEST(Geometry, SameAngleAcrossTheTurn) {
  // 0.001 − 6.28 = −6.279, close enough to minus a turn to count as the same angle.
  EXPECT_TRUE(SameAngle(0.001f, 6.28f));
  // 1.0 and 1.005 are near enough; 1.0 and 1.02 are not.
  EXPECT_TRUE(SameAngle(1.0f, 1.005f));
  EXPECT_FALSE(SameAngle(1.0f, 1.02f));
  // only a - b near a full turn counts, not b - a
  EXPECT_TRUE(SameAngle(-0.001f, 6.279f));
  EXPECT_FALSE(SameAngle(6.279f, -0.001f));
}

TEST(Geometry, TruncRoundAndPower) {
  // Truncation toward zero: three decimals of ±1.23456 give ±1.234 for both signs.
  EXPECT_NEAR(TruncDecimals(3, 1.23456f), 1.234f, 1e-6f);
  EXPECT_NEAR(TruncDecimals(3, -1.23456f), -1.234f, 1e-6f);
  EXPECT_EQ(PowerOf(10.0f, 3.0f), 1000.0f);
  EXPECT_EQ(PowerOf(-2.0f, 2.0f), -4.0f);  // keeps the sign of the base
  EXPECT_EQ(PowerOf(0.0f, 5.0f), 0.0f);
  EXPECT_NEAR(RoundTo5Decimals(1.234567f), 1.23457f, 1e-6f);
  // Rounding a tiny negative value to five decimals gives zero.
  EXPECT_NEAR(RoundTo5Decimals(-0.000004f), 0.0f, 1e-9f);
}

struct ArcCase {
  bool Inclusive;
  float Angle, Start, End;
  bool Expected;
};

class AngleInArcCases : public ::testing::TestWithParam<ArcCase> {};

TEST_P(AngleInArcCases, CounterClockwiseFromStartToEnd) {
  const ArcCase& C = GetParam();
  // The Inclusive flag decides whether the end angles belong to the arc; when the start is above
  // the end, the arc runs through 0.
  EXPECT_EQ(AngleInArc(C.Inclusive, C.Angle, C.Start, C.End), C.Expected)
      << C.Angle << " in " << C.Start << ".." << C.End;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AngleInArcCases,
    ::testing::Values(ArcCase{true, 0, 0, kPiF / 2, true}, ArcCase{false, 0, 0, kPiF / 2, false},
                      ArcCase{false, kPiF, 3 * kPiF / 2, kPiF / 2, false},
                      ArcCase{false, 0.1f, 3 * kPiF / 2, kPiF / 2, true},  // wraps through 0
                      ArcCase{false, 1.0f, 0.5f, 1.5f, true},
                      ArcCase{false, 2.0f, 0.5f, 1.5f, false},
                      ArcCase{true, kPiF / 2, 0, kPiF / 2, true}));

TEST(Geometry, DistanceIsMeasuredIn32Bits) {
  // A 3-4-5 triangle, so the distance is exactly 5.
  EXPECT_EQ(Distance(0, 0, 3, 4), 5.0f);
  EXPECT_EQ(PointDistance(1, 1, 1, 1), 0.0f);
  // 1.000001 narrows to a float first: still a tiny but non-zero distance
  EXPECT_GT(PointDistance(1.0f, 1.0f, 1.000001f, 1.0f), 0.0f);
}

TEST(Geometry, LineAngle) {
  // Angles lie in [0, 2π): straight down is 3π/2, not −π/2, and a zero-length line gives 0.
  EXPECT_EQ(LineAngle(0, 0, 0, -5), 3 * kPi / 2);
  EXPECT_EQ(LineAngle(0, 0, 0, 5), kPi / 2);
  EXPECT_EQ(LineAngle(0, 0, -1, 0), kPi);
  EXPECT_EQ(LineAngle(2, 3, 2, 3), 0);
  EXPECT_NEAR(static_cast<double>(LineAngle(0, 0, 1, -1)), static_cast<double>(7 * kPi / 4), 1e-15);
  EXPECT_NEAR(static_cast<double>(LineAngle(0, 0, -1, -1)), static_cast<double>(5 * kPi / 4),
              1e-15);
}

TEST(Geometry, LineCoefficients) {
  float M, B;
  // A change in x of 0.0005 over a rise of 10 counts as vertical; going up gives +kInfiniteSlope
  // with B 0, and going down gives the negative slope.
  LineCoefficients(M, B, 1, 0, 1.0005L, 10);
  EXPECT_EQ(M, kInfiniteSlope);
  EXPECT_EQ(B, 0);
  LineCoefficients(M, B, 1, 10, 1, 0);
  EXPECT_EQ(M, -kInfiniteSlope);
  // Through (0,1) and (2,5): slope 4/2 = 2, intercept 1.
  LineCoefficients(M, B, 0, 1, 2, 5);
  EXPECT_EQ(M, 2);
  EXPECT_EQ(B, 1);
  // within 0.01 rad of vertical is vertical too
  LineCoefficients(M, B, 0, 0, 0.002L, 1000);
  EXPECT_EQ(M, kInfiniteSlope);
}

TEST(Geometry, SameDirection) {
  // With the flag false, the two infinite slopes of opposite sign count as the same direction;
  // with it true, they do not.
  EXPECT_TRUE(SameDirection(false, 100, 1, 1));
  EXPECT_FALSE(SameDirection(false, 100, 1, 2));
  EXPECT_FALSE(SameDirection(true, 100, kInfiniteSlope, -kInfiniteSlope));
  EXPECT_TRUE(SameDirection(false, 100, kInfiniteSlope, -kInfiniteSlope));
}

struct SegmentCase {
  long double X1, Y1, X2, Y2, X3, Y3, X4, Y4;
  int32_t Code;
  long double X, Y;
};

class SegmentIntersectionCases : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentIntersectionCases, CodeAndPoint) {
  const SegmentCase& C = GetParam();
  // Set to −77 first, so the cases that expect −77 prove that nothing was written when the lines
  // do not cross.
  long double X = -77, Y = -77;
  EXPECT_EQ(SegmentIntersection(X, Y, C.X1, C.Y1, C.X2, C.Y2, C.X3, C.Y3, C.X4, C.Y4), C.Code);
  EXPECT_NEAR(static_cast<double>(X), static_cast<double>(C.X), 1e-5);
  EXPECT_NEAR(static_cast<double>(Y), static_cast<double>(C.Y), 1e-5);
}

// Codes as the table gives them: 0 is a crossing inside both segments, −1 is no crossing, 1 is a
// shared start, and 2 is the first segment's end on the second's start. For overlaps, 3 to 6 give
// the midpoint of the two inner end points, e.g. (0,0) and (2,0) give x 1.
INSTANTIATE_TEST_SUITE_P(
    Table, SegmentIntersectionCases,
    ::testing::Values(SegmentCase{0, 0, 10, 0, 5, -5, 5, 5, 0, 5, 0},       // crossing a vertical
                      SegmentCase{5, -5, 5, 5, 0, 0, 10, 0, 0, 5, 0},       // vertical first
                      SegmentCase{0, 0, 10, 10, 0, 10, 10, 0, 0, 5, 5},     // diagonals
                      SegmentCase{0, 0, 10, 0, 10, 0, 20, 0, 2, 10, 0},     // touching end to start
                      SegmentCase{0, 0, 10, 0, 0, 1, 10, 1, -1, -77, -77},  // parallel apart
                      SegmentCase{0, 0, 10, 0, 0, 0, 20, 0, 1, 0, 0},       // sharing the start
                      SegmentCase{0, 0, 10, 0, 2, 0, 20, 0, 3, 1,
                                  0},  // overlapping: mid of 1 and 3
                      SegmentCase{0, 0, 10, 0, 20, 0, 2, 0, 4, 1, 0},  // mid of 1 and 4
                      SegmentCase{0, 0, 10, 0, -5, 0, 8, 0, 6, 9, 0},  // mid of 2 and 4
                      SegmentCase{0, 0, 10, 0, 8, 0, -5, 0, 5, 9, 0},  // mid of 2 and 3
                      SegmentCase{0, 0, 0, 10, 1, 0, 1, 10, -1, -77, -77}
                      // vertical lines never coincide
                      ));

TEST(Geometry, IntersectRaysAndLineIntersection) {
  long double X, Y;
  // A ray from the origin at angle 0 and a ray from (5,−5) at π/2 meet at (5,0), with code 0.
  EXPECT_EQ(IntersectRays(X, Y, 0, 0, 0, 5, -5, kPi / 2), 0);
  EXPECT_NEAR(static_cast<double>(X), 5, 1e-4);
  EXPECT_NEAR(static_cast<double>(Y), 0, 1e-4);
  LineIntersection(X, Y, 0, 0, 10, 10, 0, 10, 10, 0);
  EXPECT_NEAR(static_cast<double>(X), 5, 1e-5);
  EXPECT_NEAR(static_cast<double>(Y), 5, 1e-5);
  // A vertical first line fixes x at 3; the second line, y = 2 + 0.2x, then gives y 2.6.
  LineIntersection(X, Y, 3, 0, 3, 10, 0, 2, 10, 4);  // first line vertical
  EXPECT_EQ(X, 3);
  EXPECT_NEAR(static_cast<double>(Y), 2.6, 1e-5);
  // parallel lines have no crossing: a finite answer, no division by zero
  LineIntersection(X, Y, 0, 0, 10, 0, 0, 1, 10, 1);
  EXPECT_TRUE(std::isfinite(X) && std::isfinite(Y));
}

TEST(Geometry, Collinearity) {
  // Within a tolerance of 1/1000: a point 0.01 off the line through the others is not collinear.
  EXPECT_TRUE(PointsCollinear(1000, 0, 0, 1, 1, 2, 2));
  EXPECT_FALSE(PointsCollinear(1000, 0, 0, 1, 1, 2, 2.01));
  EXPECT_TRUE(SegmentsCollinear(0, 0, 1, 0, 2, 0, 3, 0.0001L));
  EXPECT_FALSE(SegmentsCollinear(0, 0, 1, 0, 2, 0, 3, 1));
}

TEST(Geometry, CircleFrom3Points) {
  long double CX, CY;
  // Returns the radius and sets the centre: (0,0), (2,0) and (1,1) lie on the unit circle about
  // (1,0).
  EXPECT_NEAR(static_cast<double>(CircleFrom3Points(0, 0, 2, 0, 1, 1, CX, CY)), 1, 1e-12);
  EXPECT_NEAR(static_cast<double>(CX), 1, 1e-12);
  EXPECT_NEAR(static_cast<double>(CY), 0, 1e-12);
  // first and third point level: the second and third change roles
  EXPECT_NEAR(static_cast<double>(CircleFrom3Points(0, 0, 1, 1, 2, 0, CX, CY)), 1, 1e-12);
  EXPECT_NEAR(static_cast<double>(CX), 1, 1e-12);
  EXPECT_NEAR(static_cast<double>(CY), 0, 1e-12);
  // collinear: centre at the first point, radius 1e18
  EXPECT_EQ(CircleFrom3Points(4, 5, 6, 5, 8, 5, CX, CY), 1e18L);
  EXPECT_EQ(CX, 4);
  EXPECT_EQ(CY, 5);
}

struct BulgeCase {
  long double X1, Y1, X2, Y2, Bulge;
  // Start and End are the angles, in radians, of the arc's ends seen from the centre.
  long double CX, CY, R, Start, End;
};

class ArcFromBulgeCases : public ::testing::TestWithParam<BulgeCase> {};

TEST_P(ArcFromBulgeCases, PositiveBulgeRunsCounterClockwise) {
  const BulgeCase& C = GetParam();
  long double CX, CY, R, S, E;
  ArcFromBulge(C.X1, C.Y1, C.X2, C.Y2, C.Bulge, CX, CY, R, S, E);
  EXPECT_NEAR(static_cast<double>(CX), static_cast<double>(C.CX), 1e-5);
  EXPECT_NEAR(static_cast<double>(CY), static_cast<double>(C.CY), 1e-5);
  EXPECT_NEAR(static_cast<double>(R), static_cast<double>(C.R), 1e-5);
  EXPECT_NEAR(static_cast<double>(S), static_cast<double>(C.Start), 1e-5);
  EXPECT_NEAR(static_cast<double>(E), static_cast<double>(C.End), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Table, ArcFromBulgeCases,
                         ::testing::Values(
                             // half circle below the chord, from pi round to 0
                             BulgeCase{0, 0, 10, 0, 1, 5, 0, 5, kPi, 0},
                             // the other way: start and end exchanged
                             BulgeCase{0, 0, 10, 0, -1, 5, 0, 5, 0, kPi},
                             // quarter circle (tan(pi/8)) from (1,0) to (0,1) about the origin
                             BulgeCase{1, 0, 0, 1, 0.41421356237L, 0, 0, 1, 0, kPi / 2},
                             // vertical chord going up, half circle to the right
                             BulgeCase{0, 0, 0, 10, 1, 0, 5, 5, 3 * kPi / 2, kPi / 2}));

// Any chord direction, near-vertical and level chords included: a positive
// bulge runs counter-clockwise from the first point to the second, a negative
// one the other way, with the radius the bulge implies.
TEST(Geometry, ArcFromBulgeInEveryDirection) {
  std::mt19937 Random(5);
  std::uniform_real_distribution<double> Coord(-100, 100), BulgeOf(-3, 3);
  // Angular gap folded into [0, π], so 0 and an angle just below 2π count as close.
  const auto Apart = [](long double A, long double B) {
    const long double D = std::fmod(std::fabs(A - B), kTwoPi);
    return std::min(D, kTwoPi - D);
  };
  for (int I = 0; I < 4000; ++I) {
    const long double X1 = Coord(Random), Y1 = Coord(Random);
    long double X2 = Coord(Random), Y2 = Coord(Random);
    // Every fourth chord is nearly vertical and every fourth is level; the others are random.
    if (I % 4 == 1)
      X2 = X1 + Coord(Random) * 1e-5;  // all but vertical
    if (I % 4 == 2)
      Y2 = Y1;  // level
    const long double Bulge = BulgeOf(Random);
    // Bulges this small are nearly straight and are not checked.
    if (std::fabs(Bulge) < 0.01L)
      continue;
    long double CX, CY, R, S, E;
    ArcFromBulge(X1, Y1, X2, Y2, Bulge, CX, CY, R, S, E);
    const long double HalfChord = std::hypot(X2 - X1, Y2 - Y1) / 2;
    // arcs too flat to tell from their chord (cross product below 1/1000)
    if (HalfChord * HalfChord * std::fabs(Bulge) * 2 < 0.01L)
      continue;
    // Radius = half chord × (1 + b²) / (2|b|): a half chord of 5 with bulge 1 gives 5. The check
    // allows 0.1 % of the radius.
    EXPECT_NEAR(static_cast<double>(R),
                static_cast<double>(HalfChord * (1 + Bulge * Bulge) / (2 * std::fabs(Bulge))),
                1e-3 * static_cast<double>(R));
    const long double A1 = LineAngle(CX, CY, X1, Y1);
    const long double A2 = LineAngle(CX, CY, X2, Y2);
    // A positive bulge starts at the first point's angle and ends at the second's; a negative
    // bulge swaps them.
    EXPECT_LT(Apart(S, Bulge > 0 ? A1 : A2), 1e-3L) << I;
    EXPECT_LT(Apart(E, Bulge > 0 ? A2 : A1), 1e-3L) << I;
  }
}

}  // namespace
}  // namespace tvx
