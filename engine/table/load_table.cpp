#include "engine/table/load_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/model/colours.h"
#include "engine/model/geometry.h"
#include "engine/model/normalize.h"
#include "engine/model/text_routines.h"
#include "engine/table/drawing_table.h"
#include "engine/table/side_file.h"

namespace tvx {

namespace {

constexpr float kArrowSize = 0.15f;
// AddDimension takes a text position above this as "none given".
constexpr long double kNoTextPosition = 1e18L;

// Table block number -> index of the block in the loaded model.
using BlockMap = std::unordered_map<int64_t, int32_t>;
// Absolute first and last row of a run of block entity rows.
using RowRange = std::pair<int64_t, int64_t>;

struct RowRangeHash {
  std::size_t operator()(const RowRange& R) const {
    return std::hash<int64_t>()(R.first * 1000003 + R.second);
  }
};

std::optional<int64_t> CellOf(const DrawingRows& Rows, int64_t Row, DrawingColumn Column) {
  if (Row < 0 || static_cast<std::size_t>(Row) >= Rows.size())
    return std::nullopt;
  return FieldNumber(Rows[static_cast<std::size_t>(Row)], Column);
}

int32_t ClampToInt32(int64_t V) {
  if (V > std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  if (V < std::numeric_limits<int32_t>::min())
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(V);
}

// Coordinates are divided in 80 bits, then kept as 32-bit values.
float Scaled(int64_t Cell, uint32_t Scale) {
  return static_cast<float>(static_cast<long double>(Cell) / static_cast<long double>(Scale));
}

// Line style of an entity: the Style field as the model keeps it.
uint8_t StyleOf(int32_t Style) {
  return Style >= 0 && Style <= 255 ? static_cast<uint8_t>(Style) : 0;
}

float Hundredths(float V) {
  return static_cast<float>(static_cast<long double>(V) / 100.0L);
}

long double Dist(TablePoint A, TablePoint B, GeometryPrecision G) {
  return PointDistanceAt(G, A.X, A.Y, B.X, B.Y);
}

// A computed point as the precision keeps it.
TablePoint Kept(TablePoint P, GeometryPrecision G) {
  if (G == GeometryPrecision::Extended)
    return P;
  return {static_cast<float>(P.X), static_cast<float>(P.Y)};
}

long double KeptAngle(long double A, GeometryPrecision G) {
  return G == GeometryPrecision::Extended ? A : static_cast<float>(A);
}

// The measured length as the dimension shows it: four decimals, always.
std::string MeasureText(long double Length) {
  const long double Scaled4 = std::nearbyint(static_cast<long double>(Length) * 10000.0L);
  if (!std::isfinite(Scaled4) || std::fabs(Scaled4) > 9e18L)
    return "0.0000";
  const int64_t N = static_cast<int64_t>(Scaled4);
  const int64_t Abs = N < 0 ? -N : N;
  std::string Frac = std::to_string(Abs % 10000);
  Frac.insert(0, 4 - Frac.size(), '0');
  return (N < 0 ? "-" : "") + std::to_string(Abs / 10000) + "." + Frac;
}

// What a dimension shows: the measurement its rows keep (Z over the scale)
// when that is not the dimension line's length, as for a dimension of a
// scaled block; the length otherwise, and for rows that keep none. The
// margin covers the rounding of the kept value and of four decimals.
long double ShownMeasure(float KeptZ, long double Scale, long double Length) {
  if (!(KeptZ > 0) || !(Scale > 0) || !std::isfinite(Length))
    return Length;
  const long double Kept = static_cast<long double>(KeptZ) / Scale;
  const long double Margin = 1 / Scale + 1e-4L + 1e-6L * std::fabs(Length);
  return std::fabs(Kept - Length) > Margin ? Kept : Length;
}

// Decoding state of one range of rows: multi-row objects may only be
// completed by rows of the same range that follow their first row.
struct PendingRows {
  bool HasRectangle = false;
  TablePoint RectP;
  long double RectAngle = 0;
  long double RectWidth = 0;

  bool HasDimP2 = false;
  bool HasDimP1 = false;
  TablePoint DimP1, DimP2;
  int32_t DimLineColour = 0;
  int32_t ExtLineColour = 0;
};

class TableDecoder {
 public:
  TableDecoder(const DrawingRows& Rows, uint32_t Scale, const BlockMap& Blocks, DrawingModel& Model,
               GeometryPrecision Geometry)
      : Rows_(Rows), Scale_(Scale), Blocks_(Blocks), Model_(Model), G_(Geometry) {}

  // False when a row's numeric cell is bad: the load ends there. With Into,
  // every row goes into that model block whatever block it names.
  bool DecodeDrawingRows(int64_t FirstRow, int64_t LastRow,
                         std::optional<int32_t> Into = std::nullopt);
  // The rows a block definition points to, in absolute rows.
  void SetDefinitionRows(int32_t Block, RowRange Range) { Definitions_[Block] = Range; }
  // Block entity rows lie from First up to the first model-space row.
  void SetBlockArea(int64_t First, int64_t ModelFirst) {
    FirstEntityRow_ = First;
    ModelFirstRow_ = ModelFirst;
    CopyRowsLeft_ = ModelFirst - First;
  }

 private:
  std::optional<int32_t> BlockOf(int32_t Number) const {
    const auto It = Blocks_.find(Number);
    if (It == Blocks_.end())
      return std::nullopt;
    return It->second;
  }
  bool DecodeRow(int32_t& Index, int64_t LastRow, const DecodedRow& Row, int32_t Block,
                 PendingRows& Pending);
  std::optional<int32_t> CopyBlockOf(int32_t Index, int32_t Target, bool& Failed);
  bool CollectPolylineRows(int32_t& Index, int64_t LastRow, const DecodedRow& First, int32_t Block);
  void AddEllipseRow(const DecodedRow& Row, int32_t Block);
  void AddArcRow(const DecodedRow& Row, int32_t Block);

  const DrawingRows& Rows_;
  uint32_t Scale_;
  const BlockMap& Blocks_;
  DrawingModel& Model_;
  GeometryPrecision G_;
  std::unordered_map<int32_t, RowRange> Definitions_;
  // Blocks made from the rows of a turned, scaled or mirrored copy.
  std::unordered_map<RowRange, int32_t, RowRangeHash> Copies_;
  int64_t FirstEntityRow_ = 0;
  int64_t ModelFirstRow_ = 0;
  // A table holds each copy's rows once: more than the block area is no
  // table of ours, and its further copies are not decoded.
  int64_t CopyRowsLeft_ = 0;
};

bool TableDecoder::DecodeDrawingRows(int64_t FirstRow, int64_t LastRow,
                                     std::optional<int32_t> Into) {
  // Entity rows never lie in the fixed head, nor past the table.
  if (FirstRow < FirstBlockRow)
    FirstRow = FirstBlockRow;
  if (LastRow >= static_cast<int64_t>(Rows_.size()))
    LastRow = static_cast<int64_t>(Rows_.size()) - 1;
  PendingRows Pending;
  for (int64_t I = FirstRow; I <= LastRow; ++I) {
    int32_t Index = static_cast<int32_t>(I);
    DecodedRow Row;
    if (!DecodeTableRow(Index, Rows_, Scale_, Row))
      return false;
    // Inserts always belong to model space; their Block field names the block shown.
    // A copy's rows hold no inserts.
    if (Into && Row.Kind == RowKind::Insert)
      continue;
    std::optional<int32_t> Block = Row.Kind == RowKind::Insert ? std::optional<int32_t>(0)
                                   : Into                      ? Into
                                                               : BlockOf(Row.Block);
    if (!Block)
      continue;  // a block number the table does not define
    if (!DecodeRow(Index, LastRow, Row, *Block, Pending))
      return false;
    I = Index;
  }
  return true;
}

bool TableDecoder::DecodeRow(int32_t& Index, int64_t LastRow, const DecodedRow& R, int32_t Block,
                             PendingRows& Pending) {
  const uint8_t Style = StyleOf(R.Style);
  switch (R.Kind) {
    case RowKind::Insert: {
      const std::optional<int32_t> Target = BlockOf(R.Block);
      if (!Target || *Target <= 0)
        return true;  // names no block of this table
      // An insert that points to rows of its own holds a copy of its block
      // with its turn, scale and mirror already in: the copy is the block.
      bool Failed = false;
      if (const std::optional<int32_t> Copy = CopyBlockOf(Index, *Target, Failed)) {
        Model_.AddInsert(R.Colour, *Copy + 1, R.X, R.Y, 0, 1, 1, 1, 0, R.Layer, 0);
        return true;
      }
      if (Failed)
        return false;
      Model_.AddInsert(R.Colour, *Target + 1, R.X, R.Y, 0, 1, 1, 1, DegToRad(Hundredths(R.Z)),
                       R.Layer, 0);
      return true;
    }
    case RowKind::Text: {
      InlineFont Font;
      Font.FontName = "txt";
      Model_.AddText(R.Text, Font, R.X, R.Y, R.H, Hundredths(R.Z), R.Colour, R.Layer, Block);
      return true;
    }
    case RowKind::Line:
      if (R.E == FirstRunNumber)
        return CollectPolylineRows(Index, LastRow, R, Block);
      Model_.AddLine(Style, R.Width, R.X, R.Y, 0, R.H, R.W, 0, R.Colour, R.Layer, Block);
      return true;
    case RowKind::Ellipse:
      AddEllipseRow(R, Block);
      return true;
    case RowKind::Circle:
      Model_.AddCircle(Style, R.Colour, R.X, R.Y, R.H, R.Layer, Block);
      return true;
    case RowKind::Arc:
      if (R.E == FirstRunNumber)
        return CollectPolylineRows(Index, LastRow, R, Block);
      AddArcRow(R, Block);
      return true;
    case RowKind::Rectangle:
      Model_.AddRectangle(Style, 0, R.X, static_cast<long double>(R.Y) - R.W, 0,
                          static_cast<long double>(R.X) + R.H, R.Y, 0, R.H, R.W, 0, R.Colour,
                          R.Layer, Block);
      return true;
    case RowKind::Rectangle2: {
      const TablePoint P{R.X, R.Y};
      const TablePoint Q{R.H, R.W};
      if (R.E == 0) {
        Pending.HasRectangle = true;
        Pending.RectP = P;
        Pending.RectAngle = KeptAngle(LineAngle(P.X, P.Y, Q.X, Q.Y), G_);
        Pending.RectWidth = Dist(P, Q, G_);
        return true;
      }
      if (!Pending.HasRectangle)
        return true;  // second row without its first
      Pending.HasRectangle = false;
      const TablePoint F = Pending.RectP;
      Model_.AddRectangle(Style, 0, F.X, F.Y, 0, Q.X, Q.Y, 0, Pending.RectWidth, Dist(F, P, G_),
                          Pending.RectAngle, R.Colour, R.Layer, Block);
      return true;
    }
    case RowKind::Dimension: {
      const long double Part = std::trunc(static_cast<long double>(R.E));
      if (Part == 0) {
        Pending.HasDimP2 = true;
        Pending.DimP2 = {R.X, R.Y};
        Pending.DimLineColour = R.Colour;
      } else if (Part == 1) {
        Pending.HasDimP1 = true;
        Pending.DimP1 = {R.X, R.Y};
        Pending.ExtLineColour = R.Colour;
      } else if (Part == 2) {
        if (!Pending.HasDimP1 || !Pending.HasDimP2)
          return true;  // its first rows are missing
        Pending.HasDimP1 = Pending.HasDimP2 = false;
        const std::string Measure = MeasureText(
            ShownMeasure(R.Z, static_cast<long double>(Scale_), Dist({R.X, R.Y}, {R.H, R.W}, G_)));
        const long double TextHeight =
            static_cast<long double>(R.E2) / static_cast<long double>(Scale_);
        Model_.AddDimension(Measure, R.Text, kNoTextPosition, kNoTextPosition, R.X, R.Y, 0,
                            Pending.DimP1.X, Pending.DimP1.Y, 0, Pending.DimP2.X, Pending.DimP2.Y,
                            0, R.H, R.W, 0, TextHeight, kArrowSize, Pending.DimLineColour,
                            Pending.ExtLineColour, R.Colour, R.Colour, R.Layer, Block);
      }
      return true;
    }
    case RowKind::Point:
    case RowKind::PointLike:
      Model_.AddPoint(0, R.Colour, R.X, R.Y, 0, R.Layer, Block);
      return true;
    default:
      return true;  // the table's own rows
  }
}

std::optional<int32_t> TableDecoder::CopyBlockOf(int32_t Index, int32_t Target, bool& Failed) {
  Failed = false;
  const auto Definition = Definitions_.find(Target);
  const std::optional<int64_t> E = CellOf(Rows_, Index, DrawingColumn::E);
  const std::optional<int64_t> E2 = CellOf(Rows_, Index, DrawingColumn::E2);
  const std::optional<int64_t> Relative = CellOf(Rows_, Index, DrawingColumn::Width);
  if (Definition == Definitions_.end() || !E || !E2 || !Relative)
    return std::nullopt;
  const int64_t Base = *Relative != 0 ? FirstEntityRow_ : 0;
  const RowRange Range{Base + *E, Base + *E2};
  if (Range == Definition->second || Range.first < FirstEntityRow_ || Range.first > Range.second ||
      Range.second >= ModelFirstRow_ || Range.second >= static_cast<int64_t>(Rows_.size()))
    return std::nullopt;
  if (const auto Known = Copies_.find(Range); Known != Copies_.end())
    return Known->second;
  const int64_t Count = Range.second - Range.first + 1;
  if (Count > CopyRowsLeft_)
    return std::nullopt;
  CopyRowsLeft_ -= Count;
  // Named after its block, and unlike every other block.
  const std::string Stem = Model_.Blocks[static_cast<std::size_t>(Target)].Name + "_";
  std::size_t Number = Copies_.size() + 1;
  while (Model_.BlockIndexOf(Stem + std::to_string(Number)) <
         static_cast<int32_t>(Model_.Blocks.size()))
    ++Number;
  const int32_t Copy = Model_.AddBlock(Stem + std::to_string(Number));
  Copies_.emplace(Range, Copy);
  if (!DecodeDrawingRows(Range.first, Range.second, Copy)) {
    Failed = true;
    return std::nullopt;
  }
  return Copy;
}

void TableDecoder::AddArcRow(const DecodedRow& R, int32_t Block) {
  const long double Start = ReduceAngle(DegToRad(R.Z));
  long double End = ReduceAngle(DegToRad(R.W));
  if (End < Start)
    End += kTwoPi;
  const uint8_t Style = StyleOf(R.Style);
  Model_.AddArc(Style, R.Colour, R.X, R.Y, R.H, Start, End, R.Layer, Block);
}

void TableDecoder::AddEllipseRow(const DecodedRow& R, int32_t Block) {
  const uint8_t Style = StyleOf(R.Style);
  const long double Rot = DegToRad(Hundredths(R.E2));
  const float ZDeg = Hundredths(R.Z);
  const float EDeg = Hundredths(R.E);
  if (std::nearbyint(ZDeg) == 0 && std::nearbyint(EDeg) == 0) {
    Model_.AddEllipse(Style, R.Colour, R.X, R.Y, R.H, R.W, Rot - kPi / 2, 0, kTwoPi, R.Layer,
                      Block);
    return;
  }
  const long double A =
      NormalizeAngle(static_cast<float>(kTwoPi - static_cast<long double>(DegToRad(ZDeg)) - Rot));
  const long double B =
      NormalizeAngle(static_cast<float>(kTwoPi - static_cast<long double>(DegToRad(EDeg)) - Rot));
  // Start and end on the same angle make a full turn; rounding must not
  // leave the end a hair above the start instead.
  Model_.AddEllipse(Style, R.Colour, R.X, R.Y, R.H, R.W, Rot, B,
                    SameAngle(static_cast<float>(A), static_cast<float>(B)) ? B : A, R.Layer,
                    Block);
}

bool ContinuesRun(const DecodedRow& R) {
  return (R.Kind == RowKind::Line || R.Kind == RowKind::Arc) &&
         std::nearbyint(static_cast<long double>(R.E)) > FirstRunNumber;
}

bool TableDecoder::CollectPolylineRows(int32_t& Index, int64_t LastRow, const DecodedRow& First,
                                       int32_t Block) {
  const long double Elevation = TextToFloat(First.Text).value_or(0);
  const int64_t Last = std::min<int64_t>(LastRow, static_cast<int64_t>(Rows_.size()) - 1);

  // The next row, only when it continues this polyline.
  auto NextOf = [&](int32_t I, DecodedRow& Next, bool& Failed) {
    Failed = false;
    if (I + 1 > Last)
      return false;
    if (!DecodeTableRow(I + 1, Rows_, Scale_, Next)) {
      Failed = true;
      return false;
    }
    return ContinuesRun(Next);
  };

  // The starting point: the end of the first arc that does not meet the second segment.
  TablePoint P{First.X, First.Y};
  DecodedRow Next;
  bool Failed = false;
  bool HasNext = NextOf(Index, Next, Failed);
  if (Failed)
    return false;
  if (First.Kind == RowKind::Arc) {
    TablePoint A, B;
    ArcEndPoints({First.X, First.Y}, First.H, First.Z, First.W, A, B, G_);
    P = A;
    if (HasNext && Next.Kind == RowKind::Line) {
      const TablePoint N{Next.X, Next.Y};
      if (Dist(B, N, G_) > Dist(A, N, G_))
        P = B;
    } else if (HasNext) {
      TablePoint C, D;
      ArcEndPoints({Next.X, Next.Y}, Next.H, Next.Z, Next.W, C, D, G_);
      if (std::min(Dist(A, C, G_), Dist(A, D, G_)) < std::min(Dist(B, C, G_), Dist(B, D, G_)))
        P = B;
    }
  }

  std::vector<PolylineVertex> Vertices;
  float LastBulge = 0;
  DecodedRow Row = First;
  for (;;) {
    PolylineVertex V;
    if (Row.Kind == RowKind::Arc) {
      TablePoint S;
      ArcToBulge(P, {Row.X, Row.Y}, Row.H, Row.Z, Row.W, S, V.Bulge, G_);
      V.X = S.X;
      V.Y = S.Y;
    } else {
      V.X = Row.X;
      V.Y = Row.Y;
      V.Bulge = 0;
      P = {Row.H, Row.W};
    }
    LastBulge = V.Bulge;
    Vertices.push_back(V);
    if (!HasNext)
      break;
    ++Index;
    Row = Next;
    HasNext = NextOf(Index, Next, Failed);
    if (Failed)
      return false;
  }
  PolylineVertex End;
  End.X = P.X;
  End.Y = P.Y;
  End.Bulge = LastBulge;
  Vertices.push_back(End);
  const uint8_t Style = StyleOf(First.Style);
  Model_.AddPolyline(Vertices, Elevation, Style, First.Colour, First.Layer, Block, false);
  return true;
}

// Layer rows lie just before the first drawing row; the header counts them.
bool AddLayers(const DrawingRows& Rows, DrawingModel& Model) {
  const int64_t N = CellOf(Rows, HeaderRow, DrawingColumn::Width).value_or(0);
  const std::optional<int64_t> F = CellOf(Rows, FirstDirectoryRow, DrawingColumn::E);
  if (!F)
    return false;
  for (int64_t I = *F - N; I <= *F - 1; ++I) {
    // Rows of the fixed head or past the table are no layer rows.
    if (I < FirstBlockRow || I >= static_cast<int64_t>(Rows.size()))
      continue;
    const DrawingRow& R = Rows[static_cast<std::size_t>(I)];
    Model.AddLayer(R.Text, ColourOfCell(R.Colour), R.X > 0, true, LineTypeOfCode(R.Style));
  }
  return true;
}

}  // namespace

int32_t ColourOfCell(int64_t Colour) {
  if (Colour == ColourByLayer)
    return 256;
  if (Colour == ColourByBlock)
    return 0;
  return PaletteIndexToAci(ClampToInt32(Colour));
}

uint8_t LineTypeOfCode(int64_t Code) {
  return Code >= 1 && Code <= 4 ? static_cast<uint8_t>(Code) : 0;
}

bool IsTableScale(int64_t Scale) {
  return Scale == 10 || Scale == 100 || Scale == 1000 || Scale == 10000;
}

bool DecodeTableRow(int32_t RowIndex, const DrawingRows& Rows, uint32_t Scale, DecodedRow& Row) {
  if (RowIndex < 0 || static_cast<std::size_t>(RowIndex) >= Rows.size() || Scale == 0)
    return false;
  const DrawingRow& C = Rows[static_cast<std::size_t>(RowIndex)];
  DecodedRow R;
  R.Kind = C.Kind;
  R.X = Scaled(C.X, Scale);
  R.Y = Scaled(C.Y, Scale);
  R.H = Scaled(C.H, Scale);
  R.W = R.Kind == RowKind::Arc ? static_cast<float>(C.W) : Scaled(C.W, Scale);
  R.Z = static_cast<float>(C.Z);
  R.E = static_cast<float>(C.E);
  R.E2 = static_cast<float>(C.E2);
  R.Colour = ColourOfCell(C.Colour);
  R.Layer = C.Layer;
  R.Block = C.Block;
  R.Text = C.Text;
  R.Style = C.Style;
  R.Width = C.Width;
  Row = std::move(R);
  return true;
}

void ArcEndPoints(TablePoint Centre, long double Radius, long double StartDeg, long double EndDeg,
                  TablePoint& A, TablePoint& B, GeometryPrecision Geometry) {
  const long double S = StartDeg * kPi / 180.0L;
  const long double E = EndDeg * kPi / 180.0L;
  A = Kept({Centre.X + Radius * std::cos(S), Centre.Y + Radius * std::sin(S)}, Geometry);
  B = Kept({Centre.X + Radius * std::cos(E), Centre.Y + Radius * std::sin(E)}, Geometry);
}

void ArcToBulge(TablePoint& P, TablePoint Centre, long double Radius, long double StartDeg,
                long double EndDeg, TablePoint& Vertex, float& Bulge, GeometryPrecision Geometry) {
  const GeometryPrecision G = Geometry;
  const long double S = NormalizeDegrees(StartDeg) * kPi / 180.0L;
  const long double E = NormalizeDegrees(EndDeg) * kPi / 180.0L;
  TablePoint SP = Kept({Centre.X + Radius * std::cos(S), Centre.Y + Radius * std::sin(S)}, G);
  TablePoint TP = Kept({Centre.X + Radius * std::cos(E), Centre.Y + Radius * std::sin(E)}, G);
  long double Sign = 1;
  long double Theta = 0;
  // The ends change places only when the start lies strictly farther from P.
  if (Dist(TP, P, G) >= Dist(SP, P, G)) {
    Theta = KeptAngle(LineAngle(SP.X, SP.Y, TP.X, TP.Y) - kPi / 2, G);
  } else {
    std::swap(SP, TP);
    Sign = -1;
    Theta = KeptAngle(LineAngle(SP.X, SP.Y, TP.X, TP.Y) + kPi / 2, G);
  }
  const TablePoint M =
      Kept({Centre.X + Radius * std::cos(Theta), Centre.Y + Radius * std::sin(Theta)}, G);
  const TablePoint Mid = Kept({(SP.X + TP.X) / 2, (SP.Y + TP.Y) / 2}, G);
  const long double Chord = Dist(SP, TP, G);
  Bulge = Chord > 0 ? static_cast<float>(Sign * 2 * Dist(Mid, M, G) / Chord) : 0.0f;
  Vertex = SP;
  P = TP;
}

bool TableLooksWhole(const DrawingRows& Rows) {
  // Head rows, two layer rows, the final row and the end row at least.
  if (Rows.size() < static_cast<std::size_t>(FirstBlockRow) + 4)
    return false;
  if (Rows.size() >= static_cast<std::size_t>(MaxTableRows))
    return false;
  if (!IsTableScale(Rows[ExtentsRow].Layer))
    return false;
  const std::size_t Last = Rows.size() - 1;
  for (std::size_t I = 0; I < Last; ++I)
    if (Rows[I].Kind == RowKind::End)
      return false;
  if (Rows[Last].Kind != RowKind::End || Rows[HeaderRow].Block != Last)
    return false;
  const std::size_t First = Rows[FirstDirectoryRow].E;
  return First >= static_cast<std::size_t>(FirstBlockRow) && First <= Last;
}

LoadStatus LoadTableRows(const DrawingRows& Rows, DrawingModel& Model, GeometryPrecision Geometry) {
  // The head must be there before the model is touched.
  if (Rows.size() <= static_cast<std::size_t>(LastAreaRow))
    return LoadStatus::Failed;
  const std::optional<int64_t> Scale = CellOf(Rows, ExtentsRow, DrawingColumn::Layer);
  if (!Scale || !IsTableScale(*Scale))
    return LoadStatus::Failed;
  const uint32_t Scale32 = static_cast<uint32_t>(*Scale);

  Model.Clear();
  Model.Precision = Geometry;
  if (!AddLayers(Rows, Model))
    return LoadStatus::Failed;
  Model.AddBlock("0");

  // Block definition rows, numbered by their Block field; entity and insert
  // rows name their block by that number.
  const std::optional<int64_t> FirstEntityRow = CellOf(Rows, ExtentsRow, DrawingColumn::E2);
  if (!FirstEntityRow)
    return LoadStatus::Failed;
  const int64_t DefinitionEnd =
      std::min<int64_t>(*FirstEntityRow, static_cast<int64_t>(Rows.size()));
  BlockMap Blocks{{0, 0}};
  std::vector<int32_t> DefinitionRows;
  for (int64_t J = FirstBlockRow; J < DefinitionEnd; ++J) {
    DecodedRow R;
    if (!DecodeTableRow(static_cast<int32_t>(J), Rows, Scale32, R))
      return LoadStatus::Failed;
    if (R.Kind != RowKind::Block)
      continue;  // not a block definition
    DefinitionRows.push_back(static_cast<int32_t>(J));
    Blocks.try_emplace(R.Block, static_cast<int32_t>(DefinitionRows.size()));
  }
  TableDecoder Decoder(Rows, Scale32, Blocks, Model, Geometry);
  Decoder.SetBlockArea(*FirstEntityRow,
                       CellOf(Rows, FirstDirectoryRow, DrawingColumn::E).value_or(*FirstEntityRow));
  int64_t Base = *FirstEntityRow;
  for (const int32_t J : DefinitionRows) {
    DecodedRow R;
    DecodeTableRow(J, Rows, Scale32, R);
    Model.AddBlock(R.Text);
    // From the first absolute block on, every block row names absolute rows.
    if (R.Width == 0)
      Base = 0;
    const int64_t E = CellOf(Rows, J, DrawingColumn::E).value_or(0);
    const int64_t E2 = CellOf(Rows, J, DrawingColumn::E2).value_or(-1);
    Decoder.SetDefinitionRows(static_cast<int32_t>(Model.Blocks.size()) - 1, {Base + E, Base + E2});
    if (!Decoder.DecodeDrawingRows(Base + E, Base + E2))
      return LoadStatus::Failed;
  }

  const std::optional<int64_t> ModelFirst = CellOf(Rows, FirstDirectoryRow, DrawingColumn::E);
  const std::optional<int64_t> AreaLast = CellOf(Rows, LastAreaRow, DrawingColumn::E);
  const std::optional<int64_t> AreaExtra = CellOf(Rows, LastAreaRow, DrawingColumn::E2);
  if (!ModelFirst || !AreaLast || !AreaExtra)
    return LoadStatus::Failed;
  if (!Decoder.DecodeDrawingRows(*ModelFirst, *AreaLast + *AreaExtra))
    return LoadStatus::Failed;

  Model.Normalize(false);
  return LoadStatus::Ok;
}

LoadStatus LoadHandheldDrawing(const std::filesystem::path& PdbFile,
                               std::string_view SideFileFolder, DrawingModel& Model,
                               GeometryPrecision Geometry) {
  DrawingRows Rows;
  // A side file that is cut short or damaged would hide the database.
  if (ReadSideFile(SideFileFolder, PdbFile.string(), Rows) != SideFileStatus::Ok ||
      !TableLooksWhole(Rows)) {
    if (ReadDrawingDatabase(PdbFile, Rows) != PdbStatus::Ok)
      return LoadStatus::Failed;
  }
  return LoadTableRows(Rows, Model, Geometry);
}

}  // namespace tvx
