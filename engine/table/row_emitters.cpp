/*
 * Turns the entities of a drawing model into table rows through TableWriter::AddTableRow.
 * ConvertBlockEntities walks one block's entity lists in a fixed order and passes each entity
 * whose layer is converted to its Add*Row emitter; an emitter writes one to three rows.
 * LayerIsConverted and SettleLayers append layers named by their index, so every layer index an
 * entity uses exists in Model.Layers. Arcs, polyline bulges and ellipses are reduced to centre,
 * radius and rounded angles. Arcs too short to draw and bulges with a huge or undefined radius
 * become line rows.
 */
#include "engine/table/row_emitters.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/model/colours.h"
#include "engine/model/geometry.h"
#include "engine/model/text_routines.h"

namespace tvx {

namespace {

// Written as the E field of text rows.
constexpr int32_t kNoValue = 0;

// Largest layer index the entities of the converted lists refer to; -1 when none.
int32_t LargestLayerIndex(const DrawingModel& Model) {
  // Starting at -1 lets a model with no counted entities report -1; SettleLayers lifts that to 0.
  int32_t largest = -1;
  // ForEachEntityList calls this once per list type; the if constexpr removes the loop at compile
  // time for excluded types, so those types need no Layer member.
  auto take = [&](const auto& list) {
    using T = EntityOf<decltype(list)>;
    // Inserts and attributes give no rows; splines have no layer.
    if constexpr (!std::is_same_v<T, InsertEntity> && !std::is_same_v<T, AttributeEntity> &&
                  !std::is_same_v<T, SplineEntity>)
      for (const T& entity : list)
        largest = std::max(largest, entity.Layer);
  };
  // Every block is scanned, not only the one being converted.
  for (const BlockRecord& block : Model.Blocks)
    ForEachEntityList(take, block.Entities);
  return largest;
}

// Grows the layer list until index K exists, naming each new layer by its own index: with 2 layers
// and K = 4, layers "2", "3" and "4" are added. Nothing is added when K is below the current size.
void AppendNumberedLayers(DrawingModel& Model, int32_t K) {
  while (static_cast<int64_t>(Model.Layers.size()) <= K)
    Model.AddLayer(NumberText(static_cast<int64_t>(Model.Layers.size())), 0, true, true, 0);
}

}  // namespace

// A non-negative index first gets its layer created if missing, so LayerIsOn checks an existing
// layer; AllLayers converts the entity even when its layer is off.
bool LayerIsConverted(DrawingModel& Model, bool AllLayers, int32_t K) {
  if (K >= 0)
    AppendNumberedLayers(Model, K);
  return Model.LayerIsOn(K) || AllLayers;
}

// False, with no layers added, when the largest index reaches LayerLimit past the current count:
// with 10 layers and limit 5, index 15 is refused and index 14 is accepted, which appends layers
// 10 to 14. The clamp to 0 makes sure layer 0 exists even when no entity names a layer.
bool SettleLayers(DrawingModel& Model, int32_t LayerLimit) {
  const int32_t largest = std::max<int32_t>(LargestLayerIndex(Model), 0);
  if (static_cast<int64_t>(largest) >= static_cast<int64_t>(Model.Layers.size()) + LayerLimit)
    return false;
  AppendNumberedLayers(Model, largest);
  return true;
}

int32_t EntityColourIndex(int32_t Colour) {
  return AciToPaletteIndex(Colour);
}

// Elevations below -1e17 give empty text. Other values have their decimal comma turned into a dot
// and are cut, not rounded, to four decimals unless written with an exponent: "12.345678" becomes
// "12.3456".
std::string ElevationText(long double Elevation) {
  if (Elevation < -1e17L)
    return std::string();
  std::string text = FloatToText(Elevation);
  std::replace(text.begin(), text.end(), ',', '.');
  const auto dot = text.find('.');
  if (dot != std::string::npos && text.find_first_of("Ee") == std::string::npos &&
      text.size() > dot + 5)
    text.resize(dot + 5);
  return text;
}

long double CircleThroughPoints(long double AX, long double AY, long double BX, long double BY,
                                long double QX, long double QY, long double& CenterX,
                                long double& CenterY) {
  return CircleFrom3Points(AX, AY, BX, BY, QX, QY, CenterX, CenterY);
}

// Finds the arc through P1, P2 and a point q, where q is the chord midpoint moved by bulge × chord
// / 2 along the chord's perpendicular. For example, P1 (0,0), P2 (2,0) and bulge 1 give chord 2
// and offset 1, so q = (1,-1); the circle then has centre (1,0) and radius 1. The chord length is
// measured in single precision.
BulgeArc BulgeToArc(long double X1, long double Y1, long double X2, long double Y2,
                    long double Bulge) {
  const long double length = PointDistance(static_cast<float>(X1), static_cast<float>(Y1),
                                           static_cast<float>(X2), static_cast<float>(Y2));
  const long double mx = (X1 + X2) / 2, my = (Y1 + Y2) / 2;
  const long double h = Bulge * length / 2;

  // Unit vector from P1 to P2 turned a quarter turn clockwise.
  float slope = 0, intercept = 0;
  LineCoefficients(slope, intercept, X1, Y1, X2, Y2);
  long double ux = 0, uy = 0;
  // Vertical and horizontal chords get exact unit vectors, so no cos or sin is used for them.
  if (std::fabs(slope) > 1e30f) {
    ux = Y2 > Y1 ? 1 : -1;
  } else if (slope == 0) {
    uy = X2 >= X1 ? -1 : 1;
  } else {
    const long double theta = LineAngle(X1, Y1, X2, Y2) - kPi / 2;
    ux = std::cos(theta);
    uy = std::sin(theta);
  }
  const long double qx = mx + h * ux, qy = my + h * uy;

  BulgeArc arc;
  arc.Radius = CircleThroughPoints(X1, Y1, X2, Y2, qx, qy, arc.CenterX, arc.CenterY);
  arc.Start = LineAngle(arc.CenterX, arc.CenterY, X1, Y1);
  arc.End = LineAngle(arc.CenterX, arc.CenterY, X2, Y2);
  const long double middle = LineAngle(arc.CenterX, arc.CenterY, qx, qy);
  // When AngleInArc does not place q between Start and End, the ends are swapped, so the arc
  // written passes through q.
  if (!AngleInArc(false, static_cast<float>(middle), static_cast<float>(arc.Start),
                  static_cast<float>(arc.End)))
    SwapExtended(arc.Start, arc.End);
  return arc;
}

void AddLineRow(TableWriter& Table, const LineEntity& Line, int32_t Block) {
  Table.AddTableRow(RowKind::Line, 0, 0, Line.X1, Line.Y1, Line.X2, Line.Y2, 0,
                    EntityColourIndex(Line.Colour), Line.Layer, Block, "", Line.Style, Line.Width);
}

void AddCircleRow(TableWriter& Table, const CircleEntity& Circle, int32_t Block) {
  Table.AddTableRow(RowKind::Circle, 255, 0, Circle.X, Circle.Y, Circle.Radius, 0, 0,
                    EntityColourIndex(Circle.Colour), Circle.Layer, Block, "", Circle.Style, 1);
}

void AddPointRow(TableWriter& Table, const PointEntity& Point, int32_t Block) {
  Table.AddTableRow(RowKind::Point, 0, 0, Point.X, Point.Y, 0, 0, 0,
                    EntityColourIndex(Point.Colour), Point.Layer, Block, "", 0, 0);
}

// Arcs sweeping more than a half turn are written as arcs, unless their rounded ends differ by a
// multiple of 360; then a circle row is written. Shorter arcs stay arcs only when d, which is
// HalfTurnDifference of the ends times the radius, is at least 1/500 of the radius. For radius 10
// that means d ≥ 0.02; anything smaller becomes its chord.
void AddArcRow(TableWriter& Table, const ArcEntity& Arc, int32_t Block) {
  const float s = NormalizeAngle(static_cast<float>(Arc.StartAngle));
  const float e = NormalizeAngle(static_cast<float>(Arc.EndAngle));
  const float d = MultiplySingle(HalfTurnDifference(s, e), static_cast<float>(Arc.Radius));
  const int32_t colour = EntityColourIndex(Arc.Colour);
  // An arc that runs nearly all the way round is no short arc: in whole
  // degrees its ends may meet, and then a circle is what it draws.
  long double sweep = std::fmod(Arc.EndAngle - Arc.StartAngle, kTwoPi);
  if (sweep < 0)
    sweep += kTwoPi;
  if (sweep > kPi) {
    if ((RoundToInt32(RadToDeg360(s)) - RoundToInt32(RadToDeg360(e))) % 360 != 0) {
      Table.AddTableRow(RowKind::Arc, RoundToInt32(RadToDeg360(s)), 0, Arc.X, Arc.Y, Arc.Radius,
                        RadToDeg360(e), 0, colour, Arc.Layer, Block, "", Arc.Style, 1);
      return;
    }
    Table.AddTableRow(RowKind::Circle, 255, 0, Arc.X, Arc.Y, Arc.Radius, 0, 0, colour, Arc.Layer,
                      Block, "", Arc.Style, 1);
    return;
  }
  if (static_cast<long double>(d) * 500 >= Arc.Radius) {
    Table.AddTableRow(RowKind::Arc, RoundToInt32(RadToDeg360(s)), 0, Arc.X, Arc.Y, Arc.Radius,
                      RadToDeg360(e), 0, colour, Arc.Layer, Block, "", Arc.Style, 1);
    return;
  }
  // Too short to be drawn as an arc: its chord.
  const long double ls = s, le = e;
  Table.AddTableRow(RowKind::Line, 0, 0, Arc.X + Arc.Radius * std::cos(ls),
                    Arc.Y + Arc.Radius * std::sin(ls), Arc.X + Arc.Radius * std::cos(le),
                    Arc.Y + Arc.Radius * std::sin(le), 0, colour, Arc.Layer, Block, "", Arc.Style,
                    0);
}

// The negated comparison also catches a NaN radius, so a bulge with no usable circle is written as
// a straight line row carrying the same run number.
void AddBulgeSegmentRow(TableWriter& Table, const PolylineEntity& Polyline, int32_t E,
                        const PolylineVertex& P1, const PolylineVertex& P2, float Bulge,
                        int32_t Block, const std::string& Elevation) {
  const BulgeArc arc = BulgeToArc(P1.X, P1.Y, P2.X, P2.Y, Bulge);
  const int32_t colour = EntityColourIndex(Polyline.Colour);
  if (!(arc.Radius <= 1e10L)) {
    Table.AddTableRow(RowKind::Line, 0, E, P1.X, P1.Y, P2.X, P2.Y, 0, colour, Polyline.Layer, Block,
                      Elevation, Polyline.Style, 1);
    return;
  }
  Table.AddTableRow(RowKind::Arc,
                    RoundToInt32(RadToDeg360(NormalizeAngle(static_cast<float>(arc.Start)))), E,
                    arc.CenterX, arc.CenterY, arc.Radius,
                    RadToDeg360(NormalizeAngle(static_cast<float>(arc.End))), 0, colour,
                    Polyline.Layer, Block, Elevation, Polyline.Style, 1);
}

// Each segment's E field is 24 + k, where k counts segments from 1, so the first segment gets 25.
// The bulge of the segment's starting vertex decides between a line and an arc. A closed polyline
// adds a segment from the last vertex back to the first; a single closed vertex yields one segment
// from the vertex to itself.
void AddPolylineRows(TableWriter& Table, const PolylineEntity& Polyline, int32_t Block) {
  const auto& v = Polyline.Vertices;
  const int64_t n = static_cast<int64_t>(v.size());
  if (n == 0)
    return;
  const std::string elevation = ElevationText(Polyline.Elevation);
  auto segment = [&](int64_t from, int64_t to, int64_t k) {
    const int32_t e = static_cast<int32_t>(std::min<int64_t>(24 + k, INT32_MAX));
    const float bulge = v[static_cast<std::size_t>(from)].Bulge;
    const PolylineVertex& a = v[static_cast<std::size_t>(from)];
    const PolylineVertex& b = v[static_cast<std::size_t>(to)];
    if (NearlyEqual(100, 0, bulge)) {
      return Table.AddTableRow(RowKind::Line, 0, e, a.X, a.Y, b.X, b.Y, 0,
                               EntityColourIndex(Polyline.Colour), Polyline.Layer, Block, elevation,
                               Polyline.Style, 1);
    }
    AddBulgeSegmentRow(Table, Polyline, e, a, b, bulge, Block, elevation);
    return !Table.Overflow;
  };
  // Stops at the first segment that reports failure: a line reports the result of AddTableRow, an
  // arc reports the writer's Overflow state.
  for (int64_t k = 1; k < n; ++k)
    if (!segment(k - 1, k, k))
      return;
  if (Polyline.Closed)
    segment(n - 1, 0, n);
}

void AddMultilineRows(TableWriter& Table, const MultilineEntity& Multiline, int32_t Block) {
  // The table has no row kind of its own for a multiline: its centre line is
  // written as stand-alone line rows, the closing segment included.
  const auto& v = Multiline.Vertices;
  const std::size_t n = v.size();
  if (n < 2)
    return;
  const int32_t colour = EntityColourIndex(Multiline.Colour);
  const int32_t width = DrawingModel::WidthFromLineWeight(0);
  // A closed multiline of more than two points gets the wrap-around segment, with (k + 1) % n = 0
  // at the end. A closed two-point multiline gets only its single segment.
  const std::size_t segments = Multiline.Closed && n > 2 ? n : n - 1;
  for (std::size_t k = 0; k < segments; ++k) {
    const MultilinePoint& a = v[k];
    const MultilinePoint& b = v[(k + 1) % n];
    if (!Table.AddTableRow(RowKind::Line, 0, 0, a.X, a.Y, b.X, b.Y, 0, colour, Multiline.Layer,
                           Block, "", Multiline.Style, width))
      return;
  }
}

// Two Rectangle2 rows with E 0 and 1. The first holds P0 and P1, which is P0 moved by the width
// along Angle; the second holds P3, which is P0 moved by the height a quarter turn further on, and
// the stored opposite corner. With angle 0, width 4, height 2 and P0 = (0,0), this gives P1 =
// (4,0) and P3 = (0,2).
void AddRectangleRows(TableWriter& Table, const RectangleEntity& Rectangle, int32_t Block) {
  const long double a = Rectangle.Angle;
  const long double p0x = Rectangle.X1, p0y = Rectangle.Y1;
  const long double p1x = p0x + Rectangle.RectWidth * std::cos(a);
  const long double p1y = p0y + Rectangle.RectWidth * std::sin(a);
  const long double p3x = p0x + Rectangle.RectHeight * std::cos(a + kPi / 2);
  const long double p3y = p0y + Rectangle.RectHeight * std::sin(a + kPi / 2);
  const int32_t colour = EntityColourIndex(Rectangle.Colour);
  Table.AddTableRow(RowKind::Rectangle2, 0, 0, p0x, p0y, p1x, p1y, 0, colour, Rectangle.Layer,
                    Block, "", Rectangle.Style, 0);
  Table.AddTableRow(RowKind::Rectangle2, 0, 1, p3x, p3y, Rectangle.X2, Rectangle.Y2, 0, colour,
                    Rectangle.Layer, Block, "", Rectangle.Style, 0);
}

void AddEllipseRow(TableWriter& Table, const EllipseEntity& Ellipse, int32_t Block) {
  // Every ellipse takes the arc form: a full one comes out with equal start
  // and end (or 0 and 36000), and a small arc keeps its own sweep and turn.
  const long double s = kTwoPi - Ellipse.EndAngle - Ellipse.Rotation;
  const long double e =
      kTwoPi - static_cast<long double>(static_cast<float>(Ellipse.StartAngle)) - Ellipse.Rotation;
  const int32_t z = RoundToInt32(RadToDeg360(static_cast<float>(s)));
  const int32_t end = RoundToInt32(RadToDeg360(static_cast<float>(e)));
  const int32_t turn =
      RoundToInt32(RadToDeg360(NormalizeAngle(static_cast<float>(Ellipse.Rotation))));
  Table.AddTableRow(RowKind::Ellipse, z, end, Ellipse.X, Ellipse.Y, Ellipse.MajorRadius,
                    Ellipse.MinorRadius, turn, EntityColourIndex(Ellipse.Colour), Ellipse.Layer,
                    Block, NumberText(z), Ellipse.Style, 0);
}

void AddTextRow(TableWriter& Table, const TextEntity& Text, int32_t Block) {
  // The rotation is whole degrees here; the row keeps hundredths.
  const int32_t degrees = std::clamp(RoundToInt32(Text.Rotation), -21474836, 21474836);
  Table.AddTableRow(RowKind::Text, degrees, kNoValue, Text.X, Text.Y, Text.Height, Text.Height, 0,
                    EntityColourIndex(Text.Colour), Text.Layer, Block, Text.Text, 0, 1);
}

// Writes three Dimension rows with E 0, 1 and 2 that share the value v and the text height t; only
// the last row carries OverrideText.
void AddDimensionRows(TableWriter& Table, const DimensionEntity& Dimension, int32_t Block) {
  const long double scale = Table.Scale;
  // A measurement text that is no plain number ("<>", units, symbols) does
  // not stop the drawing: the dimension then carries its measured length.
  long double measured =
      std::hypot(Dimension.P3.X - Dimension.P0.X, Dimension.P3.Y - Dimension.P0.Y);
  // A parsed number is kept only if its scaled value fits int32. With scale 1000, the text
  // "2500000" scales to 2.5e9, so the P0–P3 distance is used instead.
  if (const auto value = TextToFloat(Dimension.Text)) {
    const long double scaled = *value * scale;
    if (std::fabs(scaled) <= static_cast<long double>(INT32_MAX))
      measured = *value;
  }
  const int32_t v = RoundToInt32(scale * measured);
  const int32_t t = RoundToInt32(scale * Dimension.TextHeight);
  const int32_t layer = Dimension.Layer;
  Table.AddTableRow(RowKind::Dimension, v, 0, Dimension.P2.X, Dimension.P2.Y, Dimension.P0.X,
                    Dimension.P0.Y, t, EntityColourIndex(Dimension.DimLineColour), layer, Block, "",
                    0, 1);
  Table.AddTableRow(RowKind::Dimension, v, 1, Dimension.P1.X, Dimension.P1.Y, Dimension.P3.X,
                    Dimension.P3.Y, t, EntityColourIndex(Dimension.ExtLineColour), layer, Block, "",
                    0, 1);
  Table.AddTableRow(RowKind::Dimension, v, 2, Dimension.P0.X, Dimension.P0.Y, Dimension.P3.X,
                    Dimension.P3.Y, t, EntityColourIndex(Dimension.TextColour), layer, Block,
                    Dimension.OverrideText, 0, 1);
}

// An index that is not a block converts nothing.
void ConvertBlockEntities(TableWriter& Table, DrawingModel& Model, int32_t Block) {
  if (!Model.IsBlock(Block))
    return;
  // The lists are read by index: converting never adds entities, but
  // LayerIsConverted may append layers, so no reference into Model.Layers
  // is held across a call.
  auto entities = [&]() -> const EntityLists& {
    return Model.Blocks[static_cast<std::size_t>(Block)].Entities;
  };
  // Once the writer overflows, every remaining entity is skipped; messages are processed before
  // each entity is tested.
  auto visit = [&](const auto& entity, auto emit) {
    if (Table.Overflow)
      return;
    Table.ProcessMessages();
    if (LayerIsConverted(Model, Table.AllLayers, entity.Layer))
      emit(entity);
  };
  // Lines and polylines are emitted from the last list entry to the first; every other list runs
  // front to back.
  for (std::size_t i = entities().Lines.size(); i-- > 0;)
    visit(entities().Lines[i], [&](const LineEntity& x) { AddLineRow(Table, x, Block); });
  for (std::size_t i = entities().Polylines.size(); i-- > 0;)
    visit(entities().Polylines[i],
          [&](const PolylineEntity& x) { AddPolylineRows(Table, x, Block); });
  for (std::size_t i = 0; i < entities().MLines.size(); ++i)
    visit(entities().MLines[i],
          [&](const MultilineEntity& x) { AddMultilineRows(Table, x, Block); });
  for (std::size_t i = 0; i < entities().Rectangles.size(); ++i)
    visit(entities().Rectangles[i],
          [&](const RectangleEntity& x) { AddRectangleRows(Table, x, Block); });
  for (std::size_t i = 0; i < entities().Arcs.size(); ++i)
    visit(entities().Arcs[i], [&](const ArcEntity& x) { AddArcRow(Table, x, Block); });
  for (std::size_t i = 0; i < entities().Circles.size(); ++i)
    visit(entities().Circles[i], [&](const CircleEntity& x) { AddCircleRow(Table, x, Block); });
  for (std::size_t i = 0; i < entities().Ellipses.size(); ++i)
    visit(entities().Ellipses[i], [&](const EllipseEntity& x) { AddEllipseRow(Table, x, Block); });
  for (std::size_t i = 0; i < entities().Texts.size(); ++i)
    visit(entities().Texts[i], [&](const TextEntity& x) { AddTextRow(Table, x, Block); });
  for (std::size_t i = 0; i < entities().Dimensions.size(); ++i)
    visit(entities().Dimensions[i],
          [&](const DimensionEntity& x) { AddDimensionRows(Table, x, Block); });
  for (std::size_t i = 0; i < entities().Points.size(); ++i)
    visit(entities().Points[i], [&](const PointEntity& x) { AddPointRow(Table, x, Block); });
}

}  // namespace tvx
