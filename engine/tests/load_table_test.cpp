// Loading handheld tables back into the drawing model: row decoding by kind,
// blocks and inserts, layers, the choice between side file and database,
// and tables that are damaged or hostile.
#include "engine/table/load_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/dxf/dxf_reader.h"
#include "engine/model/colours.h"
#include "engine/model/geometry.h"
#include "engine/model/units.h"
#include "engine/palmdb/palmdb.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/drawing_table.h"
#include "engine/table/side_file.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// A small table builder: rows in table units, the head filled in.
// ---------------------------------------------------------------------------

DrawingRow Row(RowKind Kind, int32_t X, int32_t Y, int32_t H, int32_t W, int32_t Z = 0,
               uint16_t E = 0, uint16_t E2 = 0, uint16_t Colour = 7, uint16_t Layer = 0,
               uint16_t Block = 0, std::string Text = "", uint8_t Style = 0, uint8_t Width = 0) {
  // Fills a row field by field. The defaults give colour 7, layer 0, block 0 (the drawing itself)
  // and no text, style or width.
  DrawingRow R;
  R.Kind = Kind;
  R.X = X;
  R.Y = Y;
  R.H = H;
  R.W = W;
  R.Z = Z;
  R.E = E;
  R.E2 = E2;
  R.Colour = Colour;
  R.Layer = Layer;
  R.Block = Block;
  R.Text = std::move(Text);
  R.Style = Style;
  R.Width = Width;
  return R;
}

// One block to place in the table: its name, the number its rows and inserts carry, its rows in
// table units, and whether its row range is stored as table row numbers (Width 0) or counted from
// the first block entity row (Width 1).
struct BlockSpec {
  std::string Name;
  uint16_t Number = 0;
  std::vector<DrawingRow> Rows;
  bool Absolute = false;
};

// Describes a whole table. Build lays out the head, one definition row per block, the blocks'
// rows, the layer rows, the drawing rows and the closing rows, and fills in the indexes the head
// points with. At the default Scale of 1000, a cell of 1000 reads back as 1.
struct TableSpec {
  uint32_t Scale = 1000;
  std::vector<BlockSpec> Blocks;
  // Layer rows as the loader reads them: the name comes from Text, the on state from X (1000 on, 0
  // off, as HIDDEN shows), and the line type from Style. The Notes row carries layer number 150
  // yet still becomes the fourth layer.
  std::vector<DrawingRow> Layers = {
      Row(RowKind::Layer, 1000, 100000, 0, 0, 0, 0, 0, 7, 0, 0, "0"),
      Row(RowKind::Layer, 1000, 0, 0, 0, 0, 0, 0, 1, 1, 0, "WALLS"),
      Row(RowKind::Layer, 0, 0, 0, 0, 0, 0, 0, 3, 2, 0, "HIDDEN", 3),
      Row(RowKind::Layer, 1000, 0, 0, 0, 0, 0, 0, 250, 150, 0, "Notes")};
  std::vector<DrawingRow> Model;

  // The head is rows 0 up to FirstBlockRow. After it come the block definitions, the block entity
  // rows, the layers, the drawing rows, a Final row and an End row.
  DrawingRows Build() const {
    std::vector<DrawingRow> T(FirstBlockRow);
    T[0] = Row(RowKind::Extents, 0, 0, 0, 0);
    // The scale goes in the extents row's Layer cell. The loader refuses some values, such as 0,
    // 1, 5 and 65535 in RefusedTablesLeaveTheModelAsItWas.
    T[0].Layer = static_cast<uint16_t>(Scale);
    for (int I = FirstDirectoryRow; I < FirstBlockRow; ++I)
      T[I] = Row(RowKind::Directory, 0, 0, 0, 0);
    // The first row after the block definitions, where the first block's entity rows begin; the
    // head's row 0 keeps it in E2.
    const int32_t FirstEntity = FirstBlockRow + static_cast<int32_t>(Blocks.size());
    T[0].E2 = static_cast<uint16_t>(FirstEntity);
    int32_t Next = 0;  // relative to the first block entity row
    for (const BlockSpec& B : Blocks) {
      const int32_t First = Next, Last = Next + static_cast<int32_t>(B.Rows.size()) - 1;
      // Absolute blocks store table row numbers, so FirstEntity is added; relative blocks store
      // positions counted from that row. For one block of one row, a relative block stores 0..0
      // and an absolute one FirstEntity..FirstEntity.
      const int32_t Offset = B.Absolute ? FirstEntity : 0;
      // In a definition row, E and E2 bound the block's rows, Colour and Block both hold its
      // number, Layer holds the block marker, and Width is 1 for a relative range.
      T.push_back(Row(RowKind::Block, 0, 0, 0, 0, 0, static_cast<uint16_t>(First + Offset),
                      static_cast<uint16_t>(Last + Offset), B.Number, BlockLayerMarker, B.Number,
                      B.Name, 0, B.Absolute ? 0 : 1));
      Next += static_cast<int32_t>(B.Rows.size());
    }
    for (const BlockSpec& B : Blocks)
      for (DrawingRow R : B.Rows) {
        // Every row of a block carries the block's number in Block. Rows with Block 0 belong to
        // the drawing itself.
        R.Block = B.Number;
        T.push_back(R);
      }
    for (const DrawingRow& R : Layers)
      T.push_back(R);
    // M is the first drawing row, stored below in the first directory row's E.
    const int32_t M = static_cast<int32_t>(T.size());
    for (const DrawingRow& R : Model)
      T.push_back(R);
    T.push_back(Row(RowKind::Final, 0, 0, 0, 0));
    T.push_back(Row(RowKind::End, 0, 0, 0, 0));
    // End is the index of the End row. The header keeps it in both E2 and Block, and
    // TableLooksWhole rejects a table whose header Block no longer points there.
    const int32_t End = static_cast<int32_t>(T.size()) - 1;
    // In the header, Z holds the count of drawing rows, Width the count of layer rows, Colour the
    // header marker and Text the source name.
    T[1] = Row(RowKind::Header, 0, 0, 0, 0, static_cast<int32_t>(Model.size()), 0,
               static_cast<uint16_t>(End), HeaderColourMarker, 0, static_cast<uint16_t>(End),
               "plan.dxf", 0, static_cast<uint8_t>(Layers.size()));
    T[FirstDirectoryRow].E = static_cast<uint16_t>(M);
    // The last area row's E marks where the drawing rows stop. Here that is the Final row, one
    // before End.
    T[LastAreaRow].E = static_cast<uint16_t>(End - 1);
    return T;
  }
};

// Tolerance in drawing units for values that pass through 32-bit cells and the division by the
// scale.
constexpr long double kTol = 1e-4L;

// BlockIndexOf gives an index no smaller than the block count for an unknown name. The expectation
// then reports the name, and at() throws instead of reading past the end.
const BlockRecord& BlockNamed(const DrawingModel& M, const std::string& Name) {
  const int32_t I = M.BlockIndexOf(Name);
  EXPECT_LT(I, static_cast<int32_t>(M.Blocks.size())) << Name;
  return M.Blocks.at(static_cast<std::size_t>(I));
}

class LoadTable : public ::testing::Test {
 protected:
  DrawingModel Model;
};

// ---------------------------------------------------------------------------
// Decoding, kind by kind
// ---------------------------------------------------------------------------

TEST_F(LoadTable, EveryRowKindDecodes) {
  TableSpec S;
  // One drawing row of each kind in table units at scale 1000, so a cell of 1000 reads back as 1.
  S.Model = {
      Row(RowKind::Line, 1000, 2000, 3000, 4000, 0, 0, 0, ColourByLayer, 1, 0, "", 2, 45),
      Row(RowKind::Circle, 5000, 5000, 2000, 0, 255, 0, 0, ColourByBlock, 0, 0, "", 0, 1),
      Row(RowKind::Arc, 0, 0, 1000, 10, 350, 0, 0, 7, 0, 0, "", 0, 1),
      Row(RowKind::Text, 1000, 9000, 2500, 2500, 4500, 0, 0, 7, 1, 0, "Hello", 0, 1),
      Row(RowKind::Ellipse, 20000, 20000, 4000, 2000, 0, FullEllipseAngle, 0, 7, 0, 0, "0"),
      Row(RowKind::Rectangle, 10000, 20000, 3000, 2000, 0, 0, 0, 7, 0, 0),
      Row(RowKind::Rectangle2, 0, 0, 4000, 0, 0, 0, 0, 7, 0, 0),
      Row(RowKind::Rectangle2, 0, 3000, 4000, 3000, 0, 1, 0, 5, 1, 0),
      Row(RowKind::Dimension, 0, -1000, 0, 0, 7000, 0, 250, 1, 0, 0, "", 0, 1),
      Row(RowKind::Dimension, 7000, -1000, 7000, 0, 7000, 1, 250, 2, 0, 0, "", 0, 1),
      Row(RowKind::Dimension, 0, 0, 7000, 0, 7000, 2, 250, 3, 0, 0, "", 0, 1),
      Row(RowKind::Point, 1, 1, 0, 0),
      Row(RowKind::PointLike, 2000, 3000, 0, 0, 0, 0, 0, 5, 1, 0),
  };
  ASSERT_EQ(LoadTableRows(S.Build(), Model), LoadStatus::Ok);
  // Block 0 of the loaded model holds the drawing's own entities.
  const EntityLists& E = Model.Blocks.at(0).Entities;

  ASSERT_EQ(E.Lines.size(), 1u);
  const LineEntity& L = E.Lines[0];
  EXPECT_NEAR(L.X1, 1, kTol);
  EXPECT_NEAR(L.Y1, 2, kTol);
  EXPECT_EQ(L.Z1, 0);
  EXPECT_NEAR(L.X2, 3, kTol);
  EXPECT_NEAR(L.Y2, 4, kTol);
  EXPECT_EQ(L.Z2, 0);
  // The ColourByLayer marker comes back as 256, the DXF by-layer code; ColourByBlock comes back as
  // 0.
  EXPECT_EQ(L.Colour, 256);  // by layer
  EXPECT_EQ(L.Layer, 1);
  EXPECT_EQ(L.Style, 2);
  // The Width cell holds a line weight, 45 here, converted by the model's own rule.
  EXPECT_EQ(L.Width, DrawingModel::WidthFromLineWeight(45));

  ASSERT_EQ(E.Circles.size(), 1u);
  EXPECT_NEAR(E.Circles[0].X, 5, kTol);
  EXPECT_NEAR(E.Circles[0].Radius, 2, kTol);
  EXPECT_EQ(E.Circles[0].Colour, 0);  // by block

  ASSERT_EQ(E.Arcs.size(), 1u);
  EXPECT_NEAR(E.Arcs[0].Radius, 1, kTol);
  // Z holds the start angle and W the end. End 10 is below start 350, so 360 is added and the arc
  // sweeps 20 degrees, from 350 to 370.
  EXPECT_NEAR(E.Arcs[0].StartAngle, 350 * kPi / 180, 1e-5);
  EXPECT_NEAR(E.Arcs[0].EndAngle, 370 * kPi / 180, 1e-5);

  ASSERT_EQ(E.Texts.size(), 1u);
  EXPECT_EQ(E.Texts[0].Text, "Hello");
  // Texts get the default font txt with no flags. Height 2500 reads as 2.5, but Z 4500 reads as a
  // rotation of 45, so the angle is not divided by the scale.
  EXPECT_EQ(E.Texts[0].Font.FontName, "txt");
  EXPECT_EQ(E.Texts[0].Font.Flags, 0);
  EXPECT_NEAR(E.Texts[0].Height, 2.5, kTol);
  EXPECT_NEAR(E.Texts[0].Rotation, 45, kTol);
  EXPECT_NEAR(E.Texts[0].Y, 9, kTol);

  ASSERT_EQ(E.Ellipses.size(), 1u);
  EXPECT_NEAR(E.Ellipses[0].MajorRadius, 4, kTol);
  EXPECT_NEAR(E.Ellipses[0].MinorRadius, 2, kTol);
  // FullEllipseAngle in E marks a whole ellipse, one that sweeps two pi.
  EXPECT_NEAR(E.Ellipses[0].EndAngle - E.Ellipses[0].StartAngle, kTwoPi, 1e-6);

  ASSERT_EQ(E.Rectangles.size(), 2u);
  // For a one-row rectangle, X,Y is the top-left corner (10,20), H the width 3 and W the height 2,
  // so the corners run from (10,18) to (13,20).
  const RectangleEntity& R1 = E.Rectangles[0];
  EXPECT_NEAR(R1.X1, 10, kTol);
  EXPECT_NEAR(R1.Y1, 18, kTol);
  EXPECT_NEAR(R1.X2, 13, kTol);
  EXPECT_NEAR(R1.Y2, 20, kTol);
  EXPECT_NEAR(R1.RectWidth, 3, kTol);
  EXPECT_NEAR(R1.RectHeight, 2, kTol);
  // Two Rectangle2 rows, E 0 then E 1, make one rectangle. Its far corner, colour and layer come
  // from the E 1 row.
  const RectangleEntity& R2 = E.Rectangles[1];
  EXPECT_NEAR(R2.X2, 4, kTol);
  EXPECT_NEAR(R2.Y2, 3, kTol);
  EXPECT_NEAR(R2.RectWidth, 4, kTol);
  EXPECT_NEAR(R2.RectHeight, 3, kTol);
  EXPECT_NEAR(R2.Angle, 0, kTol);
  EXPECT_EQ(R2.Colour, ColourOfCell(5));  // the second row's colour and layer
  EXPECT_EQ(R2.Layer, 1);

  ASSERT_EQ(E.Dimensions.size(), 1u);
  // Three Dimension rows numbered 0, 1 and 2 in E make one dimension. Their colour cells give the
  // dimension-line, extension-line and text colours in that order, and E2 250 gives a text height
  // of 0.25.
  const DimensionEntity& D = E.Dimensions[0];
  EXPECT_EQ(D.Text, "7.0000");
  EXPECT_NEAR(D.P3.X, 7, kTol);
  EXPECT_NEAR(D.P2.Y, -1, kTol);
  EXPECT_NEAR(D.P1.X, 7, kTol);
  EXPECT_NEAR(D.TextHeight, 0.25, kTol);
  EXPECT_NEAR(D.ArrowSize, 0.15, 1e-6);
  EXPECT_NEAR(D.TextX, 3.5, kTol);  // midpoint of P0 and P3
  EXPECT_EQ(D.DimLineColour, ColourOfCell(1));
  EXPECT_EQ(D.ExtLineColour, ColourOfCell(2));
  EXPECT_EQ(D.TextColour, ColourOfCell(3));

  ASSERT_EQ(E.Points.size(), 2u);
  // A Point row at cells (1,1) reads back as 0.001 each, the plain division by the scale.
  EXPECT_NEAR(E.Points[0].X, 0.001, kTol);
  EXPECT_NEAR(E.Points[0].Y, 0.001, kTol);
  EXPECT_NEAR(E.Points[1].X, 2, kTol);
  EXPECT_NEAR(E.Points[1].Y, 3, kTol);
  EXPECT_EQ(E.Points[1].Colour, ColourOfCell(5));
  EXPECT_EQ(E.Points[1].Layer, 1);
}

// A dimension shows the measurement its rows keep when that is not the
// length of its line (a dimension of a scaled block), else its length.
TEST_F(LoadTable, DimensionShowsTheMeasurementItsRowsKeep) {
  struct Case {
    int64_t Z;  // kept measurement x 1000, on every row
    const char* Shown;
  };
  // The line between the points is 7 long. A kept value one table step off still shows the length;
  // a clearly different value (14000 or 3500) is shown instead; zero or a negative value counts as
  // none kept.
  const Case cases[] = {
      {7000, "7.0000"},    // the line's length
      {7001, "7.0000"},    // one step of the scale off: the length
      {14000, "14.0000"},  // drawn at half scale
      {3500, "3.5000"},    // drawn at double scale
      {0, "7.0000"},       // none kept
      {-5000, "7.0000"},   // none kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Z);
    TableSpec S;
    S.Model = {
        Row(RowKind::Dimension, 0, -1000, 0, 0, c.Z, 0, 250, 1, 0, 0, "", 0, 1),
        Row(RowKind::Dimension, 7000, -1000, 7000, 0, c.Z, 1, 250, 2, 0, 0, "", 0, 1),
        Row(RowKind::Dimension, 0, 0, 7000, 0, c.Z, 2, 250, 3, 0, 0, "", 0, 1),
    };
    DrawingModel Loaded;
    ASSERT_EQ(LoadTableRows(S.Build(), Loaded), LoadStatus::Ok);
    ASSERT_EQ(Loaded.Blocks.at(0).Entities.Dimensions.size(), 1u);
    EXPECT_EQ(Loaded.Blocks[0].Entities.Dimensions[0].Text, c.Shown);
  }
}

TEST_F(LoadTable, OneRowRectangleCornersAreFigured80BitOnTheDecodedValues) {
  // Corner sums and differences are not rounded back to 32 bits: both
  // corners keep what the 32-bit cells give in 80 bits.
  TableSpec S;
  S.Scale = 10000;
  S.Model = {Row(RowKind::Rectangle, 10000001, 10000001, 1, 1, 0, 0, 0, 7, 0, 0)};
  ASSERT_EQ(LoadTableRows(S.Build(), Model), LoadStatus::Ok);
  const auto& R = Model.Blocks.at(0).Entities.Rectangles.at(0);
  // These are the 32-bit values the cells decode to at scale 10000: 10000001 gives 1000.0001 and 1
  // gives 0.0001, each rounded to float.
  const float Big = static_cast<float>(1000.0001L);
  const float Small = static_cast<float>(0.0001L);
  EXPECT_EQ(R.X2, static_cast<long double>(Big) + Small);
  EXPECT_EQ(R.Y1, static_cast<long double>(Big) - Small);
  EXPECT_NE(R.Y1, static_cast<long double>(Big - Small));  // the 32-bit difference
}

TEST_F(LoadTable, LayersComeFromTheRowsBeforeTheDrawing) {
  // The default table has four layer rows and no drawing rows, and all four become layers in row
  // order.
  TableSpec S;
  ASSERT_EQ(LoadTableRows(S.Build(), Model), LoadStatus::Ok);
  ASSERT_EQ(Model.Layers.size(), 4u);  // the notes row becomes a layer too
  EXPECT_EQ(Model.Layers[0].Name, "0");
  EXPECT_EQ(Model.Layers[1].Name, "WALLS");
  EXPECT_TRUE(Model.Layers[1].On);
  EXPECT_FALSE(Model.Layers[2].On);
  EXPECT_TRUE(Model.Layers[2].Thawed);
  EXPECT_EQ(Model.Layers[2].LineType, 3);
  EXPECT_EQ(Model.Layers[3].Name, "Notes");
}

TEST_F(LoadTable, PolylineOfALineAndACounterClockwiseArc) {
  TableSpec S;
  // E 25 marks the first row of a polyline run and E 26 the next; Text carries the elevation 1.5.
  // The arc is centred at (10,5) with radius 5, from 270 to 90 degrees, so it starts at (10,0),
  // where the line ends, and sweeps 180 degrees counter-clockwise to (10,10): bulge tan(180/4) =
  // 1.
  S.Model = {
      Row(RowKind::Line, 0, 0, 10000, 0, 0, 25, 0, 7, 0, 0, "1.5", 0, 1),
      Row(RowKind::Arc, 10000, 5000, 5000, 90, 270, 26, 0, 7, 0, 0, "1.5", 0, 1),
  };
  ASSERT_EQ(LoadTableRows(S.Build(), Model), LoadStatus::Ok);
  const EntityLists& E = Model.Blocks.at(0).Entities;
  ASSERT_EQ(E.Polylines.size(), 1u);
  const PolylineEntity& P = E.Polylines[0];
  ASSERT_EQ(P.Vertices.size(), 3u);
  EXPECT_NEAR(P.Vertices[1].X, 10, kTol);
  EXPECT_NEAR(P.Vertices[1].Y, 0, kTol);
  EXPECT_NEAR(P.Vertices[1].Bulge, 1.0, 1e-5);  // half turn, counter-clockwise
  EXPECT_NEAR(P.Vertices[2].X, 10, kTol);
  EXPECT_NEAR(P.Vertices[2].Y, 10, kTol);
  EXPECT_NEAR(P.Elevation, 1.5, kTol);
  EXPECT_FALSE(P.Closed);
}

TEST_F(LoadTable, ArcRunFromTheEndThatMeetsTheNextSegment) {
  // Arc from 0 to 90 degrees entered at its 90-degree end: clockwise.
  TableSpec S;
  S.Model = {
      Row(RowKind::Arc, 0, 0, 10000, 90, 0, 25, 0, 7, 0, 0, "", 0, 1),
      Row(RowKind::Line, 10000, 0, 20000, 0, 0, 26, 0, 7, 0, 0, "", 0, 1),
  };
  ASSERT_EQ(LoadTableRows(S.Build(), Model), LoadStatus::Ok);
  const auto& P = Model.Blocks.at(0).Entities.Polylines.at(0);
  ASSERT_EQ(P.Vertices.size(), 3u);
  EXPECT_NEAR(P.Vertices[0].X, 0, kTol);
  EXPECT_NEAR(P.Vertices[0].Y, 10, kTol);
  // The 0-degree end (10,0) meets the line, so the arc is run from its 90-degree end (0,10) toward
  // it. That is clockwise, giving bulge -tan(90/4).
  EXPECT_NEAR(P.Vertices[0].Bulge, -std::tan(kPi / 8), 1e-5);
  EXPECT_NEAR(P.Vertices[1].X, 10, kTol);
  EXPECT_NEAR(P.Vertices[2].X, 20, kTol);
}

TEST(ArcGeometry, BulgeMagnitudeIsTanOfAQuarterOfTheArc) {
  for (const GeometryPrecision G : {GeometryPrecision::Single, GeometryPrecision::Extended}) {
    const long double Tol = G == GeometryPrecision::Single ? 1e-6L : 1e-12L;
    for (const long double Sweep : {30.0L, 90.0L, 180.0L, 270.0L}) {
      TablePoint P{1, 0};  // at the start
      TablePoint V;
      float Bulge = 0;
      // On a unit circle at the origin from 0 to Sweep degrees, with P at the start point,
      // ArcToBulge writes the start vertex into V and moves P to the far end, ready for the next
      // segment. Both precisions are checked.
      ArcToBulge(P, {0, 0}, 1, 0, Sweep, V, Bulge, G);
      EXPECT_NEAR(Bulge, std::tan(Sweep * kPi / 180 / 4), 1e-5) << Sweep;
      EXPECT_NEAR(V.X, 1, Tol);
      EXPECT_NEAR(P.X, std::cos(Sweep * kPi / 180), Tol);
    }
  }
}

TEST(ArcGeometry, EndsCloserThanAFloatResolvesStayInOrderOnTheDesktop) {
  // The start lies farther from P than the end by far less than a 32-bit
  // float shows: the desktop keeps the order, 80-bit geometry swaps them.
  TablePoint P{-1e-9L, 100};
  TablePoint V;
  float Bulge = 0;
  // P is 1e-9 left of the axis at height 100. In 32 bits its distances to (1,0) and (-1,0) round
  // equal, so the arc keeps its own start and runs counter-clockwise.
  ArcToBulge(P, {0, 0}, 1, 0, 180, V, Bulge, GeometryPrecision::Single);
  EXPECT_GT(Bulge, 0);
  EXPECT_NEAR(V.X, 1, 1e-9);
  P = {-1e-9L, 100};
  // In 80 bits the end (-1,0) is seen as nearer, so the arc is entered there and run clockwise,
  // giving a negative bulge.
  ArcToBulge(P, {0, 0}, 1, 0, 180, V, Bulge, GeometryPrecision::Extended);
  EXPECT_LT(Bulge, 0);
  EXPECT_NEAR(V.X, -1, 1e-9);
}

TEST(ColourCells, MarkersComeBackAsByLayerAndByBlock) {
  EXPECT_EQ(ColourOfCell(ColourByLayer), 256);
  EXPECT_EQ(ColourOfCell(ColourByBlock), 0);
  // Every ACI colour from 1 to 255 survives the round trip from palette index to cell colour and
  // back to palette index.
  for (int32_t Aci = 1; Aci <= 255; ++Aci) {
    const uint16_t Index = AciToPaletteIndex(Aci);
    EXPECT_EQ(AciToPaletteIndex(ColourOfCell(Index)), Index) << Aci;
  }
}

TEST(LineTypes, OnlyTheFourCodes) {
  // Codes 0, 1 and 4 pass through unchanged; 5 and -1 become 0.
  EXPECT_EQ(LineTypeOfCode(0), 0);
  EXPECT_EQ(LineTypeOfCode(1), 1);
  EXPECT_EQ(LineTypeOfCode(4), 4);
  EXPECT_EQ(LineTypeOfCode(5), 0);
  EXPECT_EQ(LineTypeOfCode(-1), 0);
}

// ---------------------------------------------------------------------------
// Blocks and inserts
// ---------------------------------------------------------------------------

BlockSpec Block(std::string Name, uint16_t Number, int32_t Size, bool Absolute = false) {
  // A block whose single row is a line from 0 to Size table units along X, so the end of that line
  // tells the blocks apart.
  BlockSpec B;
  B.Name = std::move(Name);
  B.Number = Number;
  B.Absolute = Absolute;
  B.Rows = {Row(RowKind::Line, 0, 0, Size, 0, 0, 0, 0, 7, 0, 0, "", 0, 1)};
  return B;
}

TEST_F(LoadTable, InsertsPointAtTheBlockTheyName) {
  TableSpec S;
  // C stores absolute row numbers, while A and B store relative ones. The inserts name blocks 2, 1
  // and 3, so each insert's X (1, 2 or 3) says which block it must reach.
  S.Blocks = {Block("A", 1, 1000), Block("B", 2, 2000), Block("C", 3, 3000, true)};
  S.Model = {
      Row(RowKind::Insert, 1000, 0, 1000, 1000, 0, 0, 0, 7, 0, 2, "0"),
      Row(RowKind::Insert, 2000, 0, 1000, 1000, 0, 0, 0, 7, 0, 1, "0"),
      Row(RowKind::Insert, 3000, 0, 1000, 1000, 0, 0, 0, 7, 0, 3, "0"),
  };
  ASSERT_EQ(LoadTableRows(S.Build(), Model), LoadStatus::Ok);
  const auto& Inserts = Model.Blocks.at(0).Entities.Inserts;
  ASSERT_EQ(Inserts.size(), 3u);
  for (const InsertEntity& I : Inserts) {
    ASSERT_TRUE(Model.IsBlock(I.BlockIndex));
    const BlockRecord& Target = Model.Blocks[static_cast<std::size_t>(I.BlockIndex)];
    const std::string Expected = I.X < 1.5 ? "B" : I.X < 2.5 ? "A" : "C";
    EXPECT_EQ(Target.Name, Expected) << "insert at " << static_cast<double>(I.X);
  }
  // Each block got its own rows, the absolute one included.
  EXPECT_NEAR(BlockNamed(Model, "A").Entities.Lines.at(0).X2, 1, kTol);
  EXPECT_NEAR(BlockNamed(Model, "B").Entities.Lines.at(0).X2, 2, kTol);
  EXPECT_NEAR(BlockNamed(Model, "C").Entities.Lines.at(0).X2, 3, kTol);
}

TEST_F(LoadTable, AfterTheFirstAbsoluteBlockEveryBlockIsAbsolute) {
  TableSpec S;
  S.Blocks = {Block("A", 1, 1000), Block("B", 2, 2000, true), Block("C", 3, 3000, true)};
  S.Model = {Row(RowKind::Insert, 1000, 0, 1000, 1000, 0, 0, 0, 7, 0, 2, "0"),
             Row(RowKind::Insert, 2000, 0, 1000, 1000, 0, 0, 0, 7, 0, 3, "0")};
  DrawingRows Rows = S.Build();
  // C's stored range is absolute even though its flag is forced back to relative. It finds its
  // line only if every block after the first absolute one, B, is read as absolute.
  Rows.at(FirstBlockRow + 2).Width = 1;  // C still flagged relative
  ASSERT_EQ(LoadTableRows(Rows, Model), LoadStatus::Ok);
  EXPECT_NEAR(BlockNamed(Model, "B").Entities.Lines.at(0).X2, 2, kTol);
  EXPECT_NEAR(BlockNamed(Model, "C").Entities.Lines.at(0).X2, 3, kTol);
}

TEST_F(LoadTable, BlockNumbersWithAGapStillNameTheirBlocks) {
  // Block 2 was a rotated copy: it has rows but no definition row.
  TableSpec S;
  // Numbers 1 and 3 with no 2: the insert naming 3 must reach C by its number, not take the second
  // definition row by position.
  S.Blocks = {Block("A", 1, 1000), Block("C", 3, 3000)};
  S.Model = {Row(RowKind::Insert, 5000, 0, 1000, 1000, 0, 0, 0, 7, 0, 3, "0")};
  ASSERT_EQ(LoadTableRows(S.Build(), Model), LoadStatus::Ok);
  const auto& Inserts = Model.Blocks.at(0).Entities.Inserts;
  ASSERT_EQ(Inserts.size(), 1u);
  EXPECT_EQ(Model.Blocks.at(static_cast<std::size_t>(Inserts[0].BlockIndex)).Name, "C");
  EXPECT_NEAR(BlockNamed(Model, "C").Entities.Lines.at(0).X2, 3, kTol);
}

TEST_F(LoadTable, InsertPointingToRowsOfItsOwnTakesThemAsItsBlock) {
  // Block 1's rows draw a line to X 1; the rows after them, a mirrored copy
  // made for the second insert, to X -1. The second insert names block 1
  // (copies keep the number of their block) but points to the copy's rows.
  TableSpec S;
  S.Blocks = {Block("A", 1, 1000), Block("A2", 2, -1000)};
  // E and E2 on an insert give a row range counted from the block area: 0..0 is A's line and 1..1
  // is A2's. The first insert points at block 1's own rows, the next two at the copy's rows, and
  // 60..61 lies outside the block area.
  S.Model = {
      Row(RowKind::Insert, 1000, 0, 1000, 1000, 0, 0, 0, 7, 0, 1, "0", 0, 1),
      Row(RowKind::Insert, 5000, 0, 1000, 1000, 0, 1, 1, 7, 0, 1, "0", 0, 1),
      Row(RowKind::Insert, 9000, 0, 1000, 1000, 0, 1, 1, 7, 0, 1, "0", 0, 1),
      // Rows past the block area are no copy: the named block is taken.
      Row(RowKind::Insert, 12000, 0, 1000, 1000, 0, 60, 61, 7, 0, 1, "0", 0, 1),
  };
  ASSERT_EQ(LoadTableRows(S.Build(), Model), LoadStatus::Ok);
  const auto& Inserts = Model.Blocks.at(0).Entities.Inserts;
  ASSERT_EQ(Inserts.size(), 4u);
  std::map<long double, long double> EndOfLine;  // insert X -> its block's line end
  std::map<long double, int32_t> BlockOf;        // insert X -> its block
  for (const InsertEntity& I : Inserts) {
    ASSERT_TRUE(Model.IsBlock(I.BlockIndex));
    EndOfLine[I.X] = Model.Blocks[static_cast<std::size_t>(I.BlockIndex)].Entities.Lines.at(0).X2;
    BlockOf[I.X] = I.BlockIndex;
  }
  EXPECT_NEAR(EndOfLine.at(1), 1, kTol);
  EXPECT_NEAR(EndOfLine.at(5), -1, kTol);
  EXPECT_NEAR(EndOfLine.at(9), -1, kTol);
  EXPECT_NEAR(EndOfLine.at(12), 1, kTol);
  // The two inserts of the copy share one block made of its rows.
  EXPECT_EQ(BlockOf.at(5), BlockOf.at(9));
}

// ---------------------------------------------------------------------------
// Damaged and hostile tables
// ---------------------------------------------------------------------------

TableSpec SoundSpec() {
  // A sound table: one relative block A of one line, an insert of it and one drawing line. Every
  // damage case starts from a fresh build of it.
  TableSpec S;
  S.Blocks = {Block("A", 1, 1000)};
  S.Model = {
      Row(RowKind::Insert, 1000, 0, 1000, 1000, 0, 0, 0, 7, 0, 1, "0"),
      Row(RowKind::Line, 0, 0, 5000, 5000, 0, 0, 0, 7, 0, 0),
  };
  return S;
}

// Returns the index of the first row of the given kind at or after From. A miss adds a test
// failure and returns 0.
std::size_t RowOfKind(const DrawingRows& Rows, RowKind Kind, std::size_t From = FirstBlockRow) {
  for (std::size_t R = From; R < Rows.size(); ++R)
    if (Rows[R].Kind == Kind)
      return R;
  ADD_FAILURE() << "no row of kind " << static_cast<int>(Kind);
  return 0;
}

struct RefusedCase {
  const char* Name;
  std::function<void(DrawingRows&)> Damage;
};

// Bad scales and tables too short for the head are refused outright. The model passed in keeps the
// layer it had, so a refusal leaves its prior content untouched.
TEST_F(LoadTable, RefusedTablesLeaveTheModelAsItWas) {
  const std::vector<RefusedCase> Cases = {
      {"scale 0", [](DrawingRows& T) { T[0].Layer = 0; }},
      {"scale 5", [](DrawingRows& T) { T[0].Layer = 5; }},
      {"scale 1", [](DrawingRows& T) { T[0].Layer = 1; }},
      {"scale 65535", [](DrawingRows& T) { T[0].Layer = 65535; }},
      {"head cut short", [](DrawingRows& T) { T.resize(20); }},
      {"empty table", [](DrawingRows& T) { T.clear(); }},
  };
  for (const RefusedCase& C : Cases) {
    DrawingRows Rows = SoundSpec().Build();
    C.Damage(Rows);
    DrawingModel M;
    M.AddLayer("KEEP", 1, true, true, 0);
    M.AddBlock("");
    EXPECT_EQ(LoadTableRows(Rows, M), LoadStatus::Failed) << C.Name;
    ASSERT_EQ(M.Layers.size(), 1u) << C.Name;
    EXPECT_EQ(M.Layers[0].Name, "KEEP") << C.Name;
  }
}

struct SkipCase {
  const char* Name;
  std::function<void(DrawingRows&)> Damage;
  std::function<void(const DrawingModel&)> Check;
};

// Each damage points one index outside the table or at a block that does not exist. The load still
// succeeds and drops only the affected rows.
TEST_F(LoadTable, OutOfRangeIndexesSkipOnlyTheirRows) {
  const std::vector<SkipCase> Cases = {
      {"block range past the table", [](DrawingRows& T) { T[FirstBlockRow].E2 = 65000; },
       [](const DrawingModel& M) { EXPECT_FALSE(BlockNamed(M, "A").Entities.Lines.empty()); }},
      {"block range into the head",
       [](DrawingRows& T) {
         // Width 0 makes A's range absolute, so E 0 points into the head rows.
         T[FirstBlockRow].Width = 0;
         T[FirstBlockRow].E = 0;
       },
       [](const DrawingModel& M) { EXPECT_TRUE(M.Blocks.at(0).Entities.Inserts.size() <= 1); }},
      {"model range past the table", [](DrawingRows& T) { T[LastAreaRow].E2 = 60000; },
       [](const DrawingModel& M) { EXPECT_EQ(M.Blocks.at(0).Entities.Lines.size(), 1u); }},
      {"first drawing row past the table", [](DrawingRows& T) { T[FirstDirectoryRow].E = 65000; },
       [](const DrawingModel& M) { EXPECT_TRUE(M.Blocks.at(0).Entities.Lines.empty()); }},
      {"insert of a block number beyond the blocks",
       [](DrawingRows& T) { T[RowOfKind(T, RowKind::Insert, 27)].Block = 9; },
       [](const DrawingModel& M) {
         EXPECT_TRUE(M.Blocks.at(0).Entities.Inserts.empty());
         EXPECT_EQ(M.Blocks.at(0).Entities.Lines.size(), 1u);
       }},
      {"entity of a block number beyond the blocks",
       [](DrawingRows& T) { T[RowOfKind(T, RowKind::Line, 27)].Block = 40000; },
       [](const DrawingModel& M) { EXPECT_TRUE(M.Blocks.at(0).Entities.Lines.empty()); }},
      {"layer count beyond the header", [](DrawingRows& T) { T[HeaderRow].Width = 255; },
       [](const DrawingModel& M) {
         // Reading past the four real layer rows adds no layer after Notes.
         EXPECT_GE(M.Layers.size(), 4u);
         EXPECT_EQ(M.Layers.back().Name, "Notes");
       }},
  };
  for (const SkipCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    DrawingRows Rows = SoundSpec().Build();
    C.Damage(Rows);
    DrawingModel M;
    EXPECT_EQ(LoadTableRows(Rows, M), LoadStatus::Ok);
    C.Check(M);
    // Whatever was skipped, no insert may be left naming a block index the model lacks.
    for (const BlockRecord& B : M.Blocks)
      for (const InsertEntity& I : B.Entities.Inserts)
        EXPECT_TRUE(M.IsBlock(I.BlockIndex));
  }
}

TEST_F(LoadTable, LaterRowsOfMultiRowObjectsNeedTheirFirstRow) {
  TableSpec S;
  // A later row whose first row is missing is skipped, and a dimension with no row 0 is not made
  // even when its rows 1 and 2 follow. The line after them still loads.
  S.Model = {
      Row(RowKind::Rectangle2, 0, 3000, 4000, 3000, 0, 1, 0, 7, 0, 0),          // no first row
      Row(RowKind::Dimension, 0, 0, 7000, 0, 7000, 2, 250, 3, 0, 0, "", 0, 1),  // no first rows
      Row(RowKind::Dimension, 7000, -1000, 7000, 0, 7000, 1, 250, 2, 0, 0, "", 0, 1),
      Row(RowKind::Dimension, 0, 0, 7000, 0, 7000, 2, 250, 3, 0, 0, "", 0, 1),  // row 0 missing
      Row(RowKind::Line, 0, 0, 5000, 5000),
  };
  ASSERT_EQ(LoadTableRows(S.Build(), Model), LoadStatus::Ok);
  const EntityLists& E = Model.Blocks.at(0).Entities;
  EXPECT_TRUE(E.Rectangles.empty());
  EXPECT_TRUE(E.Dimensions.empty());
  EXPECT_EQ(E.Lines.size(), 1u);
}

TEST_F(LoadTable, PolylineRunAtTheLastRowDoesNotLookPastIt) {
  DrawingRows Rows = TableSpec{}.Build();
  // A run of one arc as the very last row of the table.
  Rows.push_back(Row(RowKind::Arc, 0, 0, 1000, 90, 0, 25, 0, 7, 0, 0, "", 0, 1));
  // The drawing area is stretched to the new last row, so the run ends at the table's end and the
  // loader must stop there rather than read the next row.
  Rows[LastAreaRow].E = static_cast<uint16_t>(Rows.size() - 1);
  ASSERT_EQ(LoadTableRows(Rows, Model), LoadStatus::Ok);
  const auto& P = Model.Blocks.at(0).Entities.Polylines;
  ASSERT_EQ(P.size(), 1u);
  ASSERT_EQ(P[0].Vertices.size(), 2u);
  EXPECT_NEAR(P[0].Vertices[0].X, 1, kTol);  // counter-clockwise from its start
  EXPECT_NEAR(P[0].Vertices[1].Y, 1, kTol);
}

TEST(TableCheck, WholeTablesOnly) {
  // A whole table ends in a single End row, has a header Block that points at that row, a valid
  // scale, and a first drawing row outside the head.
  const DrawingRows Sound = SoundSpec().Build();
  EXPECT_TRUE(TableLooksWhole(Sound));
  DrawingRows Cut = Sound;
  Cut.pop_back();  // no end row
  EXPECT_FALSE(TableLooksWhole(Cut));
  DrawingRows Moved = Sound;
  Moved[HeaderRow].Block = 3;
  EXPECT_FALSE(TableLooksWhole(Moved));
  DrawingRows TwoEnds = Sound;
  TwoEnds[TwoEnds.size() - 2].Kind = RowKind::End;
  EXPECT_FALSE(TableLooksWhole(TwoEnds));
  DrawingRows BadScale = Sound;
  BadScale[0].Layer = 0;
  EXPECT_FALSE(TableLooksWhole(BadScale));
  DrawingRows FirstRowInTheHead = Sound;
  FirstRowInTheHead[FirstDirectoryRow].E = FirstBlockRow - 1;
  EXPECT_FALSE(TableLooksWhole(FirstRowInTheHead));
}

// ---------------------------------------------------------------------------
// Side file first, then the database
// ---------------------------------------------------------------------------

class LoadFiles : public ::testing::Test {
 protected:
  // Each test gets a folder named for the test and process id, cleared first in case one was left
  // over. The side files go under Simfile/user with a trailing slash, and the database goes in
  // Backup.
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    Dir = fs::temp_directory_path() /
          (std::string("tvx-load-") + Info->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "Backup");
    Context.SideFileFolder = (Dir / "Simfile" / "user").string() + "/";
  }
  void TearDown() override { fs::remove_all(Dir); }

  fs::path Pdb() const { return Dir / "Backup" / "plan_dxf.pdb"; }
  fs::path Csx() const {
    // The side file's path is derived from the database path by SideFilePathForTable, so the test
    // writes it where the loader looks.
    return fs::path(SideFilePathForTable(Context.SideFileFolder, Pdb().string()));
  }

  // Written by the generic database writer from each field's decimal text.
  void WritePdb(const DrawingRows& Table) const {
    TextRows Rows;
    for (const DrawingRow& R : Table) {
      std::vector<std::string> Cells;
      for (int C = 0; C < DrawingColumnCount; ++C) {
        const auto Column = static_cast<DrawingColumn>(C);
        // The Text column keeps its string, and every other column is written as the decimal text
        // of its number.
        Cells.push_back(Column == DrawingColumn::Text ? R.Text
                                                      : std::to_string(FieldNumber(R, Column)));
      }
      Rows.push_back(std::move(Cells));
    }
    std::vector<std::string> Names(DrawingFieldNames.begin(), DrawingFieldNames.end());
    std::vector<int32_t> Types(DrawingFieldTypes.begin(), DrawingFieldTypes.end());
    PdbFieldList Fields = MakeFieldList(Names, Types);
    ASSERT_TRUE(WritePalmDatabase(Pdb(), "plan.dxf", false, 0, "1", "", "", "", "DATA", "CADv",
                                  Fields, Rows));
  }
  void WriteCsx(const DrawingRows& Rows) const {
    fs::create_directories(Csx().parent_path());
    ASSERT_EQ(WriteSideRecords(Csx().string(), Rows), SideFileStatus::Ok);
  }
  // A table whose single line has the given length.
  static DrawingRows LineTable(int32_t Length) {
    TableSpec S;
    S.Model = {Row(RowKind::Line, 0, 0, Length, 0)};
    return S.Build();
  }
  // Loads with the side file preferred. A failed load, or a model without exactly one line in
  // block 0, is reported and gives -1, a value no expectation here accepts.
  long double LoadedLineEnd() {
    DrawingModel M;
    EXPECT_EQ(LoadHandheldDrawing(Pdb(), Context.SideFileFolder, M), LoadStatus::Ok);
    if (M.Blocks.empty() || M.Blocks[0].Entities.Lines.size() != 1) {
      ADD_FAILURE() << "no single line loaded";
      return -1;
    }
    return M.Blocks[0].Entities.Lines[0].X2;
  }

  fs::path Dir;
  ConversionContext Context;
};

TEST_F(LoadFiles, SideFileIsPreferred) {
  WritePdb(LineTable(1000));
  WriteCsx(LineTable(2000));
  // The database's line ends at 1 and the side file's at 2, so seeing 2 shows the side file was
  // read.
  EXPECT_NEAR(LoadedLineEnd(), 2, kTol);
}

TEST_F(LoadFiles, DatabaseWhenThereIsNoSideFile) {
  WritePdb(LineTable(1000));
  EXPECT_NEAR(LoadedLineEnd(), 1, kTol);
}

TEST_F(LoadFiles, SideFileThatIsNotWholeGivesWayToTheDatabase) {
  WritePdb(LineTable(1000));
  // Each damage leaves the side file not whole: a cut record, one record fewer, only twenty
  // records, or nothing at all. The loader must then fall back to the database's line at 1.
  const std::vector<std::pair<const char*, std::function<void()>>> Damages = {
      {"partial record", [&] { fs::resize_file(Csx(), fs::file_size(Csx()) - 100); }},
      {"last record lost", [&] { fs::resize_file(Csx(), fs::file_size(Csx()) - SideRecordSize); }},
      {"only the head", [&] { fs::resize_file(Csx(), SideRecordSize * 20); }},
      {"empty", [&] { fs::resize_file(Csx(), 0); }},
  };
  for (const auto& [Name, Damage] : Damages) {
    SCOPED_TRACE(Name);
    // The side file is written afresh before each damage, since the previous case left it cut.
    WriteCsx(LineTable(2000));
    Damage();
    EXPECT_NEAR(LoadedLineEnd(), 1, kTol);
  }
}

TEST_F(LoadFiles, NeitherReadableKeepsThePreviousModel) {
  // First with no database at all, then with a file that is not a database: both loads fail, and
  // the layer added beforehand stays the only one.
  DrawingModel M;
  M.AddLayer("KEEP", 1, true, true, 0);
  EXPECT_EQ(LoadHandheldDrawing(Pdb(), Context.SideFileFolder, M), LoadStatus::Failed);
  ASSERT_EQ(M.Layers.size(), 1u);

  std::ofstream(Pdb(), std::ios::binary) << "not a database at all";
  EXPECT_EQ(LoadHandheldDrawing(Pdb(), Context.SideFileFolder, M), LoadStatus::Failed);
  EXPECT_EQ(M.Layers.size(), 1u);
}

TEST_F(LoadFiles, TruncatedDatabaseFails) {
  WritePdb(LineTable(1000));
  // Forty bytes cut from the end make the load fail rather than return part of a table.
  fs::resize_file(Pdb(), fs::file_size(Pdb()) - 40);
  DrawingModel M;
  EXPECT_EQ(LoadHandheldDrawing(Pdb(), Context.SideFileFolder, M), LoadStatus::Failed);
}

// ---------------------------------------------------------------------------
// Tables made by the forward conversion come back as the drawing
// ---------------------------------------------------------------------------

TEST_F(LoadFiles, ConvertedDrawingComesBack) {
  // Converts a DXF forward, then loads the result back. The loaded model is compared with the DXF
  // read directly: counts of each kind must match, and the circle's place, size and colour must
  // agree within 1e-3.
  const fs::path Source = fs::path(TVX_TEST_DATA) / "table" / "mixed.dxf";
  const ConvertResult Result = ConvertDxfToPdb(Context, false, true, 5740, 500, Source.string(),
                                               "mixed.dxf", Pdb(), "plan_dxf", 1);
  ASSERT_EQ(Result.Status, ConvertStatus::Ok);

  DrawingModel Original;
  ASSERT_EQ(ReadDxfFile(Original, Source.string(), {.LengthUnitOverride = 1}), DxfReadStatus::Ok);

  DrawingModel Loaded;
  ASSERT_EQ(LoadHandheldDrawing(Pdb(), Context.SideFileFolder, Loaded), LoadStatus::Ok);
  const EntityLists& A = Original.Blocks.at(0).Entities;
  const EntityLists& B = Loaded.Blocks.at(0).Entities;
  EXPECT_EQ(B.Circles.size(), A.Circles.size());
  EXPECT_EQ(B.Arcs.size(), A.Arcs.size());
  EXPECT_EQ(B.Ellipses.size(), A.Ellipses.size());
  EXPECT_EQ(B.Texts.size(), A.Texts.size());
  EXPECT_EQ(B.Dimensions.size(), A.Dimensions.size());
  EXPECT_EQ(B.Polylines.size(), A.Polylines.size());
  ASSERT_EQ(B.Circles.size(), 1u);
  EXPECT_NEAR(B.Circles[0].X, A.Circles[0].X, 1e-3);
  EXPECT_NEAR(B.Circles[0].Radius, A.Circles[0].Radius, 1e-3);
  EXPECT_EQ(B.Circles[0].Colour, A.Circles[0].Colour);
  // Polylines are paired by position and compared by vertex count, over the shorter list when the
  // counts differ.
  for (std::size_t K = 0; K < std::min(A.Polylines.size(), B.Polylines.size()); ++K)
    EXPECT_EQ(B.Polylines[K].Vertices.size(), A.Polylines[K].Vertices.size()) << K;
  // Every insert names a block of the loaded model, and the layers are there.
  for (const InsertEntity& I : B.Inserts)
    EXPECT_TRUE(Loaded.IsBlock(I.BlockIndex));
  // A found name gives an index below the count, so these checks show that layer WALLS and block
  // DOOR came back.
  EXPECT_LT(Loaded.LayerIndex("WALLS"), static_cast<int32_t>(Loaded.Layers.size()));
  EXPECT_LT(Loaded.BlockIndexOf("DOOR"), static_cast<int32_t>(Loaded.Blocks.size()));
}

}  // namespace
}  // namespace tvx
