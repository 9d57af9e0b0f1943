/*
 * Tests DrawingModel: its defaults on construction, what Clear keeps, the name and handle finders,
 * the line-weight table and each entity adder. The ModelTest fixture adds one unnamed block in
 * SetUp, and E(B) returns that block's entity lists. Many cases cover point merging: a point
 * within a hundredth of an earlier point in both X and Y in the same block is dropped. This is
 * checked against a full scan, after lists are changed directly and with non-finite input. Other
 * cases cover polyline closing, ellipse end angles, dimension text placement and adders given a
 * block that does not exist.
 */
#include "engine/model/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/model/geometry.h"

namespace tvx {
namespace {

// Infinity and NaN feed coordinates and angles that are not finite, to show the adders still
// return and store what they can.
constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();

class ModelTest : public ::testing::Test {
 protected:
  // Block 0 must exist before any adder runs, because adders given a missing block store nothing
  // (see AddersIgnoreABlockThatDoesNotExist).
  void SetUp() override { M.AddBlock(""); }
  // The index goes unchecked into operator[], so B must name an existing block.
  EntityLists& E(int32_t B = 0) { return M.Blocks[static_cast<std::size_t>(B)].Entities; }
  DrawingModel M;
};

TEST(Model, CreateGivesAnEmptyModel) {
  DrawingModel M;
  EXPECT_TRUE(M.Blocks.empty());
  EXPECT_TRUE(M.Layers.empty());
  EXPECT_EQ(M.DxfVersion, 1012);
  EXPECT_FALSE(M.IgnoreLayerState);
  EXPECT_EQ(M.Xmin, 0);
  EXPECT_EQ(M.Ymax, 0);
}

// Clear empties blocks, layers and text styles, but dimension styles, DxfVersion, extents and key
// points all survive it.
TEST(Model, ClearKeepsDimensionStylesAndExtents) {
  DrawingModel M;
  M.AddBlock("");
  M.AddLayer("0", 7, true, true, 1);
  M.AddTextStyle("STANDARD", "txt", "11", 0.18L);
  M.AddDimStyle("ISO", 1, 2.5L, 0.18L, 2, 3, 2);
  M.DxfVersion = 1500;
  M.Xmax = 42;
  M.KeyPoints.push_back(KeyPoint{1, 2, 3});
  M.Clear();
  EXPECT_TRUE(M.Blocks.empty());
  EXPECT_TRUE(M.Layers.empty());
  EXPECT_TRUE(M.Styles.TextStyles.empty());
  EXPECT_EQ(M.Styles.DimStyles.size(), 1u);
  EXPECT_EQ(M.DxfVersion, 1500);
  EXPECT_EQ(M.Xmax, 42);
  EXPECT_EQ(M.KeyPoints.size(), 1u);
  // the earlier style of the same name is still the one found
  M.AddDimStyle("ISO", 5, 1, 1, 5, 5, 0);
  // The second "ISO" sits at index 1, but the lookup stops at the first match, so the older colour
  // 1 is the one seen.
  EXPECT_EQ(M.DimStyleIndex("ISO"), 0);
  EXPECT_EQ(M.Styles.DimStyles[0].DimLineColour, 1);
}

// Each finder returns the index of the first exact, case-sensitive match, or the list's size when
// nothing matches, so a miss must be tested against the size.
TEST(Model, FindersAnswerTheFirstMatchOrTheCount) {
  DrawingModel M;
  for (const char* Name : {"A", "B", "C", "B", "D"})
    M.AddLayer(Name, 1, true, true, 0);
  EXPECT_EQ(M.LayerIndex("B"), 1);
  // Five layers were added, so a miss answers 5.
  EXPECT_EQ(M.LayerIndex("unknown"), 5);
  EXPECT_EQ(M.LayerIndex("b"), 5);  // case matters
  EXPECT_EQ(M.AddTextStyle("S1", "romans", "2A", 0.18L), 0);
  EXPECT_EQ(M.AddTextStyle("S2", "arial", "2B", 1), 1);
  EXPECT_EQ(M.TextStyleIndex("S2"), 1);
  EXPECT_EQ(M.TextStyleIndex("S3"), 2);
  EXPECT_EQ(M.TextStyleIndexByHandle("2A"), 0);
  EXPECT_EQ(M.TextStyleIndexByHandle("2C"), 2);
  // No dimension style exists yet, so the size of 0 is the miss answer, not a match at index 0.
  EXPECT_EQ(M.DimStyleIndex("none"), 0);
  EXPECT_EQ(M.AddBlock(""), 0);
  EXPECT_EQ(M.AddBlock("DOOR"), 1);
  // AddBlock records its own position in Index and returns it, with width and rotation starting at
  // zero.
  EXPECT_EQ(M.Blocks[1].Index, 1);
  EXPECT_EQ(M.Blocks[1].Width, 0);
  EXPECT_EQ(M.Blocks[1].Rotation, 0);
  EXPECT_EQ(M.BlockIndexOf("DOOR"), 1);
  EXPECT_EQ(M.BlockIndexOf("WINDOW"), 2);
}

TEST(Model, AddLayerAndStylesStoreTheirFields) {
  DrawingModel M;
  M.AddLayer("WALLS", 3, false, true, 2);
  EXPECT_EQ(M.Layers[0].Name, "WALLS");
  EXPECT_EQ(M.Layers[0].Colour, 3);
  EXPECT_FALSE(M.Layers[0].On);
  EXPECT_TRUE(M.Layers[0].Thawed);
  EXPECT_EQ(M.Layers[0].LineType, 2);
  M.AddDimStyle("D", 1, 2.5L, 0.25L, 2, 3, 4);
  const DimensionStyle& D = M.Styles.DimStyles[0];
  EXPECT_EQ(D.DimLineColour, 1);
  EXPECT_EQ(D.TextHeight, 2.5L);
  EXPECT_EQ(D.ArrowSize, 0.25L);
  EXPECT_EQ(D.ExtLineColour, 2);
  EXPECT_EQ(D.TextColour, 3);
  EXPECT_EQ(D.Decimals, 4);
}

struct WeightCase {
  int32_t Weight;
  int32_t Width;
};

class LineWeightCases : public ::testing::TestWithParam<WeightCase> {};

// The cases fit weight / 10 - 2 with a floor of 1: 211 gives 21 - 2 = 19, 25 gives 0 and so 1, and
// every negative weight gives 1.
TEST_P(LineWeightCases, WidthFromLineWeight) {
  EXPECT_EQ(DrawingModel::WidthFromLineWeight(GetParam().Weight), GetParam().Width) << GetParam().Weight;
}

// Both int32 extremes are included, so the width arithmetic must not overflow: the maximum gives
// 214748364 - 2 = 214748362.
INSTANTIATE_TEST_SUITE_P(
    Table, LineWeightCases,
    ::testing::Values(WeightCase{30, 1}, WeightCase{50, 3}, WeightCase{211, 19}, WeightCase{-1, 1},
                      WeightCase{-2, 1}, WeightCase{-3, 1}, WeightCase{39, 1}, WeightCase{25, 1},
                      WeightCase{100, 8}, WeightCase{std::numeric_limits<int32_t>::min(), 1},
                      WeightCase{std::numeric_limits<int32_t>::max(), 214748362}));

TEST_F(ModelTest, AddLineStoresALineWithItsWidth) {
  M.AddLine(2, 50, 0, 0, 1, 10, 5, 2, 7, 3, 0);
  ASSERT_EQ(E().Lines.size(), 1u);
  const LineEntity& L = E().Lines[0];
  EXPECT_EQ(L.X2, 10);
  EXPECT_EQ(L.Y2, 5);
  EXPECT_EQ(L.Z1, 1);
  // A weight of 50 becomes width 3 through WidthFromLineWeight.
  EXPECT_EQ(L.Width, 3);
  EXPECT_EQ(L.Colour, 7);
  EXPECT_EQ(L.Layer, 3);
  EXPECT_EQ(L.Block, 0);
  EXPECT_EQ(L.Style, 2);
}

// Ends 0.000001 apart give no line but one point at the start. The repeat adds nothing, because
// that point then goes through the same hundredth merge as AddPoint.
TEST_F(ModelTest, AShortLineBecomesOnePoint) {
  M.AddLine(1, 30, 1, 1, 0, 1.000001L, 1, 0, 5, 2, 0);
  EXPECT_TRUE(E().Lines.empty());
  ASSERT_EQ(E().Points.size(), 1u);
  EXPECT_EQ(E().Points[0].X, 1);
  EXPECT_EQ(E().Points[0].Y, 1);
  EXPECT_EQ(E().Points[0].Colour, 5);
  M.AddLine(1, 30, 1, 1, 0, 1.000001L, 1, 0, 5, 2, 0);
  EXPECT_EQ(E().Points.size(), 1u);
  EXPECT_TRUE(E().Lines.empty());
}

struct PointCase {
  long double X, Y;
  bool Kept;
};

// Points within a hundredth of an earlier point are dropped: 0.0099 away is merged and 0.0101 away
// is kept.
TEST_F(ModelTest, AddPointDropsPointsWithinAHundredth) {
  M.AddPoint(0, 1, 0, 0, 5, 0, 0);
  const PointCase Cases[] = {
      {0.0099L, -0.0099L, false}, {-0.0099L, 0.0099L, false}, {0.0, 0.0, false},
      {0.02L, 0, true},           {-0.0101L, 0, true},        {0, -0.0101L, true},
  };
  std::size_t Expected = 1;
  for (const PointCase& C : Cases) {
    // Each candidate is tested against every point so far, including ones kept earlier in this
    // loop.
    M.AddPoint(0, 1, C.X, C.Y, 99, 0, 0);
    if (C.Kept)
      ++Expected;
    EXPECT_EQ(E().Points.size(), Expected) << C.X << "," << C.Y;
  }
  // Z plays no part
  M.AddPoint(0, 1, 0, 0, -100, 0, 0);
  EXPECT_EQ(E().Points.size(), Expected);
}

TEST_F(ModelTest, AddPointMatchesAFullScanOnRandomPoints) {
  // Points close to cell borders and to each other: the index must drop
  // exactly the points that a scan of all earlier points drops.
  std::mt19937 Random(7);
  std::uniform_int_distribution<int> Step(-300, 300);
  std::vector<PointEntity> Scan;
  for (int I = 0; I < 4000; ++I) {
    // X steps of 0.0049 lie under the tolerance and Y steps of 0.0051 lie over it. A jitter of 0
    // to 2e-9 puts values just either side of cell and tolerance borders.
    const long double X = Step(Random) * 0.0049L + (Random() % 3) * 1e-9L;
    const long double Y = Step(Random) * 0.0051L;
    bool Near = false;
    // NearlyEqual(100, ...) is the reference test. The scan keeps the first point seen, so the
    // index must match the order as well as the count.
    for (const PointEntity& P : Scan)
      if (NearlyEqual(100, P.X, X) && NearlyEqual(100, P.Y, Y))
        Near = true;
    if (!Near)
      Scan.push_back(PointEntity{X, Y, 0, 1, 0, 0, 0});
    M.AddPoint(0, 0, X, Y, 0, 0, 0);
  }
  ASSERT_EQ(E().Points.size(), Scan.size());
  for (std::size_t I = 0; I < Scan.size(); ++I) {
    EXPECT_EQ(E().Points[I].X, Scan[I].X);
    EXPECT_EQ(E().Points[I].Y, Scan[I].Y);
  }
}

// The merge must see points moved or added without going through AddPoint.
TEST_F(ModelTest, AddPointSeesPointsChangedBehindItsBack) {
  M.AddPoint(0, 0, 0, 0, 0, 0, 0);
  // moved by a block operation
  M.TranslateBlock(0, -5, -5);
  // After TranslateBlock(0, -5, -5) the first point is found near (5, 5), and the origin is free,
  // so the next point is kept.
  M.AddPoint(0, 0, 5.001L, 5.001L, 0, 0, 0);
  EXPECT_EQ(E().Points.size(), 1u);
  M.AddPoint(0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(E().Points.size(), 2u);
  // added directly to the list
  E().Points.push_back(PointEntity{100, 100, 0, 1, 0, 0, 0});
  // A point pushed straight into the list at (100, 100) still catches one 0.005 away in both
  // coordinates.
  M.AddPoint(0, 0, 100.005L, 99.995L, 0, 0, 0);
  EXPECT_EQ(E().Points.size(), 3u);
  // a list emptied and refilled in place
  E().Points.clear();
  E().Points.push_back(PointEntity{7, 7, 0, 1, 0, 0, 0});
  // After clear and refill, only the refilled point at (7, 7) counts.
  M.AddPoint(0, 0, 7, 7.001L, 0, 0, 0);
  EXPECT_EQ(E().Points.size(), 1u);
  // each block has its own points
  M.AddBlock("B");
  // The last argument picks block 1, and block 0's point at (7, 7) does not suppress this one.
  M.AddPoint(0, 0, 7, 7, 0, 0, 1);
  EXPECT_EQ(E(1).Points.size(), 1u);
  EXPECT_EQ(E(1).Points[0].Block, 1);
}

// NaN compares unequal to everything, so both NaN points stay. The infinite point stays, and only
// the second identical 1e300 point merges, giving 4.
TEST_F(ModelTest, PointsThatAreNoNumbersAreKeptAndHarmless) {
  M.AddPoint(0, 0, kNaN, 0, 0, 0, 0);
  M.AddPoint(0, 0, kNaN, 0, 0, 0, 0);
  M.AddPoint(0, 0, kInf, kInf, 0, 0, 0);
  M.AddPoint(0, 0, 1e300L, -1e300L, 0, 0, 0);
  M.AddPoint(0, 0, 1e300L, -1e300L, 0, 0, 0);
  EXPECT_EQ(E().Points.size(), 4u);
}

// The grid is 400 by 250 with a spacing of 0.05, so no two points lie within a hundredth. The last
// point is 0.001 from (0.05, 0.05) and merges.
TEST_F(ModelTest, ManyPointsAddQuickly) {
  // A block of 100,000 distinct points (no timing here: a full scan per point
  // would take minutes, the index takes a moment).
  for (int I = 0; I < 100000; ++I)
    M.AddPoint(0, 0, (I % 400) * 0.05L, (I / 400) * 0.05L, 0, 0, 0);
  EXPECT_EQ(E().Points.size(), 100000u);
  M.AddPoint(0, 0, 0.051L, 0.049L, 0, 0, 0);
  EXPECT_EQ(E().Points.size(), 100000u);
}

// A last vertex within 0.005 of the first is removed and the polyline is marked closed.
TEST_F(ModelTest, AddPolylineClosingRules) {
  const std::vector<PolylineVertex> Square{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0.005L, 0, 0}};
  M.AddPolyline(Square, 0, 1, 2, 3, 0, false);
  ASSERT_EQ(E().Polylines.size(), 1u);
  EXPECT_EQ(E().Polylines[0].Vertices.size(), 3u);
  EXPECT_TRUE(E().Polylines[0].Closed);

  // With a non-zero third field, a last vertex 0.1 from the first is removed and the polyline
  // closes. With a zero third field the same vertex stays and the polyline stays open.
  M.AddPolyline({{0, 0, 0}, {10, 0, 0}, {0.1L, 0.1L, 0.5f}}, 0, 1, 2, 3, 0, false);
  EXPECT_EQ(E().Polylines[1].Vertices.size(), 2u);
  EXPECT_TRUE(E().Polylines[1].Closed);

  M.AddPolyline({{0, 0, 0}, {10, 0, 0}, {0.1L, 0.1L, 0}}, 0, 1, 2, 3, 0, false);
  EXPECT_EQ(E().Polylines[2].Vertices.size(), 3u);
  EXPECT_FALSE(E().Polylines[2].Closed);

  // an arc ending 0.2 away is not closing (strictly below 0.2 only)
  M.AddPolyline({{0, 0, 0}, {10, 0, 0}, {0.2L, 0, 0.5f}}, 0, 1, 2, 3, 0, false);
  EXPECT_EQ(E().Polylines[3].Vertices.size(), 3u);

  // the given flag is kept otherwise
  M.AddPolyline({{0, 0, 0}, {10, 0, 0}, {5, 5, 0}}, 2.5L, 1, 2, 3, 0, true);
  EXPECT_TRUE(E().Polylines[4].Closed);
  EXPECT_EQ(E().Polylines[4].Elevation, 2.5L);

  // degenerate lists are stored as given
  M.AddPolyline({}, 0, 1, 2, 3, 0, false);
  EXPECT_TRUE(E().Polylines[5].Vertices.empty());
  M.AddPolyline({{4, 4, 0}}, 0, 1, 2, 3, 0, false);
  EXPECT_EQ(E().Polylines[6].Vertices.size(), 1u);
  EXPECT_FALSE(E().Polylines[6].Closed);
}

// An end at or below the start is raised by whole turns of kTwoPi until it lies above. Start 1 and
// end 1 give 1 + 2π, and end -20 needs four turns to pass 0.
TEST_F(ModelTest, AddEllipseKeepsEndAboveStart) {
  M.AddEllipse(1, 2, 0, 0, 4, 1, 0.5L, 1, 1, 0, 0);
  EXPECT_EQ(E().Ellipses[0].EndAngle, 1 + kTwoPi);
  M.AddEllipse(1, 2, 0, 0, 4, 1, 0.5L, 0, -20, 0, 0);
  long double Expected = -20;
  for (int I = 0; I < 4; ++I)
    Expected += kTwoPi;
  EXPECT_EQ(E().Ellipses[1].EndAngle, Expected);
  EXPECT_EQ(E().Ellipses[1].StartAngle, 0);
  M.AddEllipse(1, 2, 0, 0, 4, 1, 0, 0, 1.5L, 0, 0);
  EXPECT_EQ(E().Ellipses[2].EndAngle, 1.5L);
  EXPECT_EQ(E().Ellipses[2].MajorRadius, 4);
  EXPECT_EQ(E().Ellipses[2].Rotation, 0);
}

// Huge and non-finite angles must not fail or hang, and all eight ellipses are stored.
TEST_F(ModelTest, AddEllipseEndsForAnyAngles) {
  const long double Cases[][2] = {{0, -1e30L}, {1e30L, 0}, {1e30L, -1e30L}, {0, -kInf},
                                  {kInf, 0},   {kNaN, 0},  {0, kNaN},       {-1e6L, -1e7L}};
  for (const auto& C : Cases)
    M.AddEllipse(0, 0, 0, 0, 1, 1, 0, C[0], C[1], 0, 0);
  ASSERT_EQ(E().Ellipses.size(), std::size(Cases));
  // finite spans still end above their start
  EXPECT_GT(E().Ellipses[0].EndAngle, E().Ellipses[0].StartAngle);
  EXPECT_GT(E().Ellipses[7].EndAngle, E().Ellipses[7].StartAngle);
  // Start -1e6 and end -1e7 still give a span of at most one turn, with 1e-6 allowed for rounding.
  EXPECT_LE(E().Ellipses[7].EndAngle - E().Ellipses[7].StartAngle, kTwoPi + 1e-6L);
}

TEST_F(ModelTest, OtherAddersStoreTheirFields) {
  M.AddInsert(4, 3, 1, 2, 3, 2, -1, 1, 0.5L, 6, 0);
  const InsertEntity& I = E().Inserts[0];
  EXPECT_EQ(I.BlockIndex, 2);
  // Scales are kept as read, including a negative one.
  EXPECT_EQ(I.ScaleXAsRead, 2);
  EXPECT_EQ(I.ScaleYAsRead, -1);
  EXPECT_EQ(I.Rotation, 0.5L);
  EXPECT_EQ(I.Colour, 4);
  EXPECT_EQ(I.Layer, 6);

  InlineFont Font;
  Font.FontName = "Arial";
  Font.Flags = 3;
  M.AddText("Hello", Font, 1, 2, 0.5L, 90, 7, 1, 0);
  EXPECT_EQ(E().Texts[0].Text, "Hello");
  EXPECT_EQ(E().Texts[0].Font.FontName, "Arial");
  EXPECT_EQ(E().Texts[0].Rotation, 90);

  M.AddArc(1, 2, 3, 4, 5, 0.1L, 0.2L, 6, 0);
  EXPECT_EQ(E().Arcs[0].EndAngle, 0.2L);
  M.AddCircle(1, 2, 3, 4, 5, 6, 0);
  EXPECT_EQ(E().Circles[0].Radius, 5);
  M.AddRectangle(1, 99, 0, 0, 0, 4, 3, 0, 4, 3, 0.25L, 2, 3, 0);
  EXPECT_EQ(E().Rectangles[0].RectHeight, 3);
  EXPECT_EQ(E().Rectangles[0].Angle, 0.25L);
  M.AddMLine({{0, 0, 0}, {1, 1, 0}}, 2, 0, 1, 2, 3, 0, true);
  EXPECT_EQ(E().MLines[0].Vertices.size(), 2u);
  EXPECT_TRUE(E().MLines[0].Closed);
  EXPECT_EQ(E().MLines[0].Scale, 2);
}

TEST_F(ModelTest, AddDimensionDefaultsTheTextToTheMiddle) {
  M.AddDimension("10", "", 2e17L, 0, 0, 0, 9, 0, -1, 9, 10, -1, 9, 10, 4, 9, 0.25L, 0.18L, 1, 2, 3,
                 4, 5, 0);
  const DimensionEntity& D = E().Dimensions[0];
  // A text X of 2e17 is not kept: the text is placed at (5, 2). The second call keeps its given X
  // of 3.
  EXPECT_EQ(D.TextX, 5);
  EXPECT_EQ(D.TextY, 2);
  EXPECT_EQ(D.P0.Z, 0);  // Z values are dropped
  EXPECT_EQ(D.P3.X, 10);
  EXPECT_EQ(D.ArrowSize, 0.18L);
  EXPECT_EQ(D.Colour, 4);
  M.AddDimension("10", "<>", 3, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0);
  EXPECT_EQ(E().Dimensions[1].TextX, 3);
  EXPECT_EQ(E().Dimensions[1].OverrideText, "<>");
}

TEST_F(ModelTest, AddersIgnoreABlockThatDoesNotExist) {
  // Only block 0 exists, so -1, 1 and 1000 are all missing. Every adder stores nothing and no
  // block is created.
  for (const int32_t Block : {-1, 1, 1000}) {
    M.AddLine(0, 0, 0, 0, 0, 1, 1, 0, 0, 0, Block);
    M.AddPoint(0, 0, 0, 0, 0, 0, Block);
    M.AddArc(0, 0, 0, 0, 1, 0, 1, 0, Block);
    M.AddCircle(0, 0, 0, 0, 1, 0, Block);
    M.AddEllipse(0, 0, 0, 0, 1, 1, 0, 0, 1, 0, Block);
    M.AddRectangle(0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, Block);
    M.AddMLine({}, 1, 0, 0, 0, 0, Block, false);
    M.AddPolyline({}, 0, 0, 0, 0, Block, false);
    M.AddInsert(0, 1, 0, 0, 0, 1, 1, 1, 0, 0, Block);
    M.AddText("x", InlineFont{}, 0, 0, 1, 0, 0, 0, Block);
    M.AddDimension("", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, Block);
  }
  EXPECT_EQ(M.Blocks.size(), 1u);
  EXPECT_EQ(M.TotalEntityCount(), 0);
}

}  // namespace
}  // namespace tvx
