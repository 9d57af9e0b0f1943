// The model's distance precision: the desktop's 32-bit distances against
// the simulator's 80-bit ones, where the two decide differently.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/model/geometry.h"
#include "engine/model/model.h"

namespace tvx {
namespace {

constexpr GeometryPrecision kSingle = GeometryPrecision::Single;
constexpr GeometryPrecision kExtended = GeometryPrecision::Extended;

TEST(Precision, ShortLineTest) {
  const struct {
    const char* Name;
    long double X1, X2;
    GeometryPrecision Precision;
    bool Point;
  } Cases[] = {
      {"0.0000099 in 32 bits", 0, 0.0000099L, kSingle, true},
      {"0.0000099 in 80 bits", 0, 0.0000099L, kExtended, true},
      // 9.98e-6 long; at 1 a float step is 1.19e-7, so 32 bits measure 84
      // steps: 1.0014e-5, a line.
      {"crosses 1e-5 in 32 bits", 1, 1.00000998L, kSingle, false},
      {"stays below 1e-5 in 80 bits", 1, 1.00000998L, kExtended, true},
      {"long line", 0, 2, kExtended, false},
  };
  for (const auto& C : Cases) {
    DrawingModel M;
    M.Precision = C.Precision;
    M.AddBlock("0");
    M.AddLine(0, 0, C.X1, 0, 0, C.X2, 0, 0, 7, 0, 0);
    EXPECT_EQ(M.Blocks[0].Entities.Points.size(), C.Point ? 1u : 0u) << C.Name;
    EXPECT_EQ(M.Blocks[0].Entities.Lines.size(), C.Point ? 0u : 1u) << C.Name;
  }
}

TEST(Precision, ClearKeepsIt) {
  DrawingModel M;
  M.Precision = kExtended;
  M.Clear();
  EXPECT_EQ(M.Precision, kExtended);
}

TEST(Precision, TransformByInsertAndBulgeChord) {
  const long double X0 = 1.000000000001L;
  long double X = X0, Y = 0;
  DrawingModel::TransformByInsert(X, Y, 0, 0, 0, 1, 1, kExtended);
  EXPECT_NEAR(X, X0, 1e-15L);
  X = X0;
  Y = 0;
  DrawingModel::TransformByInsert(X, Y, 0, 0, 0, 1, 1, kSingle);
  EXPECT_EQ(X, 1.0L);

  // A half circle: the chord decides the sagitta, and a chord measured in
  // 32 bits moves the centre off the chord.
  long double Cx, Cy, R, S, E;
  ArcFromBulge(0, 0, 2 * X0, 0, 1, Cx, Cy, R, S, E, kExtended);
  EXPECT_NEAR(R, X0, 1e-15L);
  EXPECT_NEAR(Cy, 0, 1e-15L);
  ArcFromBulge(0, 0, 2 * X0, 0, 1, Cx, Cy, R, S, E, kSingle);
  EXPECT_GT(std::fabs(Cy), 1e-13L);
}

// Lengths are sorted by hundredths: 0.02499999999 is 2 hundredths in 80 bits
// and 3 in 32 bits (the float above 0.025), as long as its neighbour.
TEST(Precision, SortByLengthMeasuresIn80Bits) {
  const auto Order = [](long double Short) {
    DrawingModel M;
    M.Precision = kExtended;
    M.AddBlock("0");
    M.AddBlock("B");
    M.AddLine(0, 0, 0, 0, 0, Short, 0, 0, 1, 0, 1);
    M.AddLine(0, 0, 0, 0, 0, 0.0251L, 0, 0, 2, 0, 1);
    M.SortByLength();
    return M.Blocks[1].Entities.Lines[0].Colour;
  };
  EXPECT_EQ(Order(0.02499999999L), Order(0.02L));
  EXPECT_EQ(PointDistanceAt(kSingle, 0, 0, 0.02499999999L, 0), 0.025f);
}

}  // namespace
}  // namespace tvx
