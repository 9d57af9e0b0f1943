// The extents walk along an ellipse turns sine and cosine by its step; its box
// must match sampling every point with EllipsePointAt at the same angles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/model/geometry.h"
#include "engine/model/model.h"

namespace tvx {
namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();

struct ExtentBox {
  long double MinX = kInf, MinY = kInf, MaxX = -kInf, MaxY = -kInf;
};

// The walk of samples alone (no end points, no quarter points), one libm call
// per sine and cosine.
ExtentBox DirectWalk(const EllipseEntity& El) {
  ExtentBox B;
  const long double Offset = kTwoPi - El.Rotation;
  const long double K = (El.MajorRadius * El.MinorRadius) * (El.MajorRadius * El.MinorRadius);
  const ArcSweep Arc = DrawnEllipseSweep(El);
  long double S = Arc.Start + 0.01L;
  for (int N = 0; S < Arc.End && N < 640; ++N, S += 0.01L) {
    long double Dx, Dy;
    DrawingModel::EllipsePointAt(Dx, Dy, S + El.Rotation, Offset, K, El.MajorRadius, El.MinorRadius);
    DrawingModel::GrowBox(B.MinX, B.MinY, B.MaxX, B.MaxY, El.X + Dx, El.Y + Dy);
  }
  return B;
}

// The box BlockExtents gives a model holding only this ellipse.
ExtentBox WalkOf(EllipseEntity El) {
  DrawingModel M;
  M.AddLayer("0", 7, true, true, 0);
  M.AddBlock("");
  El.Layer = 0;
  M.Blocks[0].Entities.Ellipses.push_back(El);
  ExtentBox B;
  M.BlockExtents(true, 0, B.MinX, B.MinY, B.MaxX, B.MaxY);
  return B;
}

void ExpectSameBox(const EllipseEntity& El) {
  ExtentBox Direct = DirectWalk(El);
  // the end and quarter points, taken directly by both
  const long double Offset = kTwoPi - El.Rotation;
  const long double K = (El.MajorRadius * El.MinorRadius) * (El.MajorRadius * El.MinorRadius);
  const auto Add = [&](long double T) {
    long double Dx, Dy;
    DrawingModel::EllipsePointAt(Dx, Dy, T, Offset, K, El.MajorRadius, El.MinorRadius);
    DrawingModel::GrowBox(Direct.MinX, Direct.MinY, Direct.MaxX, Direct.MaxY, El.X + Dx, El.Y + Dy);
  };
  const ArcSweep Arc = DrawnEllipseSweep(El);
  Add(Arc.Start + El.Rotation);
  Add(Arc.End + El.Rotation);
  for (int Quarter = 1; Quarter <= 4; ++Quarter) {
    const long double Axis = Quarter * kPi / 2;
    if (AngleInArc(true, static_cast<float>(Axis), static_cast<float>(Arc.Start),
                   static_cast<float>(Arc.End)))
      Add(Axis + El.Rotation);
  }
  const ExtentBox Walk = WalkOf(El);
  const long double Scale =
      std::max({std::fabs(El.X), std::fabs(El.Y), El.MajorRadius, El.MinorRadius, 1.0L});
  const double Tol = static_cast<double>(Scale) * 1e-12;
  SCOPED_TRACE(testing::Message() << "ellipse at " << static_cast<double>(El.X) << ","
                                  << static_cast<double>(El.Y) << " radii "
                                  << static_cast<double>(El.MajorRadius) << "/"
                                  << static_cast<double>(El.MinorRadius) << " rotation "
                                  << static_cast<double>(El.Rotation) << " angles "
                                  << static_cast<double>(El.StartAngle) << ".."
                                  << static_cast<double>(El.EndAngle));
  EXPECT_NEAR(static_cast<double>(Walk.MinX), static_cast<double>(Direct.MinX), Tol);
  EXPECT_NEAR(static_cast<double>(Walk.MinY), static_cast<double>(Direct.MinY), Tol);
  EXPECT_NEAR(static_cast<double>(Walk.MaxX), static_cast<double>(Direct.MaxX), Tol);
  EXPECT_NEAR(static_cast<double>(Walk.MaxY), static_cast<double>(Direct.MaxY), Tol);
}

EllipseEntity Make(long double X, long double Y, long double Major, long double Minor,
              long double Rotation, long double Start, long double End) {
  EllipseEntity El;
  El.X = X;
  El.Y = Y;
  El.MajorRadius = Major;
  El.MinorRadius = Minor;
  El.Rotation = Rotation;
  El.StartAngle = Start;
  El.EndAngle = End;
  return El;
}

TEST(EllipseExtents, WalkMatchesTheDirectFormula) {
  const std::vector<EllipseEntity> Cases = {
      Make(0, 0, 4, 1, 0, 0, kTwoPi),                 // whole, upright
      Make(10, -5, 4, 1, kPi / 2, 0, kTwoPi),         // whole, turned a quarter
      Make(3, 3, 2, 2, 0.3L, 0, kTwoPi),              // a circle
      Make(0, 0, 100, 1e-6L, 1.1L, 0, kTwoPi),        // nearly flat
      Make(0, 0, 5, 0, 0.7L, 0, kTwoPi),              // flat: its centre only
      Make(-1e6L, 2e6L, 1e4L, 3e3L, 5, 0.25L, 2.5L),  // far away, partial
      Make(0, 0, 4, 1, -1, -3, 3),                    // negative angles
      Make(0, 0, 4, 1, 0.2L, 0.5L, 100),              // more than a turn: bounded walk
      Make(0, 0, 4, 1, 0.2L, 1000, 1006),             // large angles
      Make(0, 0, 4, 1, 0, 2, 1),                      // ends before it starts
      Make(1, 1, 7, 6.999L, 6.2L, 1.234L, 1.2345L),   // shorter than one step
      Make(0, 0, 1e35L, 3e34L, 0.4L, 0, kTwoPi),      // radii beyond the ordinary
      Make(0, 0, 1e-35L, 2e-36L, 2, 0.1L, 4),
      Make(0, 0, 8, 1e-40L, 1, 0, kTwoPi),
  };
  for (const EllipseEntity& El : Cases)
    ExpectSameBox(El);
}

// Boxes worked out by hand: the stored angles are mirrored (start 2pi - end
// - rotation, end 2pi - start - rotation), the box is that of the arc drawn.
TEST(EllipseExtents, BoxIsThatOfTheArcAsDrawn) {
  struct Case {
    const char* What;
    EllipseEntity El;
    double MinX, MinY, MaxX, MaxY;
  };
  const Case Cases[] = {
      // upper half of a 4 by 2 ellipse: drawn from 0 to pi, stored pi to 2pi
      {"upper half", Make(0, 0, 4, 2, 0, kPi, kTwoPi), -4, 0, 4, 2},
      // lower half: drawn from pi to 2pi, stored 0 to pi
      {"lower half", Make(0, 0, 4, 2, 0, 0, kPi), -4, -2, 4, 0},
      // first quarter, centre (10, 5): drawn 0 to pi/2, stored 3pi/2 to 2pi
      {"first quarter", Make(10, 5, 4, 2, 0, 3 * kPi / 2, kTwoPi), 10, 5, 14, 7},
      // major axis upwards, drawn 0 to pi from the axis (the left half):
      // stored 2pi - pi - pi/2 to 2pi - 0 - pi/2
      {"turned upper half", Make(0, 0, 4, 2, kPi / 2, kPi / 2, 3 * kPi / 2), -2, -4, 0, 4},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    const ExtentBox B = WalkOf(C.El);
    EXPECT_NEAR(static_cast<double>(B.MinX), C.MinX, 1e-3);
    EXPECT_NEAR(static_cast<double>(B.MinY), C.MinY, 1e-3);
    EXPECT_NEAR(static_cast<double>(B.MaxX), C.MaxX, 1e-3);
    EXPECT_NEAR(static_cast<double>(B.MaxY), C.MaxY, 1e-3);
  }
}

TEST(EllipseExtents, WalkMatchesTheDirectFormulaOnRandomEllipses) {
  std::mt19937_64 Gen(20261214);
  std::uniform_real_distribution<double> Pos(-1e5, 1e5), Radius(1e-3, 1e3), Ratio(0, 1),
      Angle(-7, 7), Sweep(0, 7);
  for (int I = 0; I < 300; ++I) {
    const long double Major = Radius(Gen);
    const long double Start = Angle(Gen);
    ExpectSameBox(
        Make(Pos(Gen), Pos(Gen), Major, Major * Ratio(Gen), Angle(Gen), Start, Start + Sweep(Gen)));
  }
}

// Shapes worked out once and reused: a block's box must be exactly the union
// of its entities' own boxes, whether the last shape recurs, differs from an
// earlier one in a single value, or lands where another is remembered. The
// last entity stands far beyond the others in one corner, so that corner of
// the box is its own.
struct Shapes {
  std::vector<EllipseEntity> Ellipses;
  std::vector<ArcEntity> Arcs;  // each also as the bulge arc of a polyline
};

ExtentBox BoxOf(const Shapes& S) {
  DrawingModel M;
  M.AddLayer("0", 7, true, true, 0);
  M.AddBlock("");
  EntityLists& E = M.Blocks[0].Entities;
  E.Ellipses = S.Ellipses;
  E.Arcs = S.Arcs;
  for (const ArcEntity& A : S.Arcs) {
    PolylineEntity P;
    P.Vertices = {{A.X, A.Y, static_cast<float>(A.StartAngle / 8)},
                  {A.X + A.Radius, A.Y + A.EndAngle, 0}};
    E.Polylines.push_back(P);
  }
  ExtentBox B;
  M.BlockExtents(true, 0, B.MinX, B.MinY, B.MaxX, B.MaxY);
  return B;
}

ArcEntity MakeArc(long double Radius, long double Start, long double End) {
  ArcEntity A;
  A.Radius = Radius;
  A.StartAngle = Start;
  A.EndAngle = End;
  return A;
}

TEST(EllipseExtents, RecurringShapesGiveTheBoxesOfTheirOwn) {
  std::mt19937_64 Gen(7);
  std::uniform_real_distribution<double> Pos(-100, 100), Angle(-7, 7), Size(0.5, 20);
  Shapes Many;  // more shapes than are remembered
  for (int I = 0; I < 150; ++I) {
    Many.Ellipses.push_back(
        Make(Pos(Gen), Pos(Gen), 20, Size(Gen), Angle(Gen), Angle(Gen), Angle(Gen)));
    Many.Arcs.push_back(MakeArc(Size(Gen), Angle(Gen), Angle(Gen)));
    Many.Arcs.back().X = Pos(Gen);
    Many.Arcs.back().Y = Pos(Gen);
  }
  const EllipseEntity El = Make(0, 0, 4, 1, 0.3L, 0.5L, 5);
  const ArcEntity Arc = MakeArc(3, 0.25L, 2);
  struct Case {
    const char* What;
    EllipseEntity Before, Last;
    ArcEntity ArcBefore, ArcLast;
  };
  const Case Cases[] = {
      {"same shape", El, El, Arc, Arc},
      {"other major radius", El, Make(0, 0, 5, 1, 0.3L, 0.5L, 5), Arc, MakeArc(3, 0.5L, 2)},
      {"other minor radius", El, Make(0, 0, 4, 2, 0.3L, 0.5L, 5), Arc, MakeArc(3, 0.25L, 3)},
      {"other rotation", El, Make(0, 0, 4, 1, 1.3L, 0.5L, 5), Arc, MakeArc(3, 2, 0.25L)},
      {"other start", El, Make(0, 0, 4, 1, 0.3L, 2, 5), Arc, MakeArc(3, 1, 2)},
      {"other end", El, Make(0, 0, 4, 1, 0.3L, 0.5L, 3), Arc, MakeArc(3, 0.25L, 1)},
  };
  for (const Case& C : Cases) {
    for (const long double Far : {1e6L, -1e6L}) {
      SCOPED_TRACE(testing::Message() << C.What << " at " << static_cast<double>(Far));
      Shapes Before = Many;
      Before.Ellipses.push_back(C.Before);
      Before.Arcs.push_back(C.ArcBefore);
      Shapes Last;
      Last.Ellipses = {C.Last};
      Last.Arcs = {C.ArcLast};
      for (EllipseEntity& E : Last.Ellipses) {
        E.X = Far;
        E.Y = Far;
      }
      for (ArcEntity& A : Last.Arcs) {
        A.X = Far;
        A.Y = Far;
      }
      ExtentBox Expected = BoxOf(Before);
      const ExtentBox Own = BoxOf(Last);
      DrawingModel::GrowBox(Expected.MinX, Expected.MinY, Expected.MaxX, Expected.MaxY, Own.MinX,
                       Own.MinY);
      DrawingModel::GrowBox(Expected.MinX, Expected.MinY, Expected.MaxX, Expected.MaxY, Own.MaxX,
                       Own.MaxY);
      Shapes All = Before;
      All.Ellipses.insert(All.Ellipses.end(), Last.Ellipses.begin(), Last.Ellipses.end());
      All.Arcs.insert(All.Arcs.end(), Last.Arcs.begin(), Last.Arcs.end());
      const ExtentBox B = BoxOf(All);
      EXPECT_EQ(B.MinX, Expected.MinX);
      EXPECT_EQ(B.MinY, Expected.MinY);
      EXPECT_EQ(B.MaxX, Expected.MaxX);
      EXPECT_EQ(B.MaxY, Expected.MaxY);
    }
  }
}

}  // namespace
}  // namespace tvx
