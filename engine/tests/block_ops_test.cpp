#include "engine/model/block_ops.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/model/geometry.h"

namespace tvx {
namespace {

void ExpectNear(long double Actual, long double Expected, double Tolerance = 1e-9) {
  EXPECT_NEAR(static_cast<double>(Actual), static_cast<double>(Expected), Tolerance);
}

// Model space plus block 1 holding one entity of every kind.
class BlockOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    M.AddLayer("ON", 1, true, true, 0);
    M.AddLayer("OFF", 2, false, true, 0);
    M.AddBlock("");
    M.AddBlock("B");
    M.AddPoint(0, 1, 1, 2, 3, 0, 1);
    M.AddLine(0, 0, 1, 0, 0, 2, 0, 0, 1, 0, 1);
    M.AddRectangle(0, 0, 1, 1, 0, 3, 2, 0, 2, 1, 0.5L, 1, 0, 1);
    M.AddPolyline({{1, 0, 0.5f}, {2, 0, 0}, {2, 1, 0}}, 0, 0, 1, 0, 1, false);
    M.AddMLine({{1, 1, 7}, {2, 2, 7}}, 1, 0, 0, 1, 0, 1, false);
    M.AddEllipse(0, 1, 1, 0, 4, 1, 0, 0, 1, 0, 1);
    M.AddArc(0, 1, 1, 0, 1, 0, kPi / 2, 0, 1);
    M.AddCircle(0, 1, 1, 1, 1, 0, 1);
    M.AddText("AB", InlineFont{}, 1, 0, 1, 10, 1, 0, 1);
    M.AddDimension("1", "", 5, 5, 1, 0, 0, 1, 1, 0, 2, 1, 0, 2, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1);
    M.AddInsert(1, 1, 3, 4, 0, 2, 2, 1, 0.3L, 0, 1);  // inserts are never moved
  }
  EntityLists& E(int32_t B = 1) { return M.Blocks[static_cast<std::size_t>(B)].Entities; }
  DrawingModel M;
};

TEST_F(BlockOpsTest, TranslateBlockSubtractsFromEveryPosition) {
  M.TranslateBlock(1, 1, -1);
  ExpectNear(E().Points[0].X, 0);
  ExpectNear(E().Points[0].Y, 3);
  EXPECT_EQ(E().Points[0].Z, 3);
  ExpectNear(E().Lines[0].X2, 1);
  ExpectNear(E().Lines[0].Y2, 1);
  ExpectNear(E().Rectangles[0].X2, 2);
  ExpectNear(E().Rectangles[0].Y2, 3);
  ExpectNear(E().Polylines[0].Vertices[2].Y, 2);
  ExpectNear(E().MLines[0].Vertices[1].X, 1);
  EXPECT_EQ(E().MLines[0].Vertices[1].Z, 7);
  ExpectNear(E().Ellipses[0].X, 0);
  ExpectNear(E().Arcs[0].Y, 1);
  ExpectNear(E().Circles[0].X, 0);
  ExpectNear(E().Texts[0].Y, 1);
  ExpectNear(E().Dimensions[0].P2.X, 1);
  ExpectNear(E().Dimensions[0].P2.Y, 2);
  EXPECT_EQ(E().Dimensions[0].TextX, 5);  // the text position stays
  EXPECT_EQ(E().Inserts[0].X, 3);
}

TEST_F(BlockOpsTest, RotateBlockTurnsPositionsAndAngles) {
  M.RotateBlock(1, kPi / 2);
  EXPECT_EQ(M.Blocks[1].Rotation, kPi / 2);
  ExpectNear(E().Lines[0].X1, 0);
  ExpectNear(E().Lines[0].Y1, 1);
  ExpectNear(E().Lines[0].X2, 0);
  ExpectNear(E().Lines[0].Y2, 2);
  ExpectNear(E().Texts[0].Rotation, 100, 1e-4);
  ExpectNear(E().Arcs[0].StartAngle, kPi / 2);
  ExpectNear(E().Arcs[0].EndAngle, kPi);
  ExpectNear(E().Ellipses[0].Rotation, kPi / 2);
  ExpectNear(E().Ellipses[0].StartAngle, -kPi / 2);
  ExpectNear(E().Ellipses[0].EndAngle, 1 - kPi / 2);
  EXPECT_EQ(E().Rectangles[0].Angle, 0.5L);
  ExpectNear(E().Dimensions[0].P3.X, 0);
  ExpectNear(E().Dimensions[0].P3.Y, 2);
  EXPECT_EQ(E().Inserts[0].Rotation, 0.3L);
  // set, not added
  M.RotateBlock(1, 0.25L);
  EXPECT_EQ(M.Blocks[1].Rotation, 0.25L);
}

TEST(BlockOps, RotatePoint) {
  long double X = 2, Y = 0;
  DrawingModel::RotatePoint(X, Y, kPi);
  ExpectNear(X, -2);
  ExpectNear(Y, 0);
}

TEST_F(BlockOpsTest, ScaleBlockStretchesSizesByTheirRules) {
  M.ScaleBlock(1, 2, 2);
  ExpectNear(E().Circles[0].Radius, 2);
  ExpectNear(E().Ellipses[0].MajorRadius, 8);
  ExpectNear(E().Ellipses[0].MinorRadius, 2);
  ExpectNear(E().Arcs[0].Radius, 2);
  ExpectNear(E().Texts[0].Height, 2);
  ExpectNear(E().Lines[0].X2, 4);
  ExpectNear(E().Rectangles[0].Y2, 4);
  EXPECT_EQ(E().Rectangles[0].RectWidth, 2);  // sides stay
  EXPECT_EQ(E().Polylines[0].Vertices[0].Bulge, 0.5f);
  ExpectNear(E().Arcs[0].EndAngle, kPi / 2);
}

// The two ends of an ellipse of the model, start first: the model keeps
// the directions of its ends mirrored (2π minus the direction, turned back
// by the rotation), end and start exchanged.
void EllipseEnds(const EllipseEntity& El, long double& X1, long double& Y1, long double& X2,
                 long double& Y2) {
  auto at = [&](long double D, long double& X, long double& Y) {
    const long double A = El.MajorRadius, B = El.MinorRadius;
    const long double R = A * B / std::hypot(B * std::cos(D), A * std::sin(D));
    X = El.X + R * std::cos(D + El.Rotation);
    Y = El.Y + R * std::sin(D + El.Rotation);
  };
  at(kTwoPi - El.EndAngle - El.Rotation, X1, Y1);
  at(kTwoPi - El.StartAngle - El.Rotation, X2, Y2);
}

TEST_F(BlockOpsTest, ScaledUnevenlyRoundShapesBecomeEllipses) {
  M.ScaleBlock(1, 2, 3);
  EXPECT_TRUE(E().Circles.empty());
  EXPECT_TRUE(E().Arcs.empty());
  ASSERT_EQ(E().Ellipses.size(), 3u);
  // The ellipse 4 by 1 along X stays along X, 8 by 3.
  ExpectNear(E().Ellipses[0].MajorRadius, 8);
  ExpectNear(E().Ellipses[0].MinorRadius, 3);
  // The circle of radius 1 at (1, 1): 3 along Y by 2, at (2, 3).
  const EllipseEntity& C = E().Ellipses[1];
  ExpectNear(C.X, 2);
  ExpectNear(C.Y, 3);
  ExpectNear(C.MajorRadius, 3);
  ExpectNear(C.MinorRadius, 2);
  ExpectNear(std::fabs(std::sin(C.Rotation)), 1);
  ExpectNear(C.EndAngle - C.StartAngle, kTwoPi);
  // The quarter arc of radius 1 at (1, 0) from (2, 0) to (1, 1) runs from
  // (4, 0) to (2, 3).
  const EllipseEntity& A = E().Ellipses[2];
  long double X1, Y1, X2, Y2;
  EllipseEnds(A, X1, Y1, X2, Y2);
  ExpectNear(X1, 4, 1e-6);
  ExpectNear(Y1, 0, 1e-6);
  ExpectNear(X2, 2, 1e-6);
  ExpectNear(Y2, 3, 1e-6);
  // Polyline arcs become short straight segments through the scaled arc.
  const auto& V = E().Polylines[0].Vertices;
  ASSERT_GT(V.size(), 3u);
  for (const PolylineVertex& P : V)
    EXPECT_EQ(P.Bulge, 0);
}

TEST_F(BlockOpsTest, MirroredEllipseArcKeepsItsEndsMirrored) {
  long double X1, Y1, X2, Y2;
  EllipseEnds(E().Ellipses[0], X1, Y1, X2, Y2);
  M.ScaleBlock(1, -1, 1);
  long double U1, V1, U2, V2;
  EllipseEnds(E().Ellipses[0], U1, V1, U2, V2);
  // Mirrored, the arc runs the other way: its start is the old end.
  ExpectNear(U1, -X2, 1e-6);
  ExpectNear(V1, Y2, 1e-6);
  ExpectNear(U2, -X1, 1e-6);
  ExpectNear(V2, Y1, 1e-6);
}

TEST_F(BlockOpsTest, MirroringFlipsBulgesAndRecomputesArcs) {
  M.ScaleBlock(1, -1, 1);
  EXPECT_EQ(E().Polylines[0].Vertices[0].Bulge, -0.5f);
  // the quarter arc 0..pi/2 mirrored in X runs from pi/2 to pi
  ExpectNear(E().Arcs[0].StartAngle, kPi / 2, 1e-6);
  ExpectNear(E().Arcs[0].EndAngle, kPi, 1e-6);
  ExpectNear(E().Arcs[0].X, -1);
  ExpectNear(E().Circles[0].Radius, 1);
  ExpectNear(E().Texts[0].Height, 1);
}

TEST_F(BlockOpsTest, TurningHalfRoundKeepsBulgesAndArcOrder) {
  M.ScaleBlock(1, -1, -1);
  EXPECT_EQ(E().Polylines[0].Vertices[0].Bulge, 0.5f);
  // 0..pi/2 turned half round is pi..3pi/2, exchanged twice: same order
  ExpectNear(E().Arcs[0].StartAngle, kPi, 1e-6);
  ExpectNear(E().Arcs[0].EndAngle, 3 * kPi / 2, 1e-6);
}

TEST_F(BlockOpsTest, SetEntitiesBlockWritesTheOwner) {
  M.SetEntitiesBlock(1, 9);
  EXPECT_EQ(E().Points[0].Block, 9);
  EXPECT_EQ(E().Lines[0].Block, 9);
  EXPECT_EQ(E().Rectangles[0].Block, 9);
  EXPECT_EQ(E().Polylines[0].Block, 9);
  EXPECT_EQ(E().MLines[0].Block, 9);
  EXPECT_EQ(E().Ellipses[0].Block, 9);
  EXPECT_EQ(E().Arcs[0].Block, 9);
  EXPECT_EQ(E().Circles[0].Block, 9);
  EXPECT_EQ(E().Texts[0].Block, 9);
}

TEST_F(BlockOpsTest, MergeEntitiesAppendsCopies) {
  M.AddLine(0, 0, 5, 5, 0, 6, 6, 0, 1, 0, 0);
  M.MergeEntities(E(0), E(1));
  EXPECT_EQ(E(0).Lines.size(), 2u);
  EXPECT_EQ(E(0).Lines[0].X1, 5);  // the target's own first
  EXPECT_EQ(E(0).Lines[1].Block, 1);
  EXPECT_EQ(M.BlockEntityCount(0), M.BlockEntityCount(1) + 1);
  // the copy owns its vertices
  E(0).Polylines[0].Vertices[0].X = 100;
  EXPECT_EQ(E(1).Polylines[0].Vertices[0].X, 1);
  // into itself: doubled
  const int32_t Before = M.BlockEntityCount(1);
  M.MergeEntities(E(1), E(1));
  EXPECT_EQ(M.BlockEntityCount(1), 2 * Before);
}

TEST(BlockOps, DeleteBlockRemovesAndRenumbersReferences) {
  DrawingModel M;
  for (int I = 0; I < 5; ++I)
    M.AddBlock(I == 0 ? "" : "B" + std::to_string(I));
  M.AddInsert(0, 3, 0, 0, 0, 1, 1, 1, 0, 0, 0);  // block 2
  M.AddInsert(0, 5, 0, 0, 0, 1, 1, 1, 0, 0, 0);  // block 4
  M.AddInsert(0, 2, 0, 0, 0, 1, 1, 1, 0, 0, 3);  // block 1, from block 3
  M.AddInsert(0, 3, 0, 0, 0, 1, 1, 1, 0, 0, 3);  // block 2, from block 3
  M.DeleteBlock(2);
  ASSERT_EQ(M.Blocks.size(), 4u);
  EXPECT_EQ(M.Blocks[2].Name, "B3");
  EXPECT_EQ(M.Blocks[2].Index, 3);  // Index fields are left alone
  ASSERT_EQ(M.Blocks[0].Entities.Inserts.size(), 1u);
  EXPECT_EQ(M.Blocks[0].Entities.Inserts[0].BlockIndex, 3);
  ASSERT_EQ(M.Blocks[2].Entities.Inserts.size(), 1u);
  EXPECT_EQ(M.Blocks[2].Entities.Inserts[0].BlockIndex, 1);
  // no such block: nothing happens
  M.DeleteBlock(4);
  M.DeleteBlock(-1);
  EXPECT_EQ(M.Blocks.size(), 4u);
}

TEST(BlockOps, RowCounts) {
  DrawingModel M;
  M.AddLayer("ON", 1, true, true, 0);
  M.AddLayer("OFF", 1, false, true, 0);
  M.AddBlock("");
  M.AddBlock("B");
  const int32_t Layer = 0;
  for (int32_t L : {Layer}) {
    M.AddPolyline({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 4, 0}}, 0, 0, 0, L, 1, false);
    M.AddPolyline({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 4, 0}}, 0, 0, 0, L, 1, true);
    M.AddRectangle(0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, L, 1);
    M.AddDimension("", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, L, 1);
  }
  EXPECT_EQ(M.BlockRowCount(1), 14);
  EXPECT_EQ(M.VisibleBlockRowCount(1), 14);
  EXPECT_EQ(M.BlockShapeCount(1), 4);
  M.Layers[0].On = false;
  EXPECT_EQ(M.VisibleBlockRowCount(1), 0);
  EXPECT_EQ(M.BlockRowCount(1), 14);
  M.Layers[0].On = true;

  // one row each for the rest; inserts count only when every layer counts
  M.AddLine(0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  M.AddPoint(0, 0, 5, 5, 0, 0, 1);
  M.AddArc(0, 0, 0, 0, 1, 0, 1, 0, 1);
  M.AddCircle(0, 0, 0, 0, 1, 0, 1);
  M.AddEllipse(0, 0, 0, 0, 2, 1, 0, 0, 1, 0, 1);
  M.AddText("t", InlineFont{}, 0, 0, 1, 0, 0, 0, 1);
  M.AddMLine({{0, 0, 0}, {1, 1, 0}}, 1, 0, 0, 0, 0, 1, false);
  M.AddInsert(0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1);
  EXPECT_EQ(M.BlockRowCount(1), 22);
  EXPECT_EQ(M.VisibleBlockRowCount(1), 21);
  EXPECT_EQ(M.BlockShapeCount(1), 11);
  EXPECT_EQ(M.BlockEntityCount(1), 12);

  // entities on the "OFF" layer, and on a layer the model does not have
  M.AddLine(0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0);
  M.AddLine(0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0);  // index equal to the layer count
  M.AddLine(0, 0, 0, 0, 0, 3, 0, 0, 0, -4, 0);
  EXPECT_EQ(M.VisibleBlockRowCount(0), 2);
  EXPECT_EQ(M.RowCount(false), 25);
  EXPECT_EQ(M.RowCount(true), 23);
  EXPECT_EQ(M.TotalEntityCount(), 15);

  // copies (Index not their position) are not counted as used
  M.AddBlock("COPY");
  M.AddLine(0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2);
  M.Blocks[2].Index = 1;
  EXPECT_EQ(M.UsedBlockCount(), 1);
  EXPECT_EQ(M.UsedBlocksRowCount(), 21);
  // counts of a block that does not exist are 0
  EXPECT_EQ(M.BlockRowCount(7), 0);
  EXPECT_EQ(M.BlockEntityCount(-1), 0);
}

TEST(BlockOps, AnOpenPolylineWithoutVerticesNeedsNoRow) {
  DrawingModel M;
  M.AddBlock("");
  M.AddPolyline({}, 0, 0, 0, 0, 0, false);
  EXPECT_EQ(M.BlockRowCount(0), 0);
  EXPECT_EQ(M.VisibleBlockRowCount(0), 0);
}

TEST(BlockOps, OperationsOnMissingBlocksDoNothing) {
  DrawingModel M;
  M.AddBlock("");
  M.TranslateBlock(3, 1, 1);
  M.RotateBlock(-1, 1);
  M.ScaleBlock(9, 2, 2);
  M.SetEntitiesBlock(5, 5);
  EXPECT_EQ(M.Blocks.size(), 1u);
}

}  // namespace
}  // namespace tvx
