/*
 * Checks the emitters that turn drawing entities into numeric table rows. Each Add*Row call
 * appends through a TableWriter into the shared BuiltRows, and the fixture reads those rows back
 * by index and column. Coordinates come out multiplied by the writer's Scale and rounded, so 1.25
 * at scale 10 gives 12. ConvertBlockEntities walks a block's lists in a fixed order, and
 * LayerIsConverted and SettleLayers decide and extend layers. The writer's Overflow and OutOfRange
 * flags report capacity and 32-bit limits. Tests that reuse a writer reset both rows_ and NextRow,
 * because the writer keeps its own position.
 */
#include "engine/table/row_emitters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/model/geometry.h"

namespace tvx {
namespace {

// A built row's numbers in field order (the text field left out) and its text.
struct RowValues {
  // One slot fewer than the column count because Row() drops the text column, so the 13 numbers
  // and the text compare as separate members.
  std::array<int64_t, DrawingColumnCount - 1> Numbers;
  std::string Text;
  bool operator==(const RowValues&) const = default;
};

// GoogleTest finds this through argument-dependent lookup and prints a failing RowValues as
// readable numbers and quoted text, instead of raw bytes.
void PrintTo(const RowValues& r, std::ostream* os) {
  for (const int64_t n : r.Numbers)
    *os << n << ' ';
  *os << '"' << r.Text << '"';
}

// A model with model space and one layer, and a writer on a fresh table
// with the table scale at 10.
class Emitters : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.Scale = 10;
    // Blocks[0] in the tests below is this model space block, and layer "0" lets entities with
    // Layer = 0 find an existing layer.
    model_.AddBlock("");
    model_.AddLayer("0", 7, true, true, 0);
  }

  RowValues Row(std::size_t i) const {
    // at() throws past the last row, so expecting more rows than were built fails loudly instead
    // of reading beyond the vector.
    const BuiltRow& row = rows_.at(i);
    RowValues values{{}, row.Text};
    // c visits every column while n advances only past non-text columns, so Numbers keeps field
    // order with the text column squeezed out.
    for (int c = 0, n = 0; c < DrawingColumnCount; ++c)
      if (static_cast<DrawingColumn>(c) != DrawingColumn::Text)
        values.Numbers[static_cast<std::size_t>(n++)] = row.Numbers[static_cast<std::size_t>(c)];
    return values;
  }
  int64_t Cell(std::size_t i, DrawingColumn c) const { return rows_.at(i)[c]; }
  // Values come in append order, which the ordering tests compare against.
  std::vector<int64_t> Column(DrawingColumn c) const {
    std::vector<int64_t> out;
    for (const BuiltRow& r : rows_)
      out.push_back(r[c]);
    return out;
  }

  DrawingModel model_;
  BuiltRows rows_;
  // Declared after rows_ so that rows_ is already constructed when the writer is built on it,
  // since members initialise in declaration order.
  TableWriter table_{rows_};
};

LineEntity Line(long double x1, long double y1, long double x2, long double y2) {
  LineEntity l;
  l.X1 = x1, l.Y1 = y1, l.X2 = x2, l.Y2 = y2;
  return l;
}

PolylineEntity Polyline(std::vector<PolylineVertex> v, bool closed) {
  PolylineEntity p;
  p.Vertices = std::move(v);
  p.Closed = closed;
  return p;
}

TEST_F(Emitters, LineRowCarriesItsEndsWidthAndLineType) {
  LineEntity l = Line(1.25, -2, 3, 4.05);
  l.Width = 3;
  l.Style = 2;
  l.Colour = 1;
  l.Layer = 0;
  AddLineRow(table_, l, 4);
  // Kind 5 and the ends scaled by 10 (1.25 becomes 12, 4.05 becomes 40), then the call's last
  // argument 4, style 2 and width 3 in the final fields.
  EXPECT_EQ(Row(0), (RowValues{{5, 12, -20, 30, 40, 0, 0, 0, 125, 0, 4, 2, 3}, ""}));
  // 12.5 rounds to the even 12; 40.5 to 40.
}

TEST_F(Emitters, LineTypeCodesAboveFourBecomeZero) {
  LineEntity l = Line(0, 0, 1, 1);
  l.Style = 7;
  AddLineRow(table_, l, 0);
  l.Style = 4;
  AddLineRow(table_, l, 0);
  // Style 7 is out of range and becomes 0, while 4 is the highest code kept.
  EXPECT_EQ(Column(DrawingColumn::Style), (std::vector<int64_t>{0, 4}));
}

TEST_F(Emitters, CirclePointAndTextRows) {
  CircleEntity c;
  c.X = 1, c.Y = 2, c.Radius = 3, c.Style = 1, c.Colour = 256;
  AddCircleRow(table_, c, 0);
  PointEntity p;
  p.X = 5, p.Y = 6, p.Width = 9, p.Colour = 0;
  AddPointRow(table_, p, 2);
  TextEntity t;
  t.X = 1, t.Y = 2, t.Height = 0.25, t.Rotation = 45.4, t.Text = "Caf\xe9", t.Colour = 3;
  AddTextRow(table_, t, 0);
  // Circle kind 8 with radius 3 stored as 30, and colour 256 becomes 65535.
  EXPECT_EQ(Row(0), (RowValues{{8, 10, 20, 30, 0, 255, 0, 0, 65535, 0, 0, 1, 1}, ""}));
  // Point kind 7 with the call's argument 2 in the layer position, and colour 0 becomes 65534.
  EXPECT_EQ(Row(1), (RowValues{{7, 50, 60, 0, 0, 0, 0, 0, 65534, 0, 2, 0, 0}, ""}));
  // Text kind 4: height 0.25 scales to 2.5, which rounds to 2 in both size fields, and rotation
  // 45.4 is stored as 4500.
  EXPECT_EQ(Row(2), (RowValues{{4, 10, 20, 2, 2, 4500, 0, 0, 210, 0, 0, 0, 1}, "Caf\xe9"}));
}

TEST_F(Emitters, ArcBecomesItsChordWhenTooShortToDraw) {
  ArcEntity a;
  a.Radius = 10;
  a.StartAngle = 0;
  a.EndAngle = 0.001L;
  AddArcRow(table_, a, 0);
  a.EndAngle = 0.003L;
  AddArcRow(table_, a, 0);
  a.StartAngle = kPi / 2;
  a.EndAngle = kPi;
  AddArcRow(table_, a, 0);
  // Chord from (10, 0) to (10, 0.01): kind 5 without width.
  EXPECT_EQ(Row(0), (RowValues{{5, 100, 0, 100, 0, 0, 0, 0, 65534, 0, 0, 0, 0}, ""}));
  // A sweep of 0.003 radians at radius 10 stays an arc (kind 9), so the chord cut-off lies between
  // sweeps of 0.001 and 0.003.
  EXPECT_EQ(Cell(1, DrawingColumn::Kind), 9);
  // The quarter arc keeps radius 100 and stores its angles as whole degrees.
  EXPECT_EQ(Row(2), (RowValues{{9, 0, 0, 100, 180, 90, 0, 0, 65534, 0, 0, 0, 1}, ""}));
}

TEST_F(Emitters, LinesAndPolylinesGoFromTheLastToTheFirst) {
  auto& e = model_.Blocks[0].Entities;
  e.Lines = {Line(1, 0, 2, 0), Line(3, 0, 4, 0), Line(5, 0, 6, 0)};
  e.Polylines = {Polyline({{0, 1, 0}, {1, 1, 0}}, false), Polyline({{0, 2, 0}, {1, 2, 0}}, false)};
  ConvertBlockEntities(table_, model_, 0);
  ASSERT_EQ(rows_.size(), 5u);
  // Three lines come out before the polylines, last first: X of 5, 3 and 1 scaled to 50, 30 and
  // 10.
  EXPECT_EQ(Column(DrawingColumn::X), (std::vector<int64_t>{50, 30, 10, 0, 0}));
  // Then the polylines, also last first: Y of 2 and 1 scaled to 20 and 10.
  EXPECT_EQ(Column(DrawingColumn::Y), (std::vector<int64_t>{0, 0, 0, 20, 10}));
}

TEST_F(Emitters, ListsComeInTheTableOrder) {
  auto& e = model_.Blocks[0].Entities;
  e.Points.resize(1);
  e.Dimensions.resize(1);
  e.Texts.resize(1);
  e.Texts[0].Text = "a";
  e.Ellipses.resize(1);
  e.Ellipses[0].EndAngle = kTwoPi;
  e.Circles.resize(1);
  e.Arcs.resize(1);
  e.Arcs[0].Radius = 1;
  e.Arcs[0].EndAngle = 1;
  e.Rectangles.resize(1);
  e.MLines.resize(1);
  e.Polylines.push_back(Polyline({{0, 0, 0}, {1, 0, 0}}, false));
  e.Lines.push_back(Line(0, 0, 1, 1));
  ConvertBlockEntities(table_, model_, 0);
  // Lines, polyline, rectangle (two rows), arc, circle, ellipse, text, dimension (three rows),
  // point; the multiline has no vertices and adds no row.
  EXPECT_EQ(Column(DrawingColumn::Kind),
            (std::vector<int64_t>{5, 5, 13, 13, 9, 8, 6, 4, 14, 14, 14, 7}));
}

TEST_F(Emitters, PolylineSegmentsAreNumberedFrom25) {
  const std::vector<PolylineVertex> v = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  PolylineEntity p = Polyline(v, false);
  p.Elevation = 1.23456789L;
  p.Style = 1;
  AddPolylineRows(table_, p, 3);
  // Four open vertices give three segments, numbered 25, 26 and 27 in E.
  EXPECT_EQ(Column(DrawingColumn::E), (std::vector<int64_t>{25, 26, 27}));
  // The middle segment runs from (10,0) to (10,10), scaled to 100. The text holds the elevation
  // cut to four decimals.
  EXPECT_EQ(Row(1), (RowValues{{5, 100, 0, 100, 100, 0, 26, 0, 65534, 0, 3, 1, 1}, "1.2345"}));
  rows_.clear();
  // NextRow is reset along with rows_ because the writer counts rows itself, and both must start
  // from zero for the next polyline.
  table_.NextRow = 0;
  AddPolylineRows(table_, Polyline(v, true), 0);
  EXPECT_EQ(Column(DrawingColumn::E), (std::vector<int64_t>{25, 26, 27, 28}));
  // The closing segment runs from the last vertex back to the first.
  EXPECT_EQ(Cell(3, DrawingColumn::X), 0);
  EXPECT_EQ(Cell(3, DrawingColumn::Y), 100);
  EXPECT_EQ(Cell(3, DrawingColumn::H), 0);
  EXPECT_EQ(Cell(3, DrawingColumn::W), 0);
  rows_.clear();
  table_.NextRow = 0;
  // A closed polyline with no vertices gives no rows, not even a closing segment.
  AddPolylineRows(table_, Polyline({}, true), 0);
  EXPECT_TRUE(rows_.empty());
}

TEST_F(Emitters, BulgedSegmentsBecomeArcsThroughTheRightHandSide) {
  std::vector<PolylineVertex> v = {{0, 0, 0.005f}, {10, 0, 0}};
  // A bulge of 0.005 on a chord of 10 is small enough to stay a straight segment.
  AddPolylineRows(table_, Polyline(v, false), 0);
  v[0].Bulge = 1;
  AddPolylineRows(table_, Polyline(v, false), 0);
  v[0].Bulge = -1;
  AddPolylineRows(table_, Polyline(v, false), 0);
  EXPECT_EQ(Cell(0, DrawingColumn::Kind), 5);
  // Half circle below the chord: centre (5, 0), radius 5, from 180 to 360 (0).
  EXPECT_EQ(Row(1), (RowValues{{9, 50, 0, 50, 0, 180, 25, 0, 65534, 0, 0, 0, 1}, "0"}));
  // The other bulge sign takes the half above: from 0 to 180.
  EXPECT_EQ(Cell(2, DrawingColumn::Z), 0);
  EXPECT_EQ(Cell(2, DrawingColumn::W), 180);
}

TEST_F(Emitters, BulgeOnAVerticalChord) {
  // BulgeToArc works in raw units and radians, with no table scale.
  const BulgeArc up = BulgeToArc(0, 0, 0, 10, 1);
  EXPECT_NEAR(static_cast<double>(up.CenterX), 0, 1e-9);
  EXPECT_NEAR(static_cast<double>(up.CenterY), 5, 1e-9);
  EXPECT_NEAR(static_cast<double>(up.Radius), 5, 1e-9);
  // Travelling up, the right-hand side is +X: the sweep from 270 to 90 passes 0.
  EXPECT_NEAR(static_cast<double>(up.Start), 3 * kPi / 2, 1e-9);
  EXPECT_NEAR(static_cast<double>(up.End), kPi / 2, 1e-9);
  // Coincident ends give a huge radius rather than a failure.
  const BulgeArc flat = BulgeToArc(0, 0, 0, 0, 1);
  EXPECT_GT(flat.Radius, 1e10L);
}

TEST_F(Emitters, EllipsesTakeTheArcFormWhateverTheirSweep) {
  EllipseEntity e;
  e.X = 1, e.Y = 1, e.MajorRadius = 4, e.MinorRadius = 2, e.StartAngle = 0, e.EndAngle = kTwoPi;
  AddEllipseRow(table_, e, 0);
  e.Rotation = kPi / 2;
  AddEllipseRow(table_, e, 0);
  // A small elliptic arc keeps its sweep and its turn (no quarter-turn, not full).
  EllipseEntity small;
  small.MajorRadius = 4, small.MinorRadius = 2, small.StartAngle = 0.1L, small.EndAngle = 0.2L;
  AddEllipseRow(table_, small, 0);
  // The full sweep is stored in hundredths of a degree (36000), and the text holds whole degrees.
  EXPECT_EQ(Row(0), (RowValues{{6, 10, 10, 40, 20, 0, 36000, 0, 65534, 0, 0, 0, 0}, "0"}));
  // A quarter-turn rotation of pi/2 shows up as 27000 in two fields and 9000 in a third, with
  // "270" as the text.
  EXPECT_EQ(Row(1), (RowValues{{6, 10, 10, 40, 20, 27000, 27000, 9000, 65534, 0, 0, 0, 0}, "270"}));
  EXPECT_EQ(Cell(2, DrawingColumn::Z), 34900);
  EXPECT_EQ(Cell(2, DrawingColumn::E), 35400);
  EXPECT_EQ(Cell(2, DrawingColumn::E2), 0);
  EXPECT_EQ(Row(2).Text, "349");
}

TEST_F(Emitters, RectangleIsTwoRows) {
  RectangleEntity r;
  r.X1 = 0, r.Y1 = 0, r.X2 = 4, r.Y2 = 2, r.RectWidth = 4, r.RectHeight = 2, r.Angle = 0,
  r.Style = 3;
  AddRectangleRows(table_, r, 1);
  // The bottom edge, from (0,0) to (4,0), scaled by 10.
  EXPECT_EQ(Row(0), (RowValues{{13, 0, 0, 40, 0, 0, 0, 0, 65534, 0, 1, 3, 0}, ""}));
  // The top edge at y = 2 (20), marked 1 where the bottom edge has 0.
  EXPECT_EQ(Row(1), (RowValues{{13, 0, 20, 40, 20, 0, 1, 0, 65534, 0, 1, 3, 0}, ""}));
}

// The table has no multiline row: the centre line comes as stand-alone line
// rows, one per segment, the closing one when closed.
TEST_F(Emitters, MultilineCentreLineIsLineRows) {
  struct Case {
    const char* name;
    std::vector<MultilinePoint> vertices;
    bool closed;
    std::vector<RowValues> rows;
  };
  // Vertices are scaled by the table's 10, not the multiline's own Scale of 5. The colour, style
  // and the call's 3 repeat on every segment.
  const Case cases[] = {
      {"open",
       {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}},
       false,
       {{{5, 0, 0, 10, 10, 0, 0, 0, 125, 0, 3, 2, 1}, ""},
        {{5, 10, 10, 20, 0, 0, 0, 0, 125, 0, 3, 2, 1}, ""}}},
      {"closed",
       {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}},
       true,
       {{{5, 0, 0, 10, 10, 0, 0, 0, 125, 0, 3, 2, 1}, ""},
        {{5, 10, 10, 20, 0, 0, 0, 0, 125, 0, 3, 2, 1}, ""},
        {{5, 20, 0, 0, 0, 0, 0, 0, 125, 0, 3, 2, 1}, ""}}},
      {"closed of two vertices: one segment",
       {{0, 0, 0}, {1, 1, 0}},
       true,
       {{{5, 0, 0, 10, 10, 0, 0, 0, 125, 0, 3, 2, 1}, ""}}},
      {"one vertex", {{0, 0, 0}}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rows_.clear();
    table_.NextRow = 0;
    MultilineEntity m;
    m.Vertices = c.vertices;
    m.Closed = c.closed;
    m.Colour = 1;
    m.Style = 2;
    m.Scale = 5;
    AddMultilineRows(table_, m, 3);
    // Each segment advances NextRow by one, so NextRow ends equal to the expected row count.
    ASSERT_EQ(table_.NextRow, static_cast<int32_t>(c.rows.size()));
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(Row(i), c.rows[i]) << i;
  }
}

// P0 to P3 is a horizontal span of 3, which serves as the measured length when the text gives no
// number.
DimensionEntity Dimension(std::string text) {
  DimensionEntity d;
  d.P0 = {0, 5, 0};
  d.P1 = {0, 0, 0};
  d.P2 = {3, 0, 0};
  d.P3 = {3, 5, 0};
  d.TextHeight = 0.25;
  d.DimLineColour = 1;
  d.ExtLineColour = 2;
  d.TextColour = 3;
  d.Layer = 0;
  d.Text = std::move(text);
  d.OverrideText = "over";
  return d;
}

TEST_F(Emitters, DimensionIsThreeRows) {
  AddDimensionRows(table_, Dimension("12.5"), 0);
  // The first row carries colour 125, taken from DimLineColour 1; the text "12.5" scales to 125.
  EXPECT_EQ(Row(0), (RowValues{{14, 30, 0, 0, 50, 125, 0, 2, 125, 0, 0, 0, 1}, ""}));
  // The second row carries colour 120, taken from ExtLineColour 2.
  EXPECT_EQ(Row(1), (RowValues{{14, 0, 0, 30, 50, 125, 1, 2, 120, 0, 0, 0, 1}, ""}));
  // The text row carries colour 210, taken from TextColour 3, and shows OverrideText in place of
  // Text.
  EXPECT_EQ(Row(2), (RowValues{{14, 0, 50, 30, 50, 125, 2, 2, 210, 0, 0, 0, 1}, "over"}));
}

TEST_F(Emitters, DimensionTextThatIsNoPlainNumber) {
  struct Case {
    std::string text;
    int64_t z;
  } cases[] = {
      {"1,5", 15},                             // the other separator
      {" 7 ", 70},                             // blanks around it
      {"<>", 30},                              // measured length: P0 to P3 is 3
      {"12 mm", 30}, {"", 30}, {"1e300", 30},  // a number that no 32-bit cell can hold
  };
  // Every case still yields three rows, and both the first and the text row carry the same value.
  for (const Case& c : cases) {
    rows_.clear();
    table_.NextRow = 0;
    AddDimensionRows(table_, Dimension(c.text), 0);
    ASSERT_EQ(rows_.size(), 3u) << c.text;
    EXPECT_EQ(Cell(0, DrawingColumn::Z), c.z) << c.text;
    EXPECT_EQ(Cell(2, DrawingColumn::Z), c.z) << c.text;
  }
}

TEST_F(Emitters, LayerOnePastTheEndIsAppendedAndOn) {
  model_.Layers[0].On = false;
  // Layer 0 is off, so it is skipped unless the second argument asks for all layers.
  EXPECT_FALSE(LayerIsConverted(model_, false, 0));
  EXPECT_TRUE(LayerIsConverted(model_, true, 0));
  // Index 1 is one past the end: it is appended, named "1", switched on and given colour 0, and
  // then converted.
  EXPECT_TRUE(LayerIsConverted(model_, false, 1));
  ASSERT_EQ(model_.Layers.size(), 2u);
  EXPECT_EQ(model_.Layers[1].Name, "1");
  EXPECT_TRUE(model_.Layers[1].On);
  EXPECT_EQ(model_.Layers[1].Colour, 0);
}

TEST_F(Emitters, OffLayersGiveNoRowsUnlessAllLayersAreConverted) {
  model_.AddLayer("off", 1, false, true, 0);
  LineEntity l = Line(0, 0, 1, 1);
  l.Layer = 1;
  model_.Blocks[0].Entities.Lines = {l, Line(2, 2, 3, 3)};
  table_.AllLayers = false;
  ConvertBlockEntities(table_, model_, 0);
  // Only the line on layer 0 passes, since layer 1 was added off.
  EXPECT_EQ(rows_.size(), 1u);
  table_.AllLayers = true;
  ConvertBlockEntities(table_, model_, 0);
  // With AllLayers set, both lines are added after the one row already there, giving 3.
  EXPECT_EQ(rows_.size(), 3u);
}

TEST_F(Emitters, SettleLayersAppendsWhatConvertingWouldAppend) {
  LineEntity l = Line(0, 0, 1, 1);
  l.Layer = 3;
  model_.Blocks[0].Entities.Lines = {l};
  // Layer 3 forces layers 1 to 3 to be appended up front, so conversion afterwards adds none.
  EXPECT_TRUE(SettleLayers(model_));
  ASSERT_EQ(model_.Layers.size(), 4u);
  EXPECT_EQ(model_.Layers[3].Name, "3");
  ConvertBlockEntities(table_, model_, 0);
  EXPECT_EQ(model_.Layers.size(), 4u);

  DrawingModel empty;
  empty.AddBlock("");
  // A model with no layers still receives layer "0".
  EXPECT_TRUE(SettleLayers(empty));
  ASSERT_EQ(empty.Layers.size(), 1u);
  EXPECT_EQ(empty.Layers[0].Name, "0");

  // A layer index no table could ever hold the rows of is refused, not appended.
  l.Layer = 2000000000;
  model_.Blocks[0].Entities.Lines = {l};
  // The call returns false and leaves the four layers as they were.
  EXPECT_FALSE(SettleLayers(model_));
  EXPECT_EQ(model_.Layers.size(), 4u);
}

TEST_F(Emitters, ElevationText) {
  EXPECT_EQ(ElevationText(0), "0");
  // Cut, not rounded: 1.23456789 would round to 1.2346 but gives 1.2345.
  EXPECT_EQ(ElevationText(1.23456789L), "1.2345");
  EXPECT_EQ(ElevationText(-2.5L), "-2.5");
  EXPECT_EQ(ElevationText(-1e18L), "");
  EXPECT_EQ(ElevationText(1e20L), "1E20");
}

TEST_F(Emitters, AppendsStopAtTheCapacity) {
  BuiltRows rows;
  // Capacity 4: the polyline's 6 segments plus 3 points want 9 rows, so appends stop at 4 and
  // Overflow is set.
  TableWriter small(rows, 4);
  small.Scale = 10;
  model_.Blocks[0].Entities.Polylines = {Polyline(
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}}, false)};
  model_.Blocks[0].Entities.Points.resize(3);
  ConvertBlockEntities(small, model_, 0);
  EXPECT_TRUE(small.Overflow);
  EXPECT_EQ(small.NextRow, 4);
  EXPECT_EQ(rows.size(), 4u);
}

TEST_F(Emitters, CoordinatesBeyondThirtyTwoBitsAreFlagged) {
  AddLineRow(table_, Line(0, 0, 1, 1), 0);
  EXPECT_FALSE(table_.OutOfRange);
  // 3e8 scaled by 10 is 3e9, beyond the int32 maximum of 2147483647.
  AddLineRow(table_, Line(3e8L, 0, 1, 1), 0);
  EXPECT_TRUE(table_.OutOfRange);
  TableWriter other(rows_);
  other.Scale = 10;
  // The second writer starts after the rows already present so that its row lands at the end.
  other.NextRow = static_cast<int32_t>(rows_.size());
  AddLineRow(other, Line(NAN, 0, 1, 1), 0);
  EXPECT_TRUE(other.OutOfRange);
}

// Angles are no coordinates: a text turned many times at the largest scale
// keeps its hundredths of a degree and leaves the table storable.
TEST_F(Emitters, TextRotationIsNotFlaggedAsACoordinate) {
  table_.Scale = 10000;
  TextEntity t;
  t.X = 1, t.Y = 2, t.Height = 0.25, t.Rotation = 300000, t.Text = "a";
  AddTextRow(table_, t, 0);
  // 300000 degrees becomes 30000000 hundredths, which fits in 32 bits; Scale 10000 applies only to
  // coordinates.
  EXPECT_EQ(Cell(0, DrawingColumn::Z), 30000000);
  EXPECT_FALSE(table_.OutOfRange);
}

}  // namespace
}  // namespace tvx
