/*
 * Builds the drawing model's tables and blocks and adds entities to them, with name finders and a
 * per-block spatial index of points. Finders scan their list for the first exact match through one
 * shared template. Entity adders first check the block index, then push through Append, reshaping
 * some input on the way: near-zero lines become points, points that are already present are
 * dropped, ellipse end angles are moved past their start, and polylines whose last vertex returns
 * to the first are closed. Point grids are kept in step by AddPoint and rebuilt by PointGridOf
 * whenever they stop matching the point list; Clear discards them all.
 */
#include "engine/model/model.h"

#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "engine/model/geometry.h"

namespace tvx {

namespace {

// Points closer than this in X and in Y (strictly) are the same point.
constexpr int32_t kPointTolerance = 100;  // 1/100 drawing units
// Grid cells are twice the tolerance wide, so a point within the tolerance
// always lies in the same or a neighbouring cell.
constexpr long double kCellsPerUnit = 50.0L;

// Cell column of a coordinate: floor(V * 50), clamped to ±4e18 so the cast to int64 stays in
// range. For example, 1.234 gives floor(61.7) = 61 and -0.01 gives floor(-0.5) = -1. Callers pass
// only finite values.
int64_t CellOf(long double V) {
  const long double C = std::floor(V * kCellsPerUnit);
  constexpr long double Limit = 4.0e18L;  // inside int64 range
  if (C > Limit)
    return static_cast<int64_t>(Limit);
  if (C < -Limit)
    return -static_cast<int64_t>(Limit);
  return static_cast<int64_t>(C);
}

// Mixes the column into the key by a wrapping multiplication and then XORs in the row.
uint64_t CellKey(int64_t CX, int64_t CY) {
  // Distinct cells may share a key; candidates are always compared exactly.
  return static_cast<uint64_t>(CX) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(CY);
}

// Two NaNs count as equal here, so a grid recorded for a list that ends in a NaN point still
// passes the check in PointGridOf.
bool SameValue(long double A, long double B) {
  return A == B || (std::isnan(A) && std::isnan(B));
}

// Compares the member picked by the pointer-to-member Field. With duplicate names the first wins,
// and a miss returns List.size(), which is what the finders promise.
template <typename T>
int32_t FindByName(const std::vector<T>& List, const std::string& Name, std::string T::*Field) {
  for (std::size_t I = 0; I < List.size(); ++I)
    if (List[I].*Field == Name)
      return static_cast<int32_t>(I);
  return static_cast<int32_t>(List.size());
}

}  // namespace

DrawingModel::DrawingModel() = default;

DrawingModel::~DrawingModel() {
  // Clear also drops the point grids, which hold pointers into the blocks' point vectors.
  Clear();
}

void DrawingModel::Clear() {
  Blocks.clear();
  Layers.clear();
  Styles.TextStyles.clear();
  ExpansionRefused = false;
  // Each grid records the address of a point vector that has just been freed, so all grids must go
  // with the blocks.
  ForgetPointGrids();
}

// ---------------------------------------------------------------------------
// Finders
// ---------------------------------------------------------------------------

int32_t DrawingModel::LayerIndex(const std::string& Name) const {
  return FindByName(Layers, Name, &LayerRecord::Name);
}

int32_t DrawingModel::TextStyleIndex(const std::string& Name) const {
  return FindByName(Styles.TextStyles, Name, &TextStyle::Name);
}

int32_t DrawingModel::TextStyleIndexByHandle(const std::string& Handle) const {
  return FindByName(Styles.TextStyles, Handle, &TextStyle::Handle);
}

int32_t DrawingModel::DimStyleIndex(const std::string& Name) const {
  return FindByName(Styles.DimStyles, Name, &DimensionStyle::Name);
}

int32_t DrawingModel::BlockIndexOf(const std::string& Name) const {
  return FindByName(Blocks, Name, &BlockRecord::Name);
}

// ---------------------------------------------------------------------------
// Table adders
// ---------------------------------------------------------------------------

void DrawingModel::AddLayer(const std::string& Name, int32_t Colour, bool On, bool Thawed,
                       uint8_t LineType) {
  // Names are not checked for duplicates; LayerIndex finds only the first of them.
  Layers.push_back({Name, Colour, On, Thawed, LineType});
}

int32_t DrawingModel::AddTextStyle(const std::string& Name, const std::string& FontFile,
                              const std::string& Handle, long double Height) {
  // Brace order follows TextStyle's field order (Height, FontFile, Name, Handle), not the
  // parameter order. The returned index is the new style's position.
  Styles.TextStyles.push_back({Height, FontFile, Name, Handle});
  return static_cast<int32_t>(Styles.TextStyles.size()) - 1;
}

void DrawingModel::AddDimStyle(const std::string& Name, int32_t DimLineColour, long double TextHeight,
                          long double ArrowSize, int32_t ExtLineColour, int32_t TextColour,
                          int32_t Decimals) {
  // The empty braces leave Extra empty; Decimals comes before it in the struct.
  Styles.DimStyles.push_back(
      {TextHeight, ArrowSize, DimLineColour, ExtLineColour, TextColour, Decimals, {}, Name});
}

// Index is set equal to the block's position, and IsBlock relies on that. The point grids grow to
// match later, in PointGridOf.
int32_t DrawingModel::AddBlock(const std::string& Name) {
  BlockRecord& B = Blocks.emplace_back();
  B.Index = static_cast<int32_t>(Blocks.size()) - 1;
  B.Name = Name;
  return B.Index;
}

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

int32_t DrawingModel::WidthFromLineWeight(int32_t LineWeight) {
  // Example: weight 25 gives 5 / 10 = 0, which becomes 1; 50 gives 3; 100 gives 8; -1 gives -2,
  // which becomes 1. The int64 keeps INT32_MIN - 20 from overflowing.
  const int64_t W = (static_cast<int64_t>(LineWeight) - 20) / 10;  // truncates toward zero
  return W < 1 ? 1 : static_cast<int32_t>(W);
}

bool DrawingModel::IsBlock(int32_t Block) const {
  return Block >= 0 && static_cast<std::size_t>(Block) < Blocks.size();
}

// Negative indices count as on as well, not only those at or past the layer count.
bool DrawingModel::LayerIsOn(int32_t Layer) const {
  if (Layer < 0 || static_cast<std::size_t>(Layer) >= Layers.size())
    return true;
  return Layers[static_cast<std::size_t>(Layer)].On;
}

DrawingModel::PointGrid& DrawingModel::PointGridOf(int32_t Block) {
  // Blocks added since the last call get empty grids here. An empty grid has a null Data and Count
  // 0, so it is rebuilt below unless the block has no points.
  if (PointGrids.size() < Blocks.size())
    PointGrids.resize(Blocks.size());
  PointGrid& G = PointGrids[static_cast<std::size_t>(Block)];
  const std::vector<PointEntity>& Points = Blocks[static_cast<std::size_t>(Block)].Entities.Points;
  // The grid is reused only if the vector's buffer address, its size and its last point all match
  // what was recorded. A reallocation or any append or removal made outside AddPoint therefore
  // forces a rebuild.
  const bool Valid = G.Data == Points.data() && G.Count == Points.size() &&
                     (Points.empty() ||
                      (SameValue(Points.back().X, G.LastX) && SameValue(Points.back().Y, G.LastY)));
  if (Valid)
    return G;
  // The list was changed behind the index: rebuild it.
  G.Cells.clear();
  for (std::size_t I = 0; I < Points.size(); ++I) {
    const PointEntity& P = Points[I];
    // Non-finite points are left out of the index, so AddPoint never merges a point with them.
    if (!std::isfinite(P.X) || !std::isfinite(P.Y))
      continue;  // never near anything
    G.Cells[CellKey(CellOf(P.X), CellOf(P.Y))].push_back(static_cast<int32_t>(I));
  }
  G.Data = Points.data();
  G.Count = Points.size();
  // With no points, LastX and LastY keep old values; the check ignores them while the list is
  // empty.
  if (!Points.empty()) {
    G.LastX = Points.back().X;
    G.LastY = Points.back().Y;
  }
  return G;
}

void DrawingModel::ForgetPointGrids() {
  PointGrids.clear();
}

// ---------------------------------------------------------------------------
// Entity adders
// ---------------------------------------------------------------------------

bool DrawingModel::IsPointLength(long double X1, long double Y1, long double X2,
                                 long double Y2) const {
  // The distance is taken at the model's Precision, so Single and Extended can disagree on lines
  // near the 0.00001 threshold.
  return PointDistanceAt(Precision, X1, Y1, X2, Y2) < 0.00001L;
}

void DrawingModel::AddLine(uint8_t Style, int32_t LineWeight, long double X1, long double Y1,
                      long double Z1, long double X2, long double Y2, long double Z2,
                      int32_t Colour, int32_t Layer, int32_t Block) {
  if (!IsBlock(Block))
    return;
  // A point-length line goes through AddPoint, so it is dropped if a point already lies within the
  // tolerance.
  if (IsPointLength(X1, Y1, X2, Y2)) {
    AddPoint(LineWeight, Colour, X1, Y1, Z1, Layer, Block);
    return;
  }
  // Only this adder catches allocation failure; the other adders let it propagate.
  try {
    Append(Block, &EntityLists::Lines,
           {X1, Y1, Z1, X2, Y2, Z2, WidthFromLineWeight(LineWeight), Colour, Layer, Block, Style});
  } catch (const std::bad_alloc&) {
    // Nothing is added.
  }
}

void DrawingModel::AddPoint(int32_t LineWeight, int32_t Colour, long double X, long double Y,
                       long double Z, int32_t Layer, int32_t Block) {
  if (!IsBlock(Block))
    return;
  // The grid is fetched, and rebuilt if stale, before searching, so the cell lists match the
  // current point list.
  PointGrid& G = PointGridOf(Block);
  std::vector<PointEntity>& Points = Blocks[static_cast<std::size_t>(Block)].Entities.Points;

  const bool Indexable = std::isfinite(X) && std::isfinite(Y);
  int64_t CX = 0, CY = 0;
  if (Indexable) {
    CX = CellOf(X);
    CY = CellOf(Y);
    // Cells are 1/50 wide and the tolerance is 1/100, so any match lies in the 3×3 block of cells
    // around the new point. Example: X = 1.234 falls in cell 61, and a stored 1.2449 falls in cell
    // 62, still a neighbour.
    for (int64_t IX = CX - 1; IX <= CX + 1; ++IX) {
      for (int64_t IY = CY - 1; IY <= CY + 1; ++IY) {
        const auto Cell = G.Cells.find(CellKey(IX, IY));
        if (Cell == G.Cells.end())
          continue;
        for (const int32_t Index : Cell->second) {
          const PointEntity& P = Points[static_cast<std::size_t>(Index)];
          if (NearlyEqual(kPointTolerance, P.X, X) && NearlyEqual(kPointTolerance, P.Y, Y))
            return;  // already there
        }
      }
    }
  }

  // Append may reallocate Points, which is why Data, Count and the last point are refreshed
  // afterwards. This keeps the next PointGridOf call from rebuilding the grid.
  Append(Block, &EntityLists::Points,
         {X, Y, Z, WidthFromLineWeight(LineWeight), Colour, Layer, Block});
  if (Indexable)
    G.Cells[CellKey(CX, CY)].push_back(static_cast<int32_t>(Points.size() - 1));
  G.Data = Points.data();
  G.Count = Points.size();
  G.LastX = X;
  G.LastY = Y;
}

void DrawingModel::AddArc(uint8_t Style, int32_t Colour, long double X, long double Y,
                     long double Radius, long double StartAngle, long double EndAngle,
                     int32_t Layer, int32_t Block) {
  if (IsBlock(Block))
    Append(Block, &EntityLists::Arcs,
           {X, Y, Radius, StartAngle, EndAngle, Colour, Layer, Block, Style});
}

void DrawingModel::AddCircle(uint8_t Style, int32_t Colour, long double X, long double Y,
                        long double Radius, int32_t Layer, int32_t Block) {
  if (IsBlock(Block))
    Append(Block, &EntityLists::Circles, {X, Y, Radius, Colour, Layer, Block, Style});
}

// Example: StartAngle 0, EndAngle pi/2, Rotation 0 give Start 3pi/2 and End 2pi, a sweep of pi/2.
ArcSweep DrawnEllipseSweep(const EllipseEntity& Ellipse) {
  ArcSweep Sweep;
  Sweep.Start = kTwoPi - Ellipse.EndAngle - Ellipse.Rotation;
  Sweep.End = Sweep.Start + (Ellipse.EndAngle - Ellipse.StartAngle);
  return Sweep;
}

void DrawingModel::AddEllipse(uint8_t Style, int32_t Colour, long double X, long double Y,
                         long double MajorRadius, long double MinorRadius, long double Rotation,
                         long double StartAngle, long double EndAngle, int32_t Layer,
                         int32_t Block) {
  if (!IsBlock(Block))
    return;
  // Non-finite angles are stored as given. Example: Start 0, End -10000 gives about 1591.5 turns;
  // adding 1591 whole turns brings End to about -3.45, and the second loop adds one more turn to
  // reach about 2.83.
  if (std::isfinite(StartAngle) && std::isfinite(EndAngle)) {
    // Whole turns at once for absurd spans, so the loop below stays short;
    // it is bounded as well, since a turn may vanish in a huge angle.
    for (int Round = 0; Round < 8 && EndAngle <= StartAngle; ++Round) {
      const long double Turns = (StartAngle - EndAngle) / kTwoPi;
      if (Turns <= 1000)
        break;
      EndAngle += std::floor(Turns) * kTwoPi;
    }
    for (int Guard = 0; EndAngle <= StartAngle && Guard < 2000; ++Guard)
      EndAngle += kTwoPi;
  }
  Append(Block, &EntityLists::Ellipses,
         {X, Y, MajorRadius, MinorRadius, Rotation, StartAngle, EndAngle, Colour, Layer, Block,
          Style});
}

// The second parameter is ignored.
void DrawingModel::AddRectangle(uint8_t Style, int32_t /*Unused*/, long double X1, long double Y1,
                           long double Z1, long double X2, long double Y2, long double Z2,
                           long double RectWidth, long double RectHeight, long double Angle,
                           int32_t Colour, int32_t Layer, int32_t Block) {
  if (IsBlock(Block))
    Append(Block, &EntityLists::Rectangles,
           {X1, Y1, Z1, X2, Y2, Z2, RectWidth, RectHeight, Angle, Colour, Layer, Block, Style});
}

void DrawingModel::AddMLine(std::vector<MultilinePoint> Vertices, long double Scale, long double Value2,
                       uint8_t Style, int32_t Colour, int32_t Layer, int32_t Block, bool Closed) {
  if (IsBlock(Block))
    Append(Block, &EntityLists::MLines,
           {std::move(Vertices), Scale, Value2, Colour, Layer, Block, Closed, Style});
}

void DrawingModel::AddPolyline(std::vector<PolylineVertex> Vertices, long double Elevation, uint8_t Style,
                          int32_t Colour, int32_t Layer, int32_t Block, bool Closed) {
  if (!IsBlock(Block))
    return;
  // If the ends meet, the last vertex is dropped and Closed set even when Closed was already true.
  PolylineEntity P{std::move(Vertices), Elevation, Colour, Layer, Block, Closed, Style};
  // A single vertex is no closing vertex of anything.
  if (P.Vertices.size() >= 2) {
    const PolylineVertex& First = P.Vertices.front();
    const PolylineVertex& Last = P.Vertices.back();
    if (NearlyEqual(100, Last.X, First.X) && NearlyEqual(100, Last.Y, First.Y)) {
      P.Vertices.pop_back();
      P.Closed = true;
    } else if (std::fabs(static_cast<long double>(Last.Bulge)) > 0.00001L &&
               NearlyEqual(5, Last.X, First.X) && NearlyEqual(5, Last.Y, First.Y)) {
      P.Vertices.pop_back();
      P.Closed = true;
    }
  }
  Append(Block, &EntityLists::Polylines, std::move(P));
}

void DrawingModel::AddInsert(int32_t Colour, int32_t BlockNumber, long double X, long double Y,
                        long double Z, long double ScaleX, long double ScaleY, long double ScaleZ,
                        long double Rotation, int32_t Layer, int32_t Block) {
  // The insert stores no Block of its own; Block only selects the list it goes into.
  if (!IsBlock(Block))
    return;
  // The reader passes the block's index plus one; INT32_MIN stays an unknown block.
  const int32_t Index =
      BlockNumber == std::numeric_limits<int32_t>::min() ? BlockNumber : BlockNumber - 1;
  // ScaleX and ScaleY are stored twice, as the working scales and as the AsRead copies.
  Append(Block, &EntityLists::Inserts,
         {X, Y, Z, ScaleX, ScaleY, ScaleZ, Rotation, ScaleX, ScaleY, Colour, Index, Layer});
}

void DrawingModel::AddText(std::string Text, InlineFont Font, long double X, long double Y,
                      long double Height, long double Rotation, int32_t Colour, int32_t Layer,
                      int32_t Block) {
  // A text's Block stays 0: the list it is in says its block.
  if (IsBlock(Block))
    Append(Block, &EntityLists::Texts,
           {X, Y, Height, Rotation, Colour, Layer, 0, std::move(Text), std::move(Font)});
}

// The Z of each point is discarded and stored as 0.
void DrawingModel::AddDimension(std::string Text, std::string OverrideText, long double TextX,
                           long double TextY, long double P0X, long double P0Y, long double /*P0Z*/,
                           long double P1X, long double P1Y, long double /*P1Z*/, long double P2X,
                           long double P2Y, long double /*P2Z*/, long double P3X, long double P3Y,
                           long double /*P3Z*/, long double TextHeight, long double ArrowSize,
                           int32_t DimLineColour, int32_t ExtLineColour, int32_t TextColour,
                           int32_t Colour, int32_t Layer, int32_t Block) {
  if (!IsBlock(Block))
    return;
  // TextY is replaced along with TextX, whatever value it had.
  if (TextX > 1e17L) {  // no text position given
    TextX = (P0X + P3X) / 2;
    TextY = (P0Y + P3Y) / 2;
  }
  Append(Block, &EntityLists::Dimensions,
         {TextX,
          TextY,
          {P0X, P0Y, 0},
          {P1X, P1Y, 0},
          {P2X, P2Y, 0},
          {P3X, P3Y, 0},
          TextHeight,
          ArrowSize,
          DimLineColour,
          ExtLineColour,
          TextColour,
          Colour,
          Layer,
          std::move(Text),
          std::move(OverrideText)});
}

}  // namespace tvx
