// The entity drawers: one call per entity of the model, with the colour and
// line type the traversal resolved and the transform of the block being
// drawn. They draw on the display window's canvas through its mapping, and
// leave the pen, brush and font as they set them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/model.h"

namespace tvx::sim {

class DisplayWindow;

// The block being drawn and how its points reach model space. Block 0
// (model space) is drawn as stored; Tz and Sz are carried, never used.
struct InsertTransform {
  int32_t Block = 0;
  long double Tx = 0, Ty = 0, Tz = 0;
  long double Sx = 1, Sy = 1, Sz = 1;
  long double Rotation = 0;  // radians
};

// Colour of a multiline's offset line: blue.
inline constexpr int32_t kMultilineOffsetColour = 0xFF0000;

void TransformPoint(const InsertTransform& T, long double& X, long double& Y);

// The cell height in pixels of a text of world height H: the mapped height
// (at least one pixel) taken as a point size at 96 dots per inch.
int32_t FitFontHeight(const DisplayWindow& G, long double H);

void DrawLine(const DisplayWindow& G, const InsertTransform& T, const LineEntity& L, int32_t Colour,
              int32_t Style, int32_t Width);
void DrawRectangle(const DisplayWindow& G, const InsertTransform& T, const RectangleEntity& R,
                   int32_t Colour, int32_t Style);
void DrawPoint(const DisplayWindow& G, const InsertTransform& T, const PointEntity& P, int32_t Colour);
void DrawCircle(const DisplayWindow& G, const InsertTransform& T, const CircleEntity& C, int32_t Colour,
                int32_t Style);
void DrawArcEntity(const DisplayWindow& G, const InsertTransform& T, const ArcEntity& A, int32_t Colour,
                   int32_t Style);
void DrawEllipse(const DisplayWindow& G, const InsertTransform& T, const EllipseEntity& E,
                 int32_t Colour, int32_t Style);
void DrawPolyline(const DisplayWindow& G, const InsertTransform& T,
                  const std::vector<PolylineVertex>& Vertices, bool Closed, int32_t Colour, int32_t Style);
void DrawMultiline(const DisplayWindow& G, const InsertTransform& T,
                   const std::vector<MultilinePoint>& Vertices, long double Offset, bool Closed,
                   int32_t Colour, int32_t Style);
void DrawText(const DisplayWindow& G, const InsertTransform& T, long double X, long double Y,
              long double Height, int32_t AngleDegrees, const std::string& Text, const InlineFont& Font,
              int32_t Colour);
void DrawDimension(const DisplayWindow& G, const InsertTransform& T, const DimensionEntity& D,
                   const std::string& Text, int32_t DimLineColour, int32_t ExtLineColour,
                   int32_t TextColour);

// Building blocks, in world coordinates of model space.
void DrawWorldSegment(const DisplayWindow& G, long double X1, long double Y1, long double X2,
                      long double Y2);
void DrawWorldCircle(const DisplayWindow& G, float Cx, float Cy, float R);
// The arc counter-clockwise from A1 to A2 (radians).
void DrawArcAtCentre(const DisplayWindow& G, float Cx, float Cy, float R, float A1, float A2);

}  // namespace tvx::sim
