// Fitting a world box into the part of the screen area that shows the
// drawing: every edge of the box on a pixel of that part, however the tool
// bar or the clock cover the rest of the screen.
#pragma once

#include <cstdint>

#include "engine/model/model.h"
#include "simulator/drawing/display_window.h"
#include "simulator/drawing/draw_surface.h"

namespace tvx::sim {

// Device pixels, edges included.
struct PixelArea {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = -1;
  int32_t Bottom = -1;

  bool Empty() const { return Right < Left || Bottom < Top; }
};

// The whole device area of the display window.
PixelArea WholeDevice(const DisplayWindow& G);

// A world box (edges in drawing units).
struct WorldBox {
  long double Xmin = 0;
  long double Ymin = 0;
  long double Xmax = 0;
  long double Ymax = 0;
};

// Sets the window so that the box is centred in Area (clipped to the device)
// at the largest scale that keeps all four of its edges on pixels of Area,
// then the zoom step from that window. A box that is a point or a line gets
// the scale of a box as large as its longer side (one unit for a point).
// False, with the window unchanged, for a box that is not finite.
bool FitBoxIntoArea(DisplayWindow& G, const WorldBox& Box, PixelArea Area);

// Where the box's edges land: left, top, right, bottom pixel.
PixelArea PixelsOfBox(const DisplayWindow& G, const WorldBox& Box);

// The pixels a redraw of Model touches with the window as it is, also up to
// a device's size beyond each side of the device area; texts are measured
// with Measure's fonts. Empty when nothing would be drawn.
PixelArea DrawnPixels(const DisplayWindow& G, DrawingModel& Model, DrawSurface& Measure);

// Zoom extents: fits what a redraw of Model draws into Area. The model's
// extents count every text one cell per character and may be far wider than
// the drawing: they only place the first measuring redraw, whose touched
// pixels give the box that is fitted, and measured again until every touched
// pixel lies in Area. False, with the model's extents fitted, when nothing
// would be drawn.
bool FitDrawnExtents(DisplayWindow& G, DrawingModel& Model, DrawSurface& Measure, PixelArea Area);

}  // namespace tvx::sim
