// Entity emitters: each turns one entity of the drawing model into one or
// more rows of the handheld drawing table. `ConvertBlockEntities` walks one
// block's lists in the table's fixed order and emits the entities whose
// layer is converted.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/model.h"
#include "engine/table/row_writer.h"

namespace tvx {

// Appends layers named by their decimal index (colour 0, on, thawed, line
// type 0) until layer k exists; then whether entities of layer k are
// converted (the layer is on, or all layers are converted).
bool LayerIsConverted(DrawingModel& Model, bool AllLayers, int32_t K);

// Settles the layer list before any row is written: appends the layers that
// converting the model's entities would append, and layer 0 when the model
// has none, so the header's layer count and the layer rows agree. False when
// an entity names a layer so far past the list that its rows could never be
// stored.
bool SettleLayers(DrawingModel& Model, int32_t LayerLimit = MaxTableRows);

int32_t EntityColourIndex(int32_t Colour);

// Elevation as polyline segments carry it: empty below -1e17, otherwise
// the number with at most four digits behind the point.
std::string ElevationText(long double Elevation);

struct BulgeArc {
  long double CenterX = 0, CenterY = 0, Radius = 0, Start = 0, End = 0;
};
// Arc of a polyline segment from P1 to P2 whose counter-clockwise sweep from
// Start to End passes through the bulge's middle point.
BulgeArc BulgeToArc(long double X1, long double Y1, long double X2, long double Y2,
                    long double Bulge);
// Circle through three points; centre A and radius 1e18 when they lie on one line.
long double CircleThroughPoints(long double AX, long double AY, long double BX, long double BY,
                                long double QX, long double QY, long double& CenterX,
                                long double& CenterY);

void AddLineRow(TableWriter& Table, const LineEntity& Line, int32_t Block);
void AddPolylineRows(TableWriter& Table, const PolylineEntity& Polyline, int32_t Block);
void AddBulgeSegmentRow(TableWriter& Table, const PolylineEntity& Polyline, int32_t E,
                        const PolylineVertex& P1, const PolylineVertex& P2, float Bulge,
                        int32_t Block, const std::string& Elevation);
void AddMultilineRows(TableWriter& Table, const MultilineEntity& Multiline, int32_t Block);
void AddRectangleRows(TableWriter& Table, const RectangleEntity& Rectangle, int32_t Block);
void AddArcRow(TableWriter& Table, const ArcEntity& Arc, int32_t Block);
void AddCircleRow(TableWriter& Table, const CircleEntity& Circle, int32_t Block);
void AddEllipseRow(TableWriter& Table, const EllipseEntity& Ellipse, int32_t Block);
void AddTextRow(TableWriter& Table, const TextEntity& Text, int32_t Block);
void AddDimensionRows(TableWriter& Table, const DimensionEntity& Dimension, int32_t Block);
void AddPointRow(TableWriter& Table, const PointEntity& Point, int32_t Block);

// Rows of block b's entities: lines and polylines from the last to the
// first, then multilines, rectangles, arcs, circles, ellipses, texts,
// dimensions and points, each from the first to the last.
void ConvertBlockEntities(TableWriter& Table, DrawingModel& Model, int32_t Block);

}  // namespace tvx
