// A full redraw of the simulator's screen area: painted black, then the
// whole model drawn through the display window onto the image.
#pragma once

#include <QImage>

#include "engine/model/model.h"
#include "platform/canvas.h"
#include "simulator/drawing/display_window.h"
#include "simulator/drawing/screen_fit.h"

namespace tvx::sim {

// Draws Model on Image with Canvas (which keeps its fonts between redraws).
// The display window's background becomes black; its canvas is set for the
// redraw and cleared again afterwards.
void RedrawScreen(Canvas& C, QImage& Image, DisplayWindow& G, DrawingModel& Model);

// Zoom extents: what a redraw of Model draws on Image, fitted into Area of
// the device (texts measured with Canvas's fonts; Image is not changed).
// False, with the model's extents fitted, when nothing would be drawn.
bool ZoomToDrawing(Canvas& C, QImage& Image, DisplayWindow& G, DrawingModel& Model, PixelArea Area);

}  // namespace tvx::sim
