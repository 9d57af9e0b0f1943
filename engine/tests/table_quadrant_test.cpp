#include "engine/table/quadrant_index.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/tests/table_rows.h"

namespace tvx {
namespace {

constexpr int32_t M = 25;

using test_rows::Built;

// Rows 0 to 24 of a table whose extents are (0, 0) to (W0, H0), then the
// given model-space rows.
class Quadrants : public ::testing::Test {
 protected:
  void Start(int64_t W0, int64_t H0) {
    rows_.assign(M, Built({}, "0"));
    rows_[0].SetKind(RowKind::Extents);
    rows_[1] = Built({0, 0, W0, 0, H0, 0, 0, 0, 250, 0, 0, 0, 2}, "name");
    for (int r = 2; r < M; ++r)
      rows_[static_cast<std::size_t>(r)].SetKind(RowKind::Directory);
    table_.NextRow = M;
  }
  void Add(const BuiltRow& row) {
    rows_.push_back(row);
    table_.NextRow = static_cast<int32_t>(rows_.size());
  }
  static BuiltRow Line(int x1, int y1, int x2, int y2, int e = 0) {
    return Built({5, x1, y1, x2, y2, 0, e, 0, 0, 0, 0, 0, 1}, "");
  }
  void Build(int32_t split = 5740) {
    BuildQuadrants(table_, split, M);
    WriteQuadrantNumbers(table_, M);
  }
  int64_t Dir(int node, DrawingColumn col) const {
    return CellNumber(rows_, FirstDirectoryRow + node, col);
  }
  int64_t Cell(int64_t r, DrawingColumn c) const {
    return rows_.at(static_cast<std::size_t>(r))[c];
  }
  const std::string& TextAt(int64_t r) const { return rows_.at(static_cast<std::size_t>(r)).Text; }

  // Directory nodes in order cover exactly the model rows, and each row
  // names the node that holds it.
  void ExpectDirectoryCoversRows() const {
    int64_t next = M;
    for (int node = 0; node < DirectoryNodeCount; ++node) {
      const int64_t count = Dir(node, DrawingColumn::E2);
      EXPECT_EQ(Dir(node, DrawingColumn::E), next) << "node " << node;
      for (int64_t r = next; r < next + count; ++r) {
        const RowKind kind = rows_.at(static_cast<std::size_t>(r)).Kind();
        const bool inText = kind == RowKind::Insert || kind == RowKind::Ellipse ||
                            (kind == RowKind::Dimension && Cell(r, DrawingColumn::E) != 2);
        if (kind == RowKind::Dimension && !inText)
          continue;
        if (inText)
          EXPECT_EQ(TextAt(r), std::to_string(node)) << "row " << r;
        else
          EXPECT_EQ(Cell(r, DrawingColumn::E2), node) << "row " << r;
      }
      next += count;
    }
    EXPECT_EQ(next, static_cast<int64_t>(rows_.size()));
    EXPECT_EQ(CellNumber(rows_, SpareDirectoryRow, DrawingColumn::E), next);
  }

  BuiltRows rows_;
  TableWriter table_{rows_};
};

QuadrantBox Box(long double x0, long double y0, long double x1, long double y1) {
  QuadrantBox b;
  b.Grow(x0, y0);
  b.Grow(x1, y1);
  return b;
}

TEST(QuadrantOf, SmallestCellThatHoldsTheBox) {
  struct Case {
    QuadrantBox box;
    int32_t level, cell;
  } cases[] = {
      {Box(100, 100, 200, 200), 2, 0},       // one level-2 cell
      {Box(450, 10, 550, 20), 0, 0},         // across the vertical middle
      {Box(600, 100, 800, 200), 1, 1},       // lower right quarter, across a level-2 line
      {Box(1000, 0, 1000, 0), 2, 3},         // on the largest X: last column
      {Box(1000, 1000, 1000, 1000), 2, 15},  // far corner
      {Box(10, 900, 20, 950), 2, 12},        // column 0, row 3
      {Box(-50, -50, 10, 10), 2, 0},         // reaching outside: clamped
      {Box(1100, 1100, 1200, 1200), 2, 15},
      {Box(-5000, 100, -4000, 200), 1, 0},  // wider than a level-2 cell
      {Box(0, 0, 300, 10), 1, 0},           // wider than a level-2 cell
  };
  for (const Case& c : cases) {
    const QuadrantCell q = QuadrantOf(1000, 1000, c.box);
    EXPECT_EQ(q.Level, c.level) << c.box.MinX << "," << c.box.MinY;
    EXPECT_EQ(q.Cell, c.cell) << c.box.MinX << "," << c.box.MinY;
  }
}

TEST(QuadrantOf, GridWithoutWidthOrHeight) {
  QuadrantCell q = QuadrantOf(0, 1000, Box(0, 900, 0, 950));
  EXPECT_EQ(q.Level, 2);
  EXPECT_EQ(q.Cell, 12);
  q = QuadrantOf(0, 0, Box(0, 0, 0, 0));
  EXPECT_EQ(q.Level, 2);
  EXPECT_EQ(q.Cell, 0);
  q = QuadrantOf(1000, 0, Box(-10, 0, 900, 0));
  EXPECT_EQ(q.Level, 0);
}

TEST(QuadrantKey, TextForm) {
  QuadrantLevel e;
  e.Level = 2, e.Cell = 5, e.Ordinal = 123, e.Suffix = 1, e.Lettered = true;
  EXPECT_EQ(e.Key(), "05-000123BBB");
  e.Lettered = false;
  e.Suffix = 7;
  EXPECT_EQ(e.Key(), "05-000123007");
  e.Suffix = 1000;
  EXPECT_EQ(e.Key(), "05-0001231000");
}

TEST_F(Quadrants, ObjectsInTheLastCell) {
  Start(1000, 1000);
  for (int i = 0; i < 3; ++i)
    Add(Line(800 + i, 800, 900, 900 + i));
  Build();
  for (int node = 0; node < 20; ++node) {
    EXPECT_EQ(Dir(node, DrawingColumn::E2), 0) << node;
    EXPECT_EQ(Dir(node, DrawingColumn::E), M) << node;
  }
  EXPECT_EQ(Dir(20, DrawingColumn::E), M);
  EXPECT_EQ(Dir(20, DrawingColumn::E2), 3);
  EXPECT_EQ(Dir(20, DrawingColumn::W), 2);
  EXPECT_EQ(Dir(20, DrawingColumn::Z), 15);
  EXPECT_EQ(Dir(3, DrawingColumn::W), 1);
  EXPECT_EQ(Dir(3, DrawingColumn::Z), 2);
  for (int r = M; r < M + 3; ++r)
    EXPECT_EQ(Cell(r, DrawingColumn::E2), 20);
  EXPECT_EQ(Cell(M, DrawingColumn::X), 800);  // written order kept
  ExpectDirectoryCoversRows();
}

TEST_F(Quadrants, RowsRunByLevelCellAndWritingOrder) {
  Start(1000, 1000);
  Add(Line(100, 100, 200, 200));  // node 5
  Add(Line(400, 10, 600, 20));    // node 0
  Add(Built({14, 400, 400, 600, 600, 9, 0, 2, 1, 0, 0, 0, 1}, ""));
  Add(Built({14, 410, 410, 590, 590, 9, 1, 2, 2, 0, 0, 0, 1}, ""));
  Add(Built({14, 420, 420, 580, 580, 9, 2, 2, 3, 0, 0, 0, 1}, "over"));
  Add(Line(120, 120, 130, 130));                               // node 5 again
  Add(Built({7, 990, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""));  // node 8
  Build();
  std::vector<std::string> order;
  for (int r = M; r < static_cast<int>(rows_.size()); ++r)
    order.push_back(std::to_string(Cell(r, DrawingColumn::Kind)) + ":" +
                    std::to_string(Cell(r, DrawingColumn::X)));
  EXPECT_EQ(order, (std::vector<std::string>{"5:400", "14:400", "14:410", "14:420", "5:100",
                                             "5:120", "7:990"}));
  EXPECT_EQ(TextAt(M + 1), "0");
  EXPECT_EQ(TextAt(M + 2), "0");
  EXPECT_EQ(TextAt(M + 3), "over");  // the third row keeps its text
  EXPECT_EQ(Dir(0, DrawingColumn::E2), 4);
  EXPECT_EQ(Dir(5, DrawingColumn::E), M + 4);
  EXPECT_EQ(Dir(5, DrawingColumn::E2), 2);
  EXPECT_EQ(Dir(8, DrawingColumn::E2), 1);
  ExpectDirectoryCoversRows();
}

TEST_F(Quadrants, LongPolylineRunKeepsItsOrder) {
  Start(100000, 100000);
  Add(Line(49000, 50000, 51000, 50001));  // node 0 (across the middle)
  const int n = 1200;
  for (int k = 1; k <= n; ++k)
    Add(Line(10 + k, 10, 11 + k, 10, 24 + k));
  Add(Line(60000, 60000, 60001, 60001));
  Build();
  EXPECT_EQ(Dir(0, DrawingColumn::E2), 1);
  EXPECT_EQ(Dir(5, DrawingColumn::E2), n);
  EXPECT_EQ(Dir(15, DrawingColumn::E2), 1);
  for (int k = 1; k <= n; ++k)
    ASSERT_EQ(Cell(M + k, DrawingColumn::E), 24 + k) << k;
  ExpectDirectoryCoversRows();
}

TEST_F(Quadrants, PolylineRunTakesOneCellForAllItsRows) {
  Start(1000, 1000);
  Add(Line(100, 100, 200, 100, 25));
  Add(Line(200, 100, 400, 100, 26));  // the run reaches the next level-2 cell
  Add(Line(10, 10, 20, 20, 25));      // a new run
  Add(Built({9, 500, 500, 100, 90, 0, 26, 0, 0, 0, 0, 0, 1}, ""));  // arc segment of it
  Build();
  EXPECT_EQ(Dir(0, DrawingColumn::E2), 2);  // the second run's arc crosses the middle
  EXPECT_EQ(Dir(1, DrawingColumn::E2), 2);  // the first stays in the lower left quarter
  EXPECT_EQ(Cell(M, DrawingColumn::E), 25);
  EXPECT_EQ(Cell(M + 1, DrawingColumn::Kind), 9);
  EXPECT_EQ(Cell(M + 2, DrawingColumn::X), 100);
  ExpectDirectoryCoversRows();
}

TEST_F(Quadrants, FullEllipseBoxCoversTheWholeEllipse) {
  Start(1000, 1000);
  // Turned 90 degrees (start and end both 270): the major axis runs along Y.
  Add(Built({6, 100, 100, 300, 50, 27000, 27000, 9000, 0, 0, 0, 0, 0}, "270"));
  // A flat one (no minor radius) along X.
  Add(Built({6, 100, 100, 300, 0, 0, 36000, 0, 0, 0, 0, 0, 0}, "0"));
  // A small elliptic arc near its centre's cell.
  Add(Built({6, 100, 100, 50, 20, 0, 1000, 0, 0, 0, 0, 0, 0}, "0"));
  Build();
  EXPECT_EQ(Dir(1, DrawingColumn::E2), 2);
  EXPECT_EQ(Dir(5, DrawingColumn::E2), 1);
  EXPECT_EQ(TextAt(M), "1");
  EXPECT_EQ(TextAt(M + 1), "1");
  EXPECT_EQ(TextAt(M + 2), "5");
  ExpectDirectoryCoversRows();
}

TEST_F(Quadrants, TextBoxFollowsItsRotation) {
  Start(1000, 1000);
  // Four characters of height 10 from (100, 100): 40 long.
  Add(Built({4, 100, 100, 10, 10, 0, 0, 0, 0, 0, 0, 0, 1}, "abcd"));
  // The same turned 90 degrees: it reaches across the middle.
  Add(Built({4, 240, 480, 10, 10, 9000, 0, 0, 0, 0, 0, 0, 1}, "abcd"));
  Build();
  EXPECT_EQ(Cell(M, DrawingColumn::X), 240);
  EXPECT_EQ(Cell(M, DrawingColumn::E2), 0);
  EXPECT_EQ(Cell(M + 1, DrawingColumn::E2), 5);
  ExpectDirectoryCoversRows();
}

TEST_F(Quadrants, ObjectsOutsideTheExtentsStillLandInANode) {
  Start(1000, 1000);
  Add(Built({3, -50, -50, 10, 10, 0, 0, 5, 1, 0, 0, 0, 1}, ""));
  Add(Built({3, 1100, 1100, 1200, 1200, 0, 0, 5, 1, 0, 1, 0, 1}, ""));
  Add(Built({8, -3000, 600, 10, 0, 255, 0, 0, 0, 0, 0, 0, 1}, ""));
  Build();
  EXPECT_EQ(Dir(5, DrawingColumn::E2), 1);
  EXPECT_EQ(Dir(20, DrawingColumn::E2), 1);
  EXPECT_EQ(Dir(13, DrawingColumn::E2), 1);  // column 0, row 2
  EXPECT_EQ(TextAt(M), "5");
  ExpectDirectoryCoversRows();
}

TEST_F(Quadrants, ExtentsWithoutWidth) {
  Start(0, 1000);
  Add(Line(0, 100, 0, 200));
  Add(Line(0, 100, 0, 900));
  Build();
  EXPECT_EQ(Dir(5, DrawingColumn::E2), 1);
  EXPECT_EQ(Dir(1, DrawingColumn::E2), 0);
  EXPECT_EQ(Dir(0, DrawingColumn::E2), 1);
  ExpectDirectoryCoversRows();
}

TEST_F(Quadrants, SplitRowIsCountedInTheNodeAfterTheLastWholeLevel) {
  Start(1000, 1000);
  Add(Line(400, 10, 600, 20));  // level 0
  Add(Line(410, 10, 600, 20));
  Add(Line(600, 100, 800, 200));  // level 1, cell 1
  Add(Line(100, 600, 300, 700));  // level 1, cell 2
  Add(Line(100, 600, 300, 710));
  Add(Line(10, 10, 20, 20));  // level 2
  BuildQuadrants(table_, 4, M);
  // After level 0: 2 rows, within 4: the split node is 1. Level 1 passes 4.
  EXPECT_EQ(Dir(0, DrawingColumn::E), M);
  EXPECT_EQ(Dir(0, DrawingColumn::E2), 2);
  EXPECT_EQ(Dir(1, DrawingColumn::E),
            M + 2);                         // an empty split node starts after the rows before it
  EXPECT_EQ(Dir(1, DrawingColumn::E2), 1);  // the split row
  EXPECT_EQ(Dir(2, DrawingColumn::E), M + 2 + 1);
  EXPECT_EQ(Dir(2, DrawingColumn::E2), 1);
  EXPECT_EQ(Dir(3, DrawingColumn::E), M + 3 + 1);
  EXPECT_EQ(Dir(5, DrawingColumn::E), M + 5 + 1);
  // With the split row in place the nodes still follow each other.
  rows_.insert(rows_.begin() + M + 4, Built({}, "0"));
  rows_[M + 4].SetKind(RowKind::Split);
  table_.NextRow = static_cast<int32_t>(rows_.size());
  WriteQuadrantNumbers(table_, M);
  int64_t next = M;
  for (int node = 0; node < DirectoryNodeCount; ++node) {
    EXPECT_EQ(Dir(node, DrawingColumn::E), next) << node;
    next += Dir(node, DrawingColumn::E2);
  }
  EXPECT_EQ(next, static_cast<int64_t>(rows_.size()));
}

TEST_F(Quadrants, NoModelRows) {
  Start(1000, 1000);
  Build();
  for (int node = 0; node < DirectoryNodeCount; ++node)
    EXPECT_EQ(Dir(node, DrawingColumn::E2), 0);
  ExpectDirectoryCoversRows();
}

}  // namespace
}  // namespace tvx
