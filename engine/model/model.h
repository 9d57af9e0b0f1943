// The drawing model: the in-memory form of one CAD drawing (layers, text and
// dimension styles, blocks with their entities, extents, DXF version).
//
// Coordinates, lengths and angles are 80-bit (`long double`); angles are
// radians except a text's rotation, which is degrees. Text is Windows-1252.
// `Layer` indexes `Layers`; an index equal to (or beyond) the layer count
// means "no layer" and counts as a visible layer. Block 0 is model space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/model/geometry.h"

namespace tvx {

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

struct KeyPoint {
  long double X = 0;
  long double Y = 0;
  int16_t Kind = 0;
};

struct PolylineVertex {
  long double X = 0;
  long double Y = 0;
  float Bulge = 0;  // tan(included angle / 4) of the arc to the next vertex
};

struct MultilinePoint {
  long double X = 0;
  long double Y = 0;
  long double Z = 0;
};

struct LayerRecord {
  std::string Name;
  int32_t Colour = 0;
  bool On = false;
  bool Thawed = false;
  uint8_t LineType = 0;
};

struct TextStyle {
  long double Height = 0;
  std::string FontFile;  // without its extension
  std::string Name;
  std::string Handle;  // DXF handle; dimension styles refer to it
};

struct DimensionStyle {
  long double TextHeight = 0;
  long double ArrowSize = 0;
  int32_t DimLineColour = 0;
  int32_t ExtLineColour = 0;
  int32_t TextColour = 0;
  int32_t Decimals = 0;
  std::string Extra;  // never set
  std::string Name;
};

struct StyleTables {
  std::vector<TextStyle> TextStyles;
  std::vector<DimensionStyle> DimStyles;
};

// Formatting taken from a text's inline codes.
struct InlineFont {
  int32_t Value1 = 0;  // never set
  int32_t Value2 = 0;  // never set
  std::string FontName;
  uint8_t Flags = 0;  // bit 0 bold, bit 1 italic, bit 2 underlined
};

struct LineEntity {
  long double X1 = 0, Y1 = 0, Z1 = 0;
  long double X2 = 0, Y2 = 0, Z2 = 0;
  int32_t Width = 1;
  int32_t Colour = 0;
  int32_t Layer = 0;
  int32_t Block = 0;
  uint8_t Style = 0;
};

struct PointEntity {
  long double X = 0, Y = 0, Z = 0;
  int32_t Width = 1;
  int32_t Colour = 0;
  int32_t Layer = 0;
  int32_t Block = 0;
};

struct ArcEntity {
  long double X = 0, Y = 0;
  long double Radius = 0;
  long double StartAngle = 0;
  long double EndAngle = 0;
  int32_t Colour = 0;
  int32_t Layer = 0;
  int32_t Block = 0;
  uint8_t Style = 0;
};

struct CircleEntity {
  long double X = 0, Y = 0;
  long double Radius = 0;
  int32_t Colour = 0;
  int32_t Layer = 0;
  int32_t Block = 0;
  uint8_t Style = 0;
};

// Angles in the mirrored form: StartAngle = 2pi - end - Rotation,
// EndAngle = 2pi - start - Rotation; EndAngle > StartAngle after AddEllipse.
struct EllipseEntity {
  long double X = 0, Y = 0;
  long double MajorRadius = 0;
  long double MinorRadius = 0;
  long double Rotation = 0;  // direction of the major axis
  long double StartAngle = 0;
  long double EndAngle = 0;
  int32_t Colour = 0;
  int32_t Layer = 0;
  int32_t Block = 0;
  uint8_t Style = 0;
};

// An elliptic arc as drawn: the directions of its start and end seen from
// the major axis, counter-clockwise; End - Start is the stored sweep.
struct ArcSweep {
  long double Start = 0;
  long double End = 0;
};
ArcSweep DrawnEllipseSweep(const EllipseEntity& Ellipse);

struct RectangleEntity {
  long double X1 = 0, Y1 = 0, Z1 = 0;
  long double X2 = 0, Y2 = 0, Z2 = 0;
  long double RectWidth = 0;
  long double RectHeight = 0;
  long double Angle = 0;  // direction of the first side
  int32_t Colour = 0;
  int32_t Layer = 0;
  int32_t Block = 0;
  uint8_t Style = 0;
};

struct MultilineEntity {
  std::vector<MultilinePoint> Vertices;  // its centre line, midway between the outermost elements
  long double Scale = 0;
  long double Value2 = 0;  // always passed as 0
  int32_t Colour = 0;
  int32_t Layer = 0;
  int32_t Block = 0;
  bool Closed = false;
  uint8_t Style = 0;
};

struct PolylineEntity {
  std::vector<PolylineVertex> Vertices;
  long double Elevation = 0;
  int32_t Colour = 0;
  int32_t Layer = 0;
  int32_t Block = 0;
  bool Closed = false;
  uint8_t Style = 0;
};

struct SplineEntity {
  std::vector<PolylineVertex> Vertices;
};

struct InsertEntity {
  long double X = 0, Y = 0, Z = 0;
  long double ScaleX = 0, ScaleY = 0, ScaleZ = 0;
  long double Rotation = 0;
  long double ScaleXAsRead = 0;
  long double ScaleYAsRead = 0;
  int32_t Colour = 0;
  int32_t BlockIndex = 0;  // index into Blocks of the referenced block
  int32_t Layer = 0;
};

struct TextEntity {
  long double X = 0, Y = 0;  // top-left corner
  long double Height = 0;
  long double Rotation = 0;  // degrees
  int32_t Colour = 0;
  int32_t Layer = 0;
  int32_t Block = 0;
  std::string Text;
  InlineFont Font;
};

struct AttributeEntity {
  long double X = 0, Y = 0;
  long double Height = 0;
  long double Rotation = 0;  // radians
  int32_t Colour = 0;
  int32_t Flags = 0;
  int32_t Layer = 0;
  int32_t Block = 0;
  std::string Tag;
  std::string Prompt;
  std::string Text;
  InlineFont Font;
};

struct DimensionPoint {
  long double X = 0, Y = 0, Z = 0;
};

struct DimensionEntity {
  long double TextX = 0, TextY = 0;
  DimensionPoint P0;  // definition point: one end of the dimension line
  DimensionPoint P1;  // origin of the first extension line
  DimensionPoint P2;  // origin of the second extension line
  DimensionPoint P3;  // other end of the dimension line
  long double TextHeight = 0;
  long double ArrowSize = 0;
  int32_t DimLineColour = 0;
  int32_t ExtLineColour = 0;
  int32_t TextColour = 0;
  int32_t Colour = 0;
  int32_t Layer = 0;
  std::string Text;
  std::string OverrideText;
};

struct EntityLists {
  std::vector<DimensionEntity> Dimensions;
  std::vector<EllipseEntity> Ellipses;
  std::vector<PointEntity> Points;
  std::vector<ArcEntity> Arcs;
  std::vector<LineEntity> Lines;
  std::vector<RectangleEntity> Rectangles;
  std::vector<MultilineEntity> MLines;
  std::vector<CircleEntity> Circles;
  std::vector<PolylineEntity> Polylines;
  std::vector<SplineEntity> Splines;
  std::vector<InsertEntity> Inserts;
  std::vector<TextEntity> Texts;
  std::vector<AttributeEntity> Attributes;
};

// Calls Visit once per entity list, in the order above, with the same list of
// each EntityLists given (MergeEntities passes target and source).
template <typename Fn, typename... Entities>
void ForEachEntityList(Fn&& Visit, Entities&... E) {
  Visit(E.Dimensions...);
  Visit(E.Ellipses...);
  Visit(E.Points...);
  Visit(E.Arcs...);
  Visit(E.Lines...);
  Visit(E.Rectangles...);
  Visit(E.MLines...);
  Visit(E.Circles...);
  Visit(E.Polylines...);
  Visit(E.Splines...);
  Visit(E.Inserts...);
  Visit(E.Texts...);
  Visit(E.Attributes...);
}

// The entity type of a list the visitor above passes.
template <typename List>
using EntityOf = typename std::remove_cvref_t<List>::value_type;

// Entities in all lists but the splines, which nothing keeps or copies.
inline std::size_t KeptEntityCount(const EntityLists& E) {
  std::size_t N = 0;
  ForEachEntityList(
      [&N](const auto& List) {
        if constexpr (!std::is_same_v<EntityOf<decltype(List)>, SplineEntity>)
          N += List.size();
      },
      E);
  return N;
}

struct BlockRecord {
  int32_t Index = 0;
  long double Rotation = 0;  // last rotation applied by RotateBlock
  std::string Name;          // empty for model space
  EntityLists Entities;
  long double Width = 0;
  long double Height = 0;
};

// ---------------------------------------------------------------------------
// The model
// ---------------------------------------------------------------------------

class DrawingModel {
 public:
  long double Xmax = 0;
  long double Ymax = 0;
  long double Xmin = 0;
  long double Ymin = 0;
  std::vector<KeyPoint> KeyPoints;
  std::vector<BlockRecord> Blocks;
  std::vector<LayerRecord> Layers;
  StyleTables Styles;
  int32_t DxfVersion = 1012;
  bool IgnoreLayerState = false;
  // Precision of the distances of AddLine's short-line test, TransformByInsert,
  // SortByLength and the bulge arcs of the extents. Clear keeps it.
  GeometryPrecision Precision = GeometryPrecision::Single;

  // Expanding nested inserts and copying blocks for rotated or scaled inserts
  // multiply what a file holds: a few nested levels that each insert the next
  // block twice, or many differently turned inserts of a large block, grow a
  // small file without limit. A handheld table holds at most 65,500 rows, so a
  // few million entities are far beyond any drawing that can be converted.
  // Each vertex and each 64 characters of text count as one entity more.
  static constexpr int64_t kEntityBudget = 4'000'000;
  // The most entities one Normalize may create; the insert that would need
  // more is dropped, and so is every later one that needs a copy.
  int64_t EntityBudget = kEntityBudget;
  // Rows a table of the model may hold. Normalize counts what expanding the
  // nested inserts would make before copying anything; when the expanded
  // blocks certainly need more rows, or more entities than EntityBudget, it
  // expands nothing and sets ExpansionRefused. No limit unless a conversion
  // sets one.
  int64_t ExpansionRowLimit = INT64_MAX;
  bool ExpansionRefused = false;

  DrawingModel();   // Create
  ~DrawingModel();  // Destroy
  DrawingModel(const DrawingModel&) = delete;
  DrawingModel& operator=(const DrawingModel&) = delete;

  // Empties blocks, layers and text styles; dimension styles, key points,
  // extents and version stay.
  void Clear();

  // Finders: first exact match, or the list's count when none.
  int32_t LayerIndex(const std::string& Name) const;
  int32_t TextStyleIndex(const std::string& Name) const;
  int32_t TextStyleIndexByHandle(const std::string& Handle) const;
  int32_t DimStyleIndex(const std::string& Name) const;
  int32_t BlockIndexOf(const std::string& Name) const;

  // Table adders.
  void AddLayer(const std::string& Name, int32_t Colour, bool On, bool Thawed, uint8_t LineType);
  int32_t AddTextStyle(const std::string& Name, const std::string& FontFile,
                       const std::string& Handle, long double Height);
  void AddDimStyle(const std::string& Name, int32_t DimLineColour, long double TextHeight,
                   long double ArrowSize, int32_t ExtLineColour, int32_t TextColour,
                   int32_t Decimals);
  int32_t AddBlock(const std::string& Name);

  // Entity adders; the target block comes last. An index outside the block
  // list adds nothing.
  void AddLine(uint8_t Style, int32_t LineWeight, long double X1, long double Y1, long double Z1,
               long double X2, long double Y2, long double Z2, int32_t Colour, int32_t Layer,
               int32_t Block);
  // Whether a line between these ends is too short to be more than a point:
  // AddLine stores such a line as a point.
  bool IsPointLength(long double X1, long double Y1, long double X2, long double Y2) const;
  void AddPoint(int32_t LineWeight, int32_t Colour, long double X, long double Y, long double Z,
                int32_t Layer, int32_t Block);
  void AddArc(uint8_t Style, int32_t Colour, long double X, long double Y, long double Radius,
              long double StartAngle, long double EndAngle, int32_t Layer, int32_t Block);
  void AddCircle(uint8_t Style, int32_t Colour, long double X, long double Y, long double Radius,
                 int32_t Layer, int32_t Block);
  void AddEllipse(uint8_t Style, int32_t Colour, long double X, long double Y,
                  long double MajorRadius, long double MinorRadius, long double Rotation,
                  long double StartAngle, long double EndAngle, int32_t Layer, int32_t Block);
  void AddRectangle(uint8_t Style, int32_t Unused, long double X1, long double Y1, long double Z1,
                    long double X2, long double Y2, long double Z2, long double RectWidth,
                    long double RectHeight, long double Angle, int32_t Colour, int32_t Layer,
                    int32_t Block);
  void AddMLine(std::vector<MultilinePoint> Vertices, long double Scale, long double Value2,
                uint8_t Style, int32_t Colour, int32_t Layer, int32_t Block, bool Closed);
  void AddPolyline(std::vector<PolylineVertex> Vertices, long double Elevation, uint8_t Style,
                   int32_t Colour, int32_t Layer, int32_t Block, bool Closed);
  // BlockNumber is the referenced block's index plus one.
  void AddInsert(int32_t Colour, int32_t BlockNumber, long double X, long double Y, long double Z,
                 long double ScaleX, long double ScaleY, long double ScaleZ, long double Rotation,
                 int32_t Layer, int32_t Block);
  void AddText(std::string Text, InlineFont Font, long double X, long double Y, long double Height,
               long double Rotation, int32_t Colour, int32_t Layer, int32_t Block);
  // TextX above 1e17 means "no text position": the midpoint of P0 and P3.
  void AddDimension(std::string Text, std::string OverrideText, long double TextX,
                    long double TextY, long double P0X, long double P0Y, long double P0Z,
                    long double P1X, long double P1Y, long double P1Z, long double P2X,
                    long double P2Y, long double P2Z, long double P3X, long double P3Y,
                    long double P3Z, long double TextHeight, long double ArrowSize,
                    int32_t DimLineColour, int32_t ExtLineColour, int32_t TextColour,
                    int32_t Colour, int32_t Layer, int32_t Block);

  // Width of a line or point from a DXF line weight (at least 1).
  static int32_t WidthFromLineWeight(int32_t LineWeight);

  // True for a valid block index.
  bool IsBlock(int32_t Block) const;
  // `On` of the layer; an index that names no layer counts as on.
  bool LayerIsOn(int32_t Layer) const;

  // ---- block operations and counts (block_ops.cpp) ----
  void MergeEntities(EntityLists& Target, const EntityLists& Source);
  void DeleteBlock(int32_t Block);
  void TranslateBlock(int32_t Block, long double Dx, long double Dy);
  static void RotatePoint(long double& X, long double& Y, long double Angle);
  void RotateBlock(int32_t Block, long double Angle);
  void ScaleBlock(int32_t Block, long double Sx, long double Sy);
  void SetEntitiesBlock(int32_t Block, int32_t Value);
  int32_t BlockShapeCount(int32_t Block) const;
  int32_t BlockEntityCount(int32_t Block) const;
  int32_t TotalEntityCount() const;
  int32_t BlockRowCount(int32_t Block) const;
  int32_t VisibleBlockRowCount(int32_t Block) const;
  int32_t RowCount(bool VisibleOnly) const;
  int32_t UsedBlockCount() const;
  int32_t UsedBlocksRowCount() const;

  // ---- normalisation and extents (normalize.cpp) ----
  // Normalize and the two steps that create entities answer false when
  // inserts were dropped because EntityBudget ran out.
  bool Normalize(bool AllLayers);
  // False, with ExpansionRefused set, when expanding the nested inserts
  // certainly passes ExpansionRowLimit or EntityBudget
  // (expansion_estimate.cpp).
  bool ExpansionFits();
  void DeleteUnreachableBlocks();
  void DeleteEmptyTexts();
  void ClearBlockDimensions();
  void DeleteEmptyBlocks();
  bool ExplodeNestedInserts();
  // Every model-space insert brings its block's dimensions into model space,
  // placed as it places the block; then no block but 0 holds dimensions.
  bool MoveBlockDimensionsToModel();
  void SortInserts();
  void PruneBlocksByInserts();
  bool MakeRotatedBlockCopies();
  void SortByLength();
  // Width and Height of a block from its entities on every layer (0.1 for
  // a size of 0).
  void MeasureBlock(int32_t Block);
  void ComputeExtents(bool AllLayers);
  void BlockExtents(bool AllLayers, int32_t Block, long double& MinX, long double& MinY,
                    long double& MaxX, long double& MaxY) const;
  void InsertExtents(int32_t Insert, long double& MinX, long double& MinY, long double& MaxX,
                     long double& MaxY) const;
  // The box of an insert's block (as BlockExtents gives it) placed by the insert.
  void PlaceBlockBox(const InsertEntity& I, long double& MinX, long double& MinY, long double& MaxX,
                     long double& MaxY) const;
  static void TransformByInsert(long double& X, long double& Y, long double InsertX,
                                long double InsertY, long double Rotation, long double ScaleX,
                                long double ScaleY,
                                GeometryPrecision Precision = GeometryPrecision::Single);
  static void GrowBox(long double& MinX, long double& MinY, long double& MaxX, long double& MaxY,
                      long double X, long double Y);
  static void GrowBoxByArc(long double& MinX, long double& MinY, long double& MaxX,
                           long double& MaxY, float CenterX, float CenterY, float Radius,
                           float Start, float End);
  static long double EllipsePointAt(long double& Dx, long double& Dy, long double Angle,
                                    long double Offset, long double K, long double Major,
                                    long double Minor);

 private:
  // Spatial index of one block's points, so AddPoint finds a near point
  // without scanning them all. Rebuilt whenever it no longer matches the list.
  struct PointGrid {
    const PointEntity* Data = nullptr;
    std::size_t Count = 0;
    long double LastX = 0, LastY = 0;
    std::unordered_map<uint64_t, std::vector<int32_t>> Cells;
  };
  std::vector<PointGrid> PointGrids;

  PointGrid& PointGridOf(int32_t Block);
  void ForgetPointGrids();

  // Adds an entity to a list of a valid block.
  template <typename T>
  void Append(int32_t Block, std::vector<T> EntityLists::*List, T&& Entity) {
    (Blocks[static_cast<std::size_t>(Block)].Entities.*List).push_back(std::move(Entity));
  }

  // The budgeted steps; Left is what may still be created, below 0 once an
  // insert was refused.
  bool ExplodeNestedInserts(int64_t& Left);
  bool MoveBlockDimensionsToModel(int64_t& Left);
  bool MakeRotatedBlockCopies(int64_t& Left);
};

}  // namespace tvx
