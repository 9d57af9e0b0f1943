/*
 * Checks how DrawingModel normalises a drawing's blocks. Normalize expands each insert found
 * inside a block into that block's own entities and drops inserts of unknown, self-inserting or
 * looping blocks. It removes blocks that nothing reaches or that hold nothing, renumbers the rest,
 * and bakes model-space rotations and scales into block copies, all within an entity budget. The
 * NormalizeTest fixture gives each test a visible layer 0, a hidden layer 1 and model space as
 * block 0, so the blocks a test adds start at index 1. Other tests exercise the pieces Normalize
 * relies on: extents, sorting, text and dimension clean-up, and small geometry routines.
 */
#include "engine/model/normalize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/dxf/dxf_reader.h"
#include "engine/model/geometry.h"
#include "engine/model/units.h"

namespace tvx {
namespace {

// Starting value for an empty box: minimums at plus infinity and maximums at minus infinity. The
// first point grown in then sets all four, and a box still holding these values means nothing was
// measured.
constexpr long double kInf = std::numeric_limits<long double>::infinity();

// EXPECT_NEAR works on double, so long double values are narrowed first. The 1e-6 default suits
// unit-sized coordinates; callers widen it for sampled or rounded results.
void ExpectNear(long double Actual, long double Expected, double Tolerance = 1e-6) {
  EXPECT_NEAR(static_cast<double>(Actual), static_cast<double>(Expected), Tolerance);
}

// Tests give turns in degrees, while AddInsert takes radians; for example, 90 becomes kPi / 2.
long double DegreesToRad(long double D) {
  return D * kPi / 180;
}

// A model with a visible layer 0 and a hidden layer 1, and model space.
class NormalizeTest : public ::testing::Test {
 protected:
  // Order matters here. The layers get indexes 0 and 1, which the Layer arguments refer to, and
  // the unnamed block becomes index 0, model space, before any test adds its own blocks.
  void SetUp() override {
    M.AddLayer("0", 7, true, true, 0);
    M.AddLayer("HIDDEN", 7, false, true, 0);
    M.AddBlock("");
  }
  // Unchecked access by index. After Normalize, the index must be one that survived renumbering.
  EntityLists& E(int32_t B) { return M.Blocks[static_cast<std::size_t>(B)].Entities; }
  void Line(int32_t B, long double X1, long double Y1, long double X2, long double Y2,
            int32_t Layer = 0) {
    // Adds a line at z 0 to block B, on layer 0 unless a test asks for the hidden layer 1.
    M.AddLine(0, 0, X1, Y1, 0, X2, Y2, 0, 1, Layer, B);
  }
  // Insert of block `Target` into block `Owner`.
  void Insert(int32_t Owner, int32_t Target, long double X, long double Y, long double Degrees = 0,
              long double Sx = 1, long double Sy = 1, int32_t Layer = 0) {
    // Passes the target as Target + 1, matching AddInsert's block argument as every direct
    // AddInsert call in this file does. The insert's z is 0, its z scale is 1, and Degrees is
    // turned into radians.
    M.AddInsert(1, Target + 1, X, Y, 0, Sx, Sy, 1, DegreesToRad(Degrees), Layer, Owner);
  }
  // Empties a box before BlockExtents grows it. Only the four references are touched.
  void Box(long double& MinX, long double& MinY, long double& MaxX, long double& MaxY) {
    MinX = kInf;
    MinY = kInf;
    MaxX = -kInf;
    MaxY = -kInf;
  }
  // Fresh for each test, since gtest builds a new fixture per test.
  DrawingModel M;
};

// A model with no blocks, and one whose model space is empty, both fall back to extents (0, 0) to
// (10, 10). Normalising keeps model space even when it is empty.
TEST(Normalize, EmptyModelsGetTheDefaultExtents) {
  DrawingModel None;
  None.Normalize(true);
  EXPECT_EQ(None.Xmin, 0);
  EXPECT_EQ(None.Ymin, 0);
  EXPECT_EQ(None.Xmax, 10);
  EXPECT_EQ(None.Ymax, 10);

  DrawingModel Empty;
  Empty.AddBlock("");
  Empty.Normalize(false);
  EXPECT_EQ(Empty.Blocks.size(), 1u);
  EXPECT_EQ(Empty.Xmin, 0);
  EXPECT_EQ(Empty.Ymax, 10);
  EXPECT_FALSE(Empty.IgnoreLayerState);
}

// B holds a line at y 5 and an insert of A at (10, 0), and only model space inserts B. A is
// reached only through B, so it is merged in and removed. B moves from index 2 to 1, and its Index
// field and the model-space insert follow.
TEST_F(NormalizeTest, NestedBlockIsExpandedIntoItsUser) {
  const int32_t A = M.AddBlock("A");
  const int32_t B = M.AddBlock("B");
  Line(A, 0, 0, 1, 0);
  Line(B, 0, 5, 1, 5);
  Insert(B, A, 10, 0);
  Insert(0, B, 100, 100);
  M.Normalize(true);
  ASSERT_EQ(M.Blocks.size(), 2u);
  EXPECT_EQ(M.Blocks[1].Name, "B");
  EXPECT_EQ(M.Blocks[1].Index, 1);
  ASSERT_EQ(E(0).Inserts.size(), 1u);
  EXPECT_EQ(E(0).Inserts[0].BlockIndex, 1);
  ASSERT_EQ(E(1).Lines.size(), 2u);
  EXPECT_TRUE(E(1).Inserts.empty());
  // equal lengths keep their order: B's own line, then A's moved by (10, 0)
  EXPECT_EQ(E(1).Lines[0].Y1, 5);
  // A's line (0, 0)-(1, 0) is moved to (10, 0)-(11, 0). B's lines span y 0..5, placed at (100,
  // 100), which gives Xmin 100 and Ymax 105.
  ExpectNear(E(1).Lines[1].X1, 10);
  ExpectNear(E(1).Lines[1].X2, 11);
  ExpectNear(M.Xmin, 100);
  ExpectNear(M.Ymax, 105);
}

TEST_F(NormalizeTest, ThreeLevelsOfNestingArePlacedThroughEveryInsert) {
  // C is defined before B and B before A, so C meets B's insert of A
  // before B itself is expanded.
  const int32_t C = M.AddBlock("C");
  const int32_t B = M.AddBlock("B");
  const int32_t A = M.AddBlock("A");
  Line(A, 0, 0, 1, 0);
  Insert(B, A, 10, 0);
  // Traced for the end point: (1, 0) becomes (11, 0) in B, is scaled by 2 to (22, 0), turned 90
  // degrees to (0, 22) and moved by (100, 0) to (100, 22). The start (10, 0) likewise ends at
  // (100, 20).
  Insert(C, B, 100, 0, 90, 2, 2);
  Insert(0, C, 0, 0);
  M.Normalize(true);
  ASSERT_EQ(M.Blocks.size(), 2u);
  EXPECT_EQ(M.Blocks[1].Name, "C");
  ASSERT_EQ(E(1).Lines.size(), 1u);
  // A's line, scaled by 2 and turned by 90 degrees with B, at B's (10, 0)
  const LineEntity& L = E(1).Lines[0];
  ExpectNear(L.X1, 100);
  ExpectNear(L.Y1, 20);
  ExpectNear(L.X2, 100);
  ExpectNear(L.Y2, 22);
}

TEST_F(NormalizeTest, MirroredParentTurnsNestedInsertsBack) {
  const int32_t C = M.AddBlock("C");
  const int32_t B = M.AddBlock("B");
  const int32_t A = M.AddBlock("A");
  Line(A, 0, 0, 1, 0);
  Insert(B, A, 10, 0, 90);  // A's line points up, at (10, 0)
  // B's insert turns A's line to run from (10, 0) up to (10, 1). Mirroring B in x sends these
  // points to (-10, 0) and (-10, 1), so the line is expected still to point up.
  Insert(C, B, 0, 0, 0, -1, 1);
  Insert(0, C, 0, 0);
  M.Normalize(true);
  ASSERT_EQ(E(1).Lines.size(), 1u);
  const LineEntity& L = E(1).Lines[0];
  ExpectNear(L.X1, -10);
  ExpectNear(L.Y1, 0);
  ExpectNear(L.X2, -10);
  ExpectNear(L.Y2, 1);
}

// SELF inserts itself, and P and Q insert each other, while model space inserts SELF and P.
// Expansion must still stop. SELF keeps only its own line, and P takes in Q's line once. Q's
// insert of P, which would close the loop, is dropped, and Q, reached only through P, is removed.
TEST_F(NormalizeTest, BlocksThatInsertThemselvesStillEnd) {
  const int32_t Self = M.AddBlock("SELF");
  const int32_t P = M.AddBlock("P");
  const int32_t Q = M.AddBlock("Q");
  Line(Self, 0, 0, 1, 0);
  Insert(Self, Self, 5, 0);
  Line(P, 0, 0, 2, 0);
  Line(Q, 0, 0, 3, 0);
  Insert(P, Q, 0, 10);
  Insert(Q, P, 0, 20);
  Insert(0, Self, 0, 0);
  Insert(0, P, 0, 0);
  M.Normalize(true);
  ASSERT_EQ(M.Blocks.size(), 3u);
  for (std::size_t B = 1; B < M.Blocks.size(); ++B)
    EXPECT_TRUE(M.Blocks[B].Entities.Inserts.empty()) << B;
  // the self insert is dropped, the loop P -> Q -> P is cut where it closes
  EXPECT_EQ(E(1).Lines.size(), 1u);
  EXPECT_EQ(M.Blocks[2].Name, "P");
  // P's own line of length 2 and Q's line of length 3, placed at (0, 10).
  EXPECT_EQ(E(2).Lines.size(), 2u);
}

// Block indexes outside the list, whether past its end or negative, must be dropped by Normalize
// and skipped by ComputeExtents.
TEST_F(NormalizeTest, InsertsOfUnknownBlocksAreDropped) {
  const int32_t B = M.AddBlock("B");
  Line(B, 0, 0, 1, 0);
  Insert(0, B, 0, 0);
  // the reader's answer for a name it does not know: the block count
  M.AddInsert(1, static_cast<int32_t>(M.Blocks.size()) + 1, 50, 50, 0, 1, 1, 1, 0, 0, 0);
  // A negative target, placed inside block B rather than in model space.
  M.AddInsert(1, -7, 60, 60, 0, 1, 1, 1, 0, 0, B);
  // extents before normalising do not read past the block list either
  M.ComputeExtents(true);
  // Only B's line from (0, 0) to (1, 0) counts, so Xmax stays 1; neither bad insert widens the
  // box.
  ExpectNear(M.Xmax, 1);
  M.Normalize(true);
  ASSERT_EQ(E(0).Inserts.size(), 1u);
  EXPECT_EQ(E(0).Inserts[0].BlockIndex, 1);
  EXPECT_TRUE(E(1).Inserts.empty());
  ExpectNear(M.Xmax, 1);
}

// UNUSED has a line but nothing reaches it, and EMPTY is inserted but holds nothing. Both go, USED
// moves from index 3 to 1, and the insert of EMPTY leaves model space.
TEST_F(NormalizeTest, UnreachableAndEmptyBlocksGoAndIndexesFollow) {
  const int32_t Unused = M.AddBlock("UNUSED");
  const int32_t Empty = M.AddBlock("EMPTY");
  const int32_t Used = M.AddBlock("USED");
  Line(Unused, 0, 0, 1, 1);
  Line(Used, 0, 0, 1, 1);
  Insert(0, Empty, 0, 0);
  Insert(0, Used, 0, 0);
  M.Normalize(true);
  ASSERT_EQ(M.Blocks.size(), 2u);
  EXPECT_EQ(M.Blocks[1].Name, "USED");
  EXPECT_EQ(M.Blocks[1].Index, 1);
  ASSERT_EQ(E(0).Inserts.size(), 1u);
  EXPECT_EQ(E(0).Inserts[0].BlockIndex, 1);
}

TEST_F(NormalizeTest, EmptyTextsAndBlockDimensionsGo) {
  const int32_t B = M.AddBlock("B");
  // The first three texts are empty or only spaces, tabs and line breaks. " a " and the text with
  // control characters around a letter are kept, in both model space and B.
  for (const char* Text : {"  ", "\t\r\n", "", " a ", "\x01x\x1f"}) {
    M.AddText(Text, InlineFont{}, 0, 0, 1, 0, 1, 0, 0);
    M.AddText(Text, InlineFont{}, 0, 0, 1, 0, 1, 0, B);
  }
  // The last argument is the owning block: one dimension goes in model space and one in B.
  M.AddDimension("1", "", 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0);
  M.AddDimension("1", "", 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, B);
  M.DeleteEmptyTexts();
  ASSERT_EQ(E(0).Texts.size(), 2u);
  EXPECT_EQ(E(0).Texts[0].Text, " a ");
  EXPECT_EQ(E(0).Texts[1].Text, "\x01x\x1f");
  EXPECT_EQ(E(B).Texts.size(), 2u);
  // Only dimensions inside blocks go; model space keeps its own.
  M.ClearBlockDimensions();
  EXPECT_EQ(E(0).Dimensions.size(), 1u);
  EXPECT_TRUE(E(B).Dimensions.empty());
}

// A block's dimension is drawn wherever the block is inserted: each insert
// brings it into model space, placed, turned and scaled as the block.
TEST_F(NormalizeTest, BlockDimensionsComeToModelSpaceWhereTheirInsertsPlaceThem) {
  // An insert's position, its turn in degrees and its two scales.
  struct Case {
    long double X, Y, Degrees, Sx, Sy;
  };
  // Covers plain placement, a quarter turn, a mirror in x at half scale, a negative turn, and a
  // far-off point mirrored in y.
  const Case cases[] = {
      {100, 50, 0, 1, 1},     {100, 50, 90, 1, 1},  {100, 50, 0, -0.5, 0.5},
      {100, 50, -135, 0.5, 0.5}, {-3e6, 4e6, 30, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y << " turned " << c.Degrees << " scaled "
                                    << c.Sx << "," << c.Sy);
    DrawingModel Model;
    Model.AddLayer("0", 7, true, true, 0);
    Model.AddBlock("");
    const int32_t B = Model.AddBlock("DIMS");
    // In block coordinates, the checks below expect P0 at (10, 5), P1 at (0, 0), P2 at (10, 0) and
    // P3 at (0, 5), with text height 2 and text colour 3.
    Model.AddDimension("10.0000", "<> mm", 5, 5, 10, 5, 0, 0, 0, 0, 10, 0, 0, 0, 5, 0, 2, 0.15, 1,
                       2, 3, 4, 0, B);
    // A line that should stay in the block, since only dimensions move out.
    Model.AddLine(0, 0, 0, 0, 0, 10, 0, 0, 1, 0, B);
    Model.AddInsert(1, B + 1, c.X, c.Y, 0, c.Sx, c.Sy, 1, DegreesToRad(c.Degrees), 0, 0);
    ASSERT_TRUE(Model.MoveBlockDimensionsToModel());
    const EntityLists& InBlock = Model.Blocks.at(static_cast<std::size_t>(B)).Entities;
    EXPECT_TRUE(InBlock.Dimensions.empty());
    ASSERT_EQ(Model.Blocks[0].Entities.Dimensions.size(), 1u);
    const DimensionEntity& D = Model.Blocks[0].Entities.Dimensions[0];
    const long double A = DegreesToRad(c.Degrees);
    // Expected model-space position: scale by Sx and Sy, turn by the insert's angle, then move to
    // the insert point. For the 90 degree case, (10, 5) becomes (-5, 10) and then (95, 60).
    const auto Placed = [&](long double X, long double Y, const DimensionPoint& P) {
      const long double Sx = c.Sx * X, Sy = c.Sy * Y;
      EXPECT_NEAR(static_cast<double>(P.X), static_cast<double>(c.X + Sx * std::cos(A) -
                                                                Sy * std::sin(A)),
                  1e-6);
      EXPECT_NEAR(static_cast<double>(P.Y), static_cast<double>(c.Y + Sx * std::sin(A) +
                                                                Sy * std::cos(A)),
                  1e-6);
    };
    Placed(10, 5, D.P0);
    Placed(0, 0, D.P1);
    Placed(10, 0, D.P2);
    Placed(0, 5, D.P3);
    // The text point is expected halfway between the placed P0 and P3.
    EXPECT_NEAR(static_cast<double>(D.TextX), static_cast<double>((D.P0.X + D.P3.X) / 2), 1e-6);
    EXPECT_NEAR(static_cast<double>(D.TextY), static_cast<double>((D.P0.Y + D.P3.Y) / 2), 1e-6);
    // Height follows the size of the y scale, not its sign. At 0.5 the height is 1; in the case
    // mirrored in y, it is 2.
    EXPECT_NEAR(static_cast<double>(D.TextHeight), static_cast<double>(2 * std::fabs(c.Sy)),
                1e-9);
    // What it measures and shows stays the block's.
    EXPECT_EQ(D.Text, "10.0000");
    EXPECT_EQ(D.OverrideText, "<> mm");
    EXPECT_EQ(D.TextColour, 3);
    EXPECT_EQ(InBlock.Lines.size(), 1u);  // the rest stays in the block
  }
}

// Through the whole normalisation: a block holding nothing but a dimension,
// inserted twice and once more through another block, gives three
// dimensions in model space and no block.
TEST_F(NormalizeTest, DimensionsOfNestedBlocksAreKept) {
  // DIMS holds only a dimension whose P0 is at x 10. It is reached twice from model space and once
  // through OUTER at (200, 0), whose own offset (0, 50) moves it only in y. So the P0 x values are
  // expected at 10, 110 and 210.
  const int32_t Dims = M.AddBlock("DIMS");
  const int32_t Outer = M.AddBlock("OUTER");
  M.AddDimension("10.0000", "", 5, 0, 10, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 2, 0.15, 1, 2, 3, 4,
                 0, Dims);
  Insert(0, Dims, 0, 0);
  Insert(0, Dims, 100, 0);
  Insert(Outer, Dims, 0, 50);
  Insert(0, Outer, 200, 0);
  M.Normalize(true);
  ASSERT_EQ(E(0).Dimensions.size(), 3u);
  // Sorted first, as the test does not fix the order in which the dimensions arrive.
  std::vector<long double> Xs;
  for (const DimensionEntity& D : E(0).Dimensions)
    Xs.push_back(D.P0.X);
  std::sort(Xs.begin(), Xs.end());
  EXPECT_NEAR(static_cast<double>(Xs[0]), 10, 1e-9);
  EXPECT_NEAR(static_cast<double>(Xs[1]), 110, 1e-9);
  EXPECT_NEAR(static_cast<double>(Xs[2]), 210, 1e-9);
  for (std::size_t B = 1; B < M.Blocks.size(); ++B)
    EXPECT_TRUE(M.Blocks[B].Entities.Dimensions.empty()) << B;
}

// The keys noted beside each insert compare as text: "0010" sorts after "0009", and "100" before
// "20". The expected X order is 2 and 1 for block 1, then 3 and 0 (equal keys, swapped), then 5
// and 6, then 4.
TEST_F(NormalizeTest, SortInsertsOrdersByTextKey) {
  // Blocks B0 to B9 take indexes 1 to 10, so every target below exists.
  for (int I = 0; I < 10; ++I)
    M.AddBlock("B" + std::to_string(I));
  Insert(0, 2, 0, 0);       // 0: "0002;0;..."
  Insert(0, 1, 1, 0, 90);   // 1: "0001;90;..."
  Insert(0, 1, 2, 0);       // 2: "0001;0;..."
  Insert(0, 2, 3, 0);       // 3: the same key as 0
  Insert(0, 10, 4, 0);      // 4: "0010;..." after "0002;..."
  Insert(0, 9, 5, 0, 100);  // 5: "0009;100;..." before "0009;20;..."
  Insert(0, 9, 6, 0, 20);   // 6
  M.SortInserts();
  std::vector<long double> Order;
  for (const InsertEntity& I : E(0).Inserts)
    Order.push_back(I.X);
  EXPECT_EQ(Order, (std::vector<long double>{2, 1, 3, 0, 5, 6, 4}));

  // equal keys in the order the sort leaves them: this one reverses a pair
  DrawingModel Pair;
  // Three equal-keyed inserts at x 0, 1 and 2 come out as 2, 1, 0.
  Pair.AddBlock("");
  Pair.AddBlock("D");
  for (int I = 0; I < 3; ++I)
    Pair.AddInsert(1, 2, I, 0, 0, 1, 1, 1, 0, 0, 0);
  Pair.SortInserts();
  EXPECT_EQ(Pair.Blocks[0].Entities.Inserts[0].X, 2);
  EXPECT_EQ(Pair.Blocks[0].Entities.Inserts[2].X, 0);
}

// The 90 degree insert gets a copy named DOOR2 at index 2. Its line is turned to end at (0, 2),
// its entities record block 2, and its Rotation keeps the quarter turn, while the insert's own
// rotation becomes 0.
TEST_F(NormalizeTest, RotatedInsertGetsARotatedCopy) {
  const int32_t Door = M.AddBlock("DOOR");
  Line(Door, 0, 0, 2, 0);
  Insert(0, Door, 0, 0, 0);
  Insert(0, Door, 10, 0, 90);
  M.Normalize(true);
  ASSERT_EQ(M.Blocks.size(), 3u);
  EXPECT_EQ(M.Blocks[2].Name, "DOOR2");
  EXPECT_EQ(M.Blocks[2].Index, 1);
  ExpectNear(M.Blocks[2].Rotation, kPi / 2, 1e-6);
  EXPECT_EQ(M.Blocks[1].Rotation, 0);
  ExpectNear(E(1).Lines[0].X2, 2);
  ExpectNear(E(2).Lines[0].X2, 0);
  ExpectNear(E(2).Lines[0].Y2, 2);
  EXPECT_EQ(E(2).Lines[0].Block, 2);
  ASSERT_EQ(E(0).Inserts.size(), 2u);
  for (const InsertEntity& I : E(0).Inserts) {
    EXPECT_EQ(I.Rotation, 0);
    EXPECT_EQ(I.BlockIndex, I.X == 10 ? 2 : 1);
  }
  // sizes measured on every block
  ExpectNear(M.Blocks[1].Width, 2);
  // A horizontal line has no height, and a floor of 0.1 is expected in its place.
  EXPECT_EQ(M.Blocks[1].Height, 0.1L);
  ExpectNear(M.Blocks[2].Height, 2);
  EXPECT_EQ(M.UsedBlockCount(), 1);
}

// Both inserts turn 30 degrees, so they share one copy at index 2, and DOOR stays flat with
// Rotation 0. The copy's line ends at (2 cos 30°, 2 sin 30°), about (1.732, 1).
TEST_F(NormalizeTest, InsertsOfOneRotationShareOneCopyAndTheBlockStaysUnturned) {
  const int32_t Door = M.AddBlock("DOOR");
  Line(Door, 0, 0, 2, 0);
  Insert(0, Door, 0, 0, 30);
  Insert(0, Door, 5, 5, 30);
  M.Normalize(true);
  ASSERT_EQ(M.Blocks.size(), 3u);
  ASSERT_EQ(E(0).Inserts.size(), 2u);  // the anchor is gone
  EXPECT_EQ(E(0).Inserts[0].BlockIndex, 2);
  EXPECT_EQ(E(0).Inserts[1].BlockIndex, 2);
  EXPECT_EQ(M.Blocks[1].Rotation, 0);
  ExpectNear(E(1).Lines[0].Y2, 0);
  ExpectNear(E(2).Lines[0].X2, 2 * std::cos(kPi / 6));
  ExpectNear(E(2).Lines[0].Y2, 1);
}

// The two inserts scaled (2, 3) share a copy whose line runs to (2, 3). Every insert's scales
// become 1, while ScaleXAsRead keeps the value read.
TEST_F(NormalizeTest, ScalesAreBakedIntoCopies) {
  const int32_t Door = M.AddBlock("DOOR");
  Line(Door, 0, 0, 1, 1);
  Insert(0, Door, 0, 0, 0, 1, 1);
  Insert(0, Door, 10, 0, 0, 2, 3);
  Insert(0, Door, 20, 0, 0, 2, 3);
  M.Normalize(true);
  ASSERT_EQ(M.Blocks.size(), 3u);
  for (const InsertEntity& I : E(0).Inserts) {
    EXPECT_EQ(I.ScaleX, 1);
    EXPECT_EQ(I.ScaleY, 1);
    EXPECT_EQ(I.BlockIndex, I.X == 0 ? 1 : 2);
    EXPECT_EQ(I.ScaleXAsRead, I.X == 0 ? 1 : 2);
  }
  ExpectNear(E(1).Lines[0].X2, 1);
  ExpectNear(E(2).Lines[0].X2, 2);
  ExpectNear(E(2).Lines[0].Y2, 3);
}

// Whatever mix of rotations, scales and mirrors model space uses, each insert
// must end up drawing its block exactly where the insert placed it.
TEST(Normalize, BlockCopiesReproduceEveryInsertsPlacement) {
  // A fixed seed makes all 400 rounds the same on every run.
  std::mt19937 Random(11);
  // Returns 0 to N - 1, taken by remainder.
  const auto Pick = [&](int N) { return static_cast<int>(Random() % static_cast<unsigned>(N)); };
  // 750 degrees is two full turns plus 30, so copies must handle angles beyond one turn.
  const long double Degrees[] = {0, 30, 90, -90, 180, 750};
  // Negative scales mirror the block, so mirrors mix with turns.
  const long double Scales[] = {1, 2, -1, 0.5L, 3};
  struct Placed {
    int Block;
    long double X, Rotation, Sx, Sy;
  };
  for (int Round = 0; Round < 400; ++Round) {
    DrawingModel M;
    M.AddLayer("0", 7, true, true, 0);
    M.AddBlock("");
    const int Blocks = 1 + Pick(3);
    std::vector<LineEntity> Drawn;
    for (int B = 0; B < Blocks; ++B) {
      M.AddBlock("B" + std::to_string(B));
      // The start lies in 0..4 on each axis and the end at x 5..9, y 1..7, so no line has zero
      // length.
      M.AddLine(0, 0, Pick(5), Pick(5), 0, 5 + Pick(5), 1 + Pick(7), 0, 1, 0, B + 1);
      // The line as drawn, kept before normalising changes the block.
      Drawn.push_back(M.Blocks.back().Entities.Lines[0]);
    }
    std::vector<Placed> Inserts;
    for (int I = 0, N = 1 + Pick(7); I < N; ++I) {
      // X is 100 times the insert's number, unique to it, so it finds the insert again afterwards.
      const Placed P{Pick(Blocks), 100.0L * I, Degrees[Pick(6)] * kPi / 180, Scales[Pick(5)],
                     Scales[Pick(5)]};
      Inserts.push_back(P);
      // The block's index is P.Block + 1, and AddInsert takes the index plus one.
      M.AddInsert(1, P.Block + 2, P.X, 7, 0, P.Sx, P.Sy, 1, P.Rotation, 0, 0);
    }
    M.Normalize(true);
    for (const Placed& P : Inserts) {
      const InsertEntity* Found = nullptr;
      for (const InsertEntity& I : M.Blocks[0].Entities.Inserts)
        if (I.X == P.X)
          Found = &I;
      ASSERT_NE(Found, nullptr) << Round;
      EXPECT_EQ(Found->Rotation, 0);
      EXPECT_EQ(Found->ScaleX, 1);
      EXPECT_EQ(Found->ScaleY, 1);
      const auto& Lines = M.Blocks[static_cast<std::size_t>(Found->BlockIndex)].Entities.Lines;
      ASSERT_EQ(Lines.size(), 1u) << Round;
      const LineEntity& L = Drawn[static_cast<std::size_t>(P.Block)];
      // Copies keep coordinates relative to the insert point, so the expected point is scaled and
      // turned but not moved.
      const auto Expect = [&](long double X, long double Y, long double GotX, long double GotY) {
        X *= P.Sx;
        Y *= P.Sy;
        DrawingModel::RotatePoint(X, Y, P.Rotation);
        ExpectNear(GotX, X);
        ExpectNear(GotY, Y);
      };
      Expect(L.X1, L.Y1, Lines[0].X1, Lines[0].Y1);
      Expect(L.X2, L.Y2, Lines[0].X2, Lines[0].Y2);
    }
  }
}

// With a single mirrored insert, no copy is made. B itself is mirrored, the insert's scale becomes
// 1 and ScaleXAsRead keeps -1. The arc at x 5 spanning 0 to a quarter turn becomes x -5 spanning a
// quarter to a half turn, and the bulge changes sign because the mirror reverses the curve.
TEST_F(NormalizeTest, ASingleMirroredInsertMirrorsItsBlockInPlace) {
  const int32_t B = M.AddBlock("B");
  M.AddArc(0, 1, 5, 0, 1, 0, kPi / 2, 0, B);
  M.AddPolyline({{0, 0, 0.5f}, {1, 0, 0}, {1, 1, 0}}, 0, 0, 1, 0, B, false);
  Insert(0, B, 0, 0, 0, -1, 1);
  M.Normalize(true);
  ASSERT_EQ(M.Blocks.size(), 2u);
  EXPECT_EQ(E(0).Inserts[0].ScaleX, 1);
  EXPECT_EQ(E(0).Inserts[0].ScaleXAsRead, -1);
  ExpectNear(E(1).Arcs[0].X, -5);
  ExpectNear(E(1).Arcs[0].StartAngle, kPi / 2);
  ExpectNear(E(1).Arcs[0].EndAngle, kPi);
  EXPECT_EQ(E(1).Polylines[0].Vertices[0].Bulge, -0.5f);
}

TEST_F(NormalizeTest, SortByLengthPutsTheLongestFirst) {
  const int32_t B = M.AddBlock("B");
  Line(B, 0, 0, 1.004L, 0);
  Line(B, 0, 1, 1.006L, 1);
  Line(B, 0, 2, 0.5L, 2);
  M.AddPolyline({{0, 0, 0}, {1, 0, 0}}, 0, 0, 1, 0, B, false);
  // Closed, but only its two sides of 1 count, so its length is 2 and it sorts first.
  M.AddPolyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0, 0, 1, 0, B, true);
  M.AddLine(0, 0, 0, 0, 0, 9, 0, 0, 1, 0, 0);
  M.AddLine(0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0);
  M.AddLine(0, 0, 0, 0, 0, 5, 0, 0, 1, 0, 0);
  M.SortByLength();
  EXPECT_EQ(E(B).Lines[0].Y1, 1);
  EXPECT_EQ(E(B).Lines[1].Y1, 0);
  EXPECT_EQ(E(B).Lines[2].Y1, 2);
  EXPECT_TRUE(E(B).Polylines[0].Closed);  // 2 (the closing side does not count) before 1
  // model space is left as drawn
  EXPECT_EQ(E(0).Lines[0].X2, 9);
  EXPECT_EQ(E(0).Lines[1].X2, 1);
}

// The sort and the rebuild each reverse equal keys, so the lines end up in the order drawn.
TEST_F(NormalizeTest, SortByLengthOrderOfEqualKeys) {
  const int32_t B = M.AddBlock("B");
  for (int I = 0; I < 3; ++I)
    Line(B, 0, I, 1, I);  // three of key 100
  M.SortByLength();
  // the sort reverses three equal keys, the rebuild reverses again
  EXPECT_EQ(E(B).Lines[0].Y1, 0);
  EXPECT_EQ(E(B).Lines[2].Y1, 2);
}

// The point at (3, 7) lies on the hidden layer but counts, making the block 7 high. With no width,
// the block gets the 0.1 floor.
TEST_F(NormalizeTest, BlockOnAVerticalLineIsATenthWide) {
  const int32_t B = M.AddBlock("B");
  Line(B, 3, 0, 3, 5);
  M.AddPoint(0, 1, 3, 7, 0, 1, B);  // hidden layers count for block sizes
  Insert(0, B, 0, 0);
  M.Normalize(false);
  EXPECT_EQ(M.Blocks[1].Width, 0.1L);
  ExpectNear(M.Blocks[1].Height, 7);
}

// Layer 1 holds a line reaching (-50, -50) and the insert at (100, 100). ComputeExtents(false)
// skips both, and ComputeExtents(true) takes the line but not the insert. Once layer 1 is on, B's
// line to (10, 10), placed at (100, 100), reaches 110.
TEST_F(NormalizeTest, ExtentsFollowLayerState) {
  const int32_t B = M.AddBlock("B");
  Line(0, 0, 0, 1, 1);
  Line(0, -50, -50, 1, 1, 1);  // hidden
  Line(B, 0, 0, 10, 10);
  Insert(0, B, 100, 100, 0, 1, 1, 1);  // an insert on a hidden layer
  M.ComputeExtents(false);
  ExpectNear(M.Xmin, 0);
  ExpectNear(M.Xmax, 1);
  M.ComputeExtents(true);
  ExpectNear(M.Xmin, -50);
  ExpectNear(M.Xmax, 1);  // hidden inserts stay out even now
  M.Layers[1].On = true;
  M.ComputeExtents(false);
  ExpectNear(M.Xmax, 110);
  ExpectNear(M.Ymax, 110);
}

// "AB" at (0, 10) with height 2 is expected to cover a 4 by 2 box below its point.
TEST_F(NormalizeTest, TextExtents) {
  M.AddText("AB", InlineFont{}, 0, 10, 2, 0, 1, 0, 0);
  long double MinX, MinY, MaxX, MaxY;
  Box(MinX, MinY, MaxX, MaxY);
  M.BlockExtents(true, 0, MinX, MinY, MaxX, MaxY);
  ExpectNear(MinX, 0);
  ExpectNear(MinY, 8);
  ExpectNear(MaxX, 4);
  ExpectNear(MaxY, 10);
}

// A quarter arc of radius 1 whose only extremes are its end points, giving x -1..0 and y 0..1.
TEST_F(NormalizeTest, CurvedEntityExtents) {
  M.AddArc(0, 1, 0, 0, 1, kPi / 2, kPi, 0, 0);
  long double MinX, MinY, MaxX, MaxY;
  Box(MinX, MinY, MaxX, MaxY);
  M.BlockExtents(true, 0, MinX, MinY, MaxX, MaxY);
  ExpectNear(MinX, -1);
  ExpectNear(MinY, 0);
  ExpectNear(MaxX, 0);
  ExpectNear(MaxY, 1);

  DrawingModel P;
  P.AddBlock("");
  // A bulge of 1 makes a half circle of radius 5 over the 10-long chord; the looser tolerance
  // allows for an approximate curve.
  P.AddPolyline({{0, 0, 1}, {10, 0, 0}}, 0, 0, 1, 0, 0, false);  // half circle below
  Box(MinX, MinY, MaxX, MaxY);
  P.BlockExtents(true, 0, MinX, MinY, MaxX, MaxY);
  ExpectNear(MinY, -5, 1e-4);
  ExpectNear(MaxY, 0, 1e-4);
  ExpectNear(MaxX, 10, 1e-4);

  DrawingModel C;
  C.AddBlock("");
  // Centre (5, 5), radius 2: x runs from 3 and y reaches 7.
  C.AddCircle(0, 1, 5, 5, 2, 0, 0);
  Box(MinX, MinY, MaxX, MaxY);
  C.BlockExtents(true, 0, MinX, MinY, MaxX, MaxY);
  ExpectNear(MinX, 3);
  ExpectNear(MaxY, 7);
}

// The tolerance of 1e-3 allows for a sampled box. Radii 4 and 1 give x -4..4 and y -1..1.
TEST_F(NormalizeTest, EllipseExtentsAreSampled) {
  M.AddEllipse(0, 1, 0, 0, 4, 1, 0, 0, kTwoPi, 0, 0);
  long double MinX, MinY, MaxX, MaxY;
  Box(MinX, MinY, MaxX, MaxY);
  M.BlockExtents(true, 0, MinX, MinY, MaxX, MaxY);
  ExpectNear(MinX, -4, 1e-3);
  ExpectNear(MaxX, 4, 1e-3);
  ExpectNear(MinY, -1, 1e-3);
  ExpectNear(MaxY, 1, 1e-3);

  DrawingModel R;
  R.AddBlock("");
  // Centred at (10, 0) and turned a quarter, the major radius lies along y: x 9..11, y -4..4.
  R.AddEllipse(0, 1, 10, 0, 4, 1, kPi / 2, 0, kTwoPi, 0, 0);
  Box(MinX, MinY, MaxX, MaxY);
  R.BlockExtents(true, 0, MinX, MinY, MaxX, MaxY);
  ExpectNear(MinX, 9, 1e-3);
  ExpectNear(MaxY, 4, 1e-3);
}

// Huge or infinite angles must neither stall the extents nor push the box past the ellipse; x
// stays within the major radius of 2.
TEST_F(NormalizeTest, EllipsesWithAbsurdAnglesStillEnd) {
  const long double Bad[][2] = {{0, 1e30L}, {-kInf, 0}, {0, kInf}, {1e30L, 2e30L}};
  for (const auto& A : Bad) {
    EllipseEntity El;
    El.MajorRadius = 2;
    El.MinorRadius = 1;
    El.StartAngle = A[0];
    El.EndAngle = A[1];
    E(0).Ellipses.push_back(El);
  }
  long double MinX, MinY, MaxX, MaxY;
  Box(MinX, MinY, MaxX, MaxY);
  M.BlockExtents(true, 0, MinX, MinY, MaxX, MaxY);
  EXPECT_LE(MaxX, 2.0001L);
  // Normalising ends, keeps every ellipse and leaves the drawing's extents inside their box.
  EXPECT_TRUE(M.Normalize(true));
  EXPECT_EQ(E(0).Ellipses.size(), std::size(Bad));
  EXPECT_GE(M.Xmin, -2.0001L);
  EXPECT_LE(M.Xmax, 2.0001L);
  EXPECT_GE(M.Ymin, -1.0001L);
  EXPECT_LE(M.Ymax, 1.0001L);
  EXPECT_LE(M.Xmin, M.Xmax);
  EXPECT_LE(M.Ymin, M.Ymax);
}

// Block 1's line runs from (0, 0) to (2, 1). Insert 0 sits at (10, 10), turned 90 degrees, so the
// two corners go to (10, 10) and (9, 12). InsertExtents fills the box itself, since the variables
// start unset.
TEST(Normalize, InsertExtentsTransformTwoCorners) {
  DrawingModel M;
  M.AddBlock("");
  M.AddBlock("B");
  M.AddLine(0, 0, 0, 0, 0, 2, 1, 0, 1, 0, 1);
  M.AddInsert(1, 2, 10, 10, 0, 1, 1, 1, kPi / 2, 0, 0);
  M.AddInsert(1, 2, 0, 0, 0, 1, 1, 1, 0, 0, 0);
  // Emptied so the first measurement is of an insert of an empty block.
  M.Blocks[1].Entities.Lines.clear();
  long double MinX, MinY, MaxX, MaxY;
  M.InsertExtents(0, MinX, MinY, MaxX, MaxY);  // an empty block: no box
  EXPECT_EQ(MinX, kInf);
  EXPECT_EQ(MaxY, -kInf);
  // Re-added so insert 0 has something to measure.
  M.AddLine(0, 0, 0, 0, 0, 2, 1, 0, 1, 0, 1);
  M.InsertExtents(0, MinX, MinY, MaxX, MaxY);
  ExpectNear(MinX, 9);
  ExpectNear(MinY, 10);
  ExpectNear(MaxX, 10);
  ExpectNear(MaxY, 12);
  M.InsertExtents(7, MinX, MinY, MaxX, MaxY);  // no such insert
  EXPECT_EQ(MinX, kInf);
}

TEST(Normalize, SmallRoutines) {
  long double X = 1, Y = -1;
  // (1, -1) scaled by (2, 3) gives (2, -3), turned 90 degrees gives (3, 2), and moved by (5, 5)
  // gives (8, 7).
  DrawingModel::TransformByInsert(X, Y, 5, 5, kPi / 2, 2, 3);
  ExpectNear(X, 8);
  ExpectNear(Y, 7);

  long double MinX = kInf, MinY = kInf, MaxX = -kInf, MaxY = -kInf;
  // Starting from an empty box, the first point sets both corners.
  DrawingModel::GrowBox(MinX, MinY, MaxX, MaxY, 3, 4);
  EXPECT_EQ(MinX, 3);
  EXPECT_EQ(MaxY, 4);
  DrawingModel::GrowBox(MinX, MinY, MaxX, MaxY, -1, 9);
  EXPECT_EQ(MinX, -1);
  EXPECT_EQ(MaxX, 3);
  EXPECT_EQ(MaxY, 9);

  MinX = MinY = kInf;
  MaxX = MaxY = -kInf;
  // Centre (0, 0), radius 1, from angle 0 to a quarter turn passed as a float: the box is the unit
  // square.
  DrawingModel::GrowBoxByArc(MinX, MinY, MaxX, MaxY, 0, 0, 1, 0, static_cast<float>(kPi / 2));
  ExpectNear(MinX, 0);
  ExpectNear(MinY, 0);
  ExpectNear(MaxX, 1);
  ExpectNear(MaxY, 1);

  long double Dx, Dy;
  // The result equals the point's distance from the centre here: 4 on the major axis at angle 0,
  // and 1 at a quarter turn.
  ExpectNear(DrawingModel::EllipsePointAt(Dx, Dy, 0, kTwoPi, 16, 4, 1), 4);
  ExpectNear(Dx, 4);
  ExpectNear(Dy, 0);
  ExpectNear(DrawingModel::EllipsePointAt(Dx, Dy, kPi / 2, kTwoPi, 16, 4, 1), 1);
  // With every size zero, the result is 0.
  EXPECT_EQ(DrawingModel::EllipsePointAt(Dx, Dy, 1, 0, 0, 0, 0), 0);  // a point of an ellipse
}

// Entities and vertices of every block.
int64_t ModelSize(const DrawingModel& M) {
  // Counts entities in every block plus polyline and multiline vertices, giving a measure of
  // growth to compare with EntityBudget.
  int64_t N = 0;
  for (const BlockRecord& B : M.Blocks) {
    const EntityLists& E = B.Entities;
    N += static_cast<int64_t>(E.Dimensions.size() + E.Ellipses.size() + E.Points.size() +
                              E.Arcs.size() + E.Lines.size() + E.Rectangles.size() +
                              E.MLines.size() + E.Circles.size() + E.Polylines.size() +
                              E.Inserts.size() + E.Texts.size() + E.Attributes.size());
    for (const PolylineEntity& P : E.Polylines)
      N += static_cast<int64_t>(P.Vertices.size());
    for (const MultilineEntity& P : E.MLines)
      N += static_cast<int64_t>(P.Vertices.size());
  }
  return N;
}

// Each block inserts the next one twice: expanding them doubles per level.
TEST_F(NormalizeTest, DoublingNestedBlocksStopAtTheBudget) {
  // Each level inserts the next twice, so full expansion would need 2^40 - 1 lines. Under a budget
  // of 5000, Normalize returns false, growth stays within budget, no block keeps an insert, and
  // block 1 keeps what fitted.
  constexpr int32_t kLevels = 40;
  for (int32_t B = 1; B <= kLevels; ++B) {
    M.AddBlock("L" + std::to_string(B));
    Line(B, 0, 0, 1, 0);
    if (B > 1) {
      Insert(B - 1, B, 0, 1);
      Insert(B - 1, B, 1, 0, 90);
    }
  }
  Insert(0, 1, 0, 0);
  M.EntityBudget = 5000;
  const int64_t Before = ModelSize(M);
  EXPECT_FALSE(M.Normalize(true));
  EXPECT_LE(ModelSize(M), Before + M.EntityBudget);
  ASSERT_GE(M.Blocks.size(), 2u);
  for (std::size_t B = 1; B < M.Blocks.size(); ++B)
    EXPECT_TRUE(M.Blocks[B].Entities.Inserts.empty());
  EXPECT_GT(E(1).Lines.size(), 1u);  // what fitted stays
  ASSERT_EQ(E(0).Inserts.size(), 1u);
  EXPECT_EQ(E(0).Inserts[0].BlockIndex, 1);
}

TEST_F(NormalizeTest, ShallowNestingWithinTheBudgetIsWhole) {
  // Eight levels give 1 + 2 + ... + 128 = 255 lines, within the default budget, so every level
  // merges into block 1.
  constexpr int32_t kLevels = 8;
  for (int32_t B = 1; B <= kLevels; ++B) {
    M.AddBlock("L" + std::to_string(B));
    Line(B, 0, 0, 1, 0);
    if (B > 1) {
      Insert(B - 1, B, 0, 1);
      Insert(B - 1, B, 1, 0);
    }
  }
  Insert(0, 1, 0, 0);
  EXPECT_TRUE(M.Normalize(true));
  ASSERT_EQ(M.Blocks.size(), 2u);
  EXPECT_EQ(E(1).Lines.size(), (1u << kLevels) - 1);
}

// Every model-space insert of a large block turned differently needs a copy
// of its own; the budget ends the copying, and the inserts kept are drawn
// where they were placed.
TEST_F(NormalizeTest, ManyRotatedCopiesStopAtTheBudget) {
  constexpr int kInserts = 300;
  constexpr std::size_t kLines = 100;
  for (const int64_t Budget : {DrawingModel::kEntityBudget, int64_t{5000}}) {
    SCOPED_TRACE(Budget);
    // The fixture's model is reused for each budget, so it is cleared and rebuilt.
    M.Clear();
    M.AddLayer("0", 7, true, true, 0);
    M.AddBlock("");
    M.AddBlock("B");
    for (std::size_t L = 0; L < kLines; ++L)
      Line(1, 0, 0, 10, 0);
    for (int I = 0; I < kInserts; ++I)
      Insert(0, 1, I, 0, I);
    M.EntityBudget = Budget;
    const int64_t Before = ModelSize(M);
    const bool Whole = M.Normalize(true);
    EXPECT_LE(ModelSize(M), Before + Budget);
    const std::vector<InsertEntity>& Kept = E(0).Inserts;
    if (Budget == DrawingModel::kEntityBudget) {
      EXPECT_TRUE(Whole);
      EXPECT_EQ(Kept.size(), static_cast<std::size_t>(kInserts));
    } else {
      EXPECT_FALSE(Whole);
      EXPECT_GT(Kept.size(), 1u);
      EXPECT_LT(Kept.size(), static_cast<std::size_t>(kInserts));
    }
    for (const InsertEntity& I : Kept) {
      SCOPED_TRACE(static_cast<double>(I.X));
      ASSERT_TRUE(M.IsBlock(I.BlockIndex) && I.BlockIndex > 0);
      EXPECT_EQ(I.Rotation, 0);
      EXPECT_EQ(I.ScaleX, 1);
      const std::vector<LineEntity>& Lines = E(I.BlockIndex).Lines;
      ASSERT_EQ(Lines.size(), kLines);
      // X doubles as the turn in degrees, so the line (0, 0)-(10, 0) should end at 10 times that
      // angle's cosine and sine.
      ExpectNear(Lines[0].X2, 10 * std::cos(DegreesToRad(I.X)), 1e-4);
      ExpectNear(Lines[0].Y2, 10 * std::sin(DegreesToRad(I.X)), 1e-4);
    }
  }
}

// A drawing written by a DXF library: nesting three deep with the outer
// block defined first, two blocks inserting each other, a block inserting
// itself and an insert of a block the drawing does not define.
TEST(NormalizeDrawing, NestedBlocksFromAFile) {
  // ReadDxfFile's model is checked below as already normalised.
  DrawingModel M;
  const DxfReadStatus Status = ReadDxfFile(M, std::string(TVX_TEST_DATA) + "/normalize/nested_blocks.dxf",
                                     {.LengthUnitOverride = 1});
  ASSERT_EQ(Status, DxfReadStatus::Ok);

  ASSERT_EQ(M.Blocks.size(), 4u);
  EXPECT_EQ(M.Blocks[1].Name, "OUTER");
  EXPECT_EQ(M.Blocks[2].Name, "LOOP_A");
  EXPECT_EQ(M.Blocks[3].Name, "SELF");
  const EntityLists& Model = M.Blocks[0].Entities;
  ASSERT_EQ(Model.Inserts.size(), 3u);  // GHOST's insert is gone
  for (const BlockRecord& B : M.Blocks)
    EXPECT_EQ(B.Index, &B - M.Blocks.data());
  for (std::size_t B = 1; B < M.Blocks.size(); ++B)
    EXPECT_TRUE(M.Blocks[B].Entities.Inserts.empty()) << M.Blocks[B].Name;

  // INNER's line through MIDDLE (scale 2, 90 degrees at (100, 0)) and its (10, 0)
  const std::vector<LineEntity>& Outer = M.Blocks[1].Entities.Lines;
  ASSERT_EQ(Outer.size(), 1u);
  ExpectNear(Outer[0].X1, 100);
  ExpectNear(Outer[0].Y1, 20);
  ExpectNear(Outer[0].X2, 100);
  ExpectNear(Outer[0].Y2, 22);

  // LOOP_A holds LOOP_B once; the insert closing the loop is dropped
  const std::vector<LineEntity>& Loop = M.Blocks[2].Entities.Lines;
  ASSERT_EQ(Loop.size(), 2u);
  ExpectNear(Loop[0].X2, 3);  // longest first
  ExpectNear(Loop[0].Y1, 10);
  ExpectNear(Loop[1].X2, 2);
  EXPECT_EQ(M.Blocks[3].Entities.Lines.size(), 1u);

  // insert boxes are placed with a 32-bit distance
  ExpectNear(M.Xmin, 100, 1e-4);
  ExpectNear(M.Xmax, 2004, 1e-4);
  ExpectNear(M.Ymin, 0, 1e-4);
  ExpectNear(M.Ymax, 22, 1e-4);
}

}  // namespace
}  // namespace tvx
