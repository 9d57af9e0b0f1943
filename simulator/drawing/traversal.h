// The walk over the drawing model that draws it: model space, then every
// block reference of model space, each entity with its layer, visibility,
// colour and line type resolved.
#pragma once

#include <cstdint>

#include "engine/model/model.h"
#include "simulator/drawing/display_window.h"
#include "simulator/drawing/drawers.h"

namespace tvx::sim {

// What one redraw works on: the model and the display window with its canvas.
struct DrawContext {
  DrawingModel& Model;
  const DisplayWindow& G;
};

// Fits the model's extents into the device area, every edge on a pixel of
// it, and sets the zoom step from the resulting window.
void FitModel(DisplayWindow& G, const DrawingModel& Model);

// Draws the whole model once on the display window's canvas (nothing while
// no canvas is set).
void RedrawAll(DrawingModel& Model, const DisplayWindow& G);
void DrawModel(const DrawContext& C);
void DrawBlock(const DrawContext& C, int32_t Block, int32_t LayerOverride, int32_t InsertColour,
               const InsertTransform& T);

// On flag of a layer. An index equal to the layer count appends that layer
// (named after it, on); any other index outside the list names no layer and
// counts as visible.
bool IsLayerVisible(DrawingModel& Model, int32_t Layer);
// Screen colour of an entity's colour number; by layer (and by block in model
// space) takes the entity's layer colour, or the effective layer's for layer
// 0. A layer that cannot be read gives white, as the layer appended for it will.
int32_t EntityColor(const DrawingModel& Model, int32_t Background, int32_t Colour, int32_t EntityLayer,
                    int32_t EffectiveLayer);
int32_t EllipseColor(const DrawingModel& Model, int32_t Background, int32_t Block, int32_t LayerOverride,
                     int32_t InsertColour, int32_t EntityLayer, int32_t Colour);
// The code itself, or the layer's line type for 6 (by layer).
int32_t EntityLineType(const DrawingModel& Model, int32_t Layer, int32_t Code);

}  // namespace tvx::sim
