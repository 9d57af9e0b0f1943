// The simulator's drawing globals and the walk over the drawing model that
// draws it: model space, then every block reference of model space, each
// entity with its layer, visibility, colour and line type resolved.
#pragma once

#include <cstdint>

#include "engine/model/model.h"
#include "simulator/drawing/drawers.h"
#include "simulator/drawing/graphbasic.h"

namespace tvx::sim {

// The one display window, made by CreateDrawingGlobals together with the
// engine's DrawingModel and UnitTable; null otherwise.
extern TGraphbasic* DisplayWindow;

// Makes the display window, the unit table (56 entries) and the drawing model
// with the simulator's 80-bit distances. Kept when they already exist.
void CreateDrawingGlobals();
// Frees the drawing model and the display window.
void FreeDrawingGlobals();

// What one redraw works on: the model and the display window with its canvas.
struct TDrawContext {
  TObdDXF& Model;
  const TGraphbasic& G;
};

// Fits the model's extents into the device area, every edge on a pixel of
// it, and sets the zoom step from the resulting window.
void FitModel(TGraphbasic& G, const TObdDXF& Model);

// Draws the whole model once on the display window's canvas (nothing while
// no canvas is set).
void RedrawAll(TObdDXF& Model, const TGraphbasic& G);
void DrawModel(const TDrawContext& C);
void DrawBlock(const TDrawContext& C, int32_t Block, int32_t LayerOverride, int32_t InsertColour,
               const TInsertTransform& T);

// On flag of a layer. An index equal to the layer count appends that layer
// (named after it, on); any other index outside the list names no layer and
// counts as visible.
bool IsLayerVisible(TObdDXF& Model, int32_t Layer);
// Screen colour of an entity's colour number; by layer (and by block in model
// space) takes the entity's layer colour, or the effective layer's for layer
// 0. A layer that cannot be read gives white, as the layer appended for it will.
int32_t EntityColor(const TObdDXF& Model, int32_t Background, int32_t Colour, int32_t EntityLayer,
                    int32_t EffectiveLayer);
int32_t EllipseColor(const TObdDXF& Model, int32_t Background, int32_t Block, int32_t LayerOverride,
                     int32_t InsertColour, int32_t EntityLayer, int32_t Colour);
// The code itself, or the layer's line type for 6 (by layer).
int32_t EntityLineType(const TObdDXF& Model, int32_t Layer, int32_t Code);

}  // namespace tvx::sim
