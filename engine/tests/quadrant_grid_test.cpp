// The cell an object box falls in, checked against the grid rule written out
// with truncation, on boxes that sit on cell edges and beyond the extents.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/table/quadrant_index.h"

namespace tvx {
namespace {

constexpr int32_t kLevelCount = 3;

int32_t TruncatedIndex(long double V, long double Size, int32_t N) {
  if (!(Size > 0))
    return 0;
  const long double t = std::trunc(V / Size);
  if (!(t > 0))
    return 0;
  if (t >= N - 1)
    return N - 1;
  return static_cast<int32_t>(t);
}

TQuadrantCell Reference(long double W0, long double H0, const TQuadrantBox& Box) {
  for (int32_t level = kLevelCount - 1; level >= 1; --level) {
    const int32_t n = 1 << level;
    const long double cw = W0 / n, ch = H0 / n;
    const int32_t x0 = TruncatedIndex(Box.MinX, cw, n), x1 = TruncatedIndex(Box.MaxX, cw, n);
    const int32_t y0 = TruncatedIndex(Box.MinY, ch, n), y1 = TruncatedIndex(Box.MaxY, ch, n);
    if (x0 != x1 || y0 != y1)
      continue;
    if (level == kLevelCount - 1 &&
        !(cw >= std::fabs(Box.MaxX - Box.MinX) && ch >= std::fabs(Box.MaxY - Box.MinY)))
      continue;
    return {level, x0 + n * y0};
  }
  return {0, 0};
}

void ExpectSameCell(long double W0, long double H0, long double X0, long double Y0, long double X1,
                    long double Y1) {
  TQuadrantBox Box;
  Box.MinX = X0;
  Box.MinY = Y0;
  Box.MaxX = X1;
  Box.MaxY = Y1;
  const TQuadrantCell Got = QuadrantOf(W0, H0, Box);
  const TQuadrantCell Want = Reference(W0, H0, Box);
  EXPECT_EQ(Got.Level, Want.Level) << static_cast<double>(X0) << "," << static_cast<double>(Y0);
  EXPECT_EQ(Got.Cell, Want.Cell) << static_cast<double>(X0) << "," << static_cast<double>(Y0);
}

TEST(QuadrantGrid, CellEdgesAndOutsidePoints) {
  const long double Nan = std::numeric_limits<long double>::quiet_NaN();
  const long double Inf = std::numeric_limits<long double>::infinity();
  const std::vector<long double> Edges = {
      -Inf, -1e30L, -1, -1e-300L, 0,   1e-300L, 24.999999L, 25,  25.000001L, 49.5L,
      50,   74.99L, 75, 99.999L,  100, 101,     1e30L,      Inf, Nan};
  for (long double X : Edges)
    for (long double Y : Edges) {
      ExpectSameCell(100, 100, X, Y, X, Y);
      ExpectSameCell(100, 100, X, Y, X + 10, Y + 10);
      ExpectSameCell(100, 100, X, Y, X + 30, Y);
      ExpectSameCell(0, 100, X, Y, X, Y);
    }
}

TEST(QuadrantGrid, RandomBoxes) {
  std::mt19937_64 Gen(7);
  std::uniform_real_distribution<double> Pos(-20, 120), Size(0, 40), Extent(1e-3, 1e6);
  for (int I = 0; I < 20000; ++I) {
    const long double W0 = Extent(Gen), H0 = Extent(Gen);
    const long double X = Pos(Gen) * W0 / 100, Y = Pos(Gen) * H0 / 100;
    ExpectSameCell(W0, H0, X, Y, X + Size(Gen) * W0 / 100, Y + Size(Gen) * H0 / 100);
  }
}

}  // namespace
}  // namespace tvx
