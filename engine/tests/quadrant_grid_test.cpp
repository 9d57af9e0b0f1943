// The cell an object box falls in, on boxes that sit on cell edges, reach
// beyond the extents or hold numbers that are no coordinates. Expected cells
// worked out by hand on a grid of 100 by 100: level 2 has 4 x 4 cells of 25,
// level 1 has 2 x 2 cells of 50; a cell number is column + columns x row.
#include <gtest/gtest.h>

#include <limits>

#include "engine/table/quadrant_index.h"

namespace tvx {
namespace {

constexpr long double kNan = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();

TEST(QuadrantGrid, CellEdgesAndOutsidePoints) {
  struct Case {
    const char* What;
    long double X0, Y0, X1, Y1;
    int32_t Level, Cell;
  };
  const Case Cases[] = {
      {"point in the first cell", 10, 10, 10, 10, 2, 0},
      {"point in column 1, row 2", 30, 60, 30, 60, 2, 9},
      {"on a cell edge: the cell above and right", 25, 25, 25, 25, 2, 5},
      {"just below the edge", 24.999999L, 24.999999L, 24.999999L, 24.999999L, 2, 0},
      {"on the largest corner: last cell", 100, 100, 100, 100, 2, 15},
      {"beyond the extents: clamped", -5, 200, -5, 200, 2, 12},
      {"far beyond", 1e30L, -1e30L, 1e30L, -1e30L, 2, 3},
      {"tiny negative counts as 0", -1e-300L, 1e-300L, -1e-300L, 1e-300L, 2, 0},
      {"box inside one level-2 cell", 60, 60, 70, 70, 2, 10},
      {"box as wide as a level-2 cell", 26, 1, 49, 1, 2, 1},
      {"box across a level-2 line", 10, 10, 40, 10, 1, 0},
      {"box across the middle", 10, 10, 60, 10, 0, 0},
      // Both ends clamp into the last column, but the box is wider than a
      // level-2 cell: level 1 takes it.
      {"wide box beyond the extents", 80, 0, 200, 0, 1, 1},
      {"infinite box", -kInf, -kInf, kInf, kInf, 0, 0},
      // A size that is not a number never fits a level-2 cell; both ends
      // count as column 0.
      {"not a number", kNan, kNan, kNan, kNan, 1, 0},
      {"not a number at one end", 60, 60, kNan, 60, 0, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    QuadrantBox Box;
    Box.MinX = C.X0;
    Box.MinY = C.Y0;
    Box.MaxX = C.X1;
    Box.MaxY = C.Y1;
    const QuadrantCell Got = QuadrantOf(100, 100, Box);
    EXPECT_EQ(Got.Level, C.Level);
    EXPECT_EQ(Got.Cell, C.Cell);
  }
}

}  // namespace
}  // namespace tvx
