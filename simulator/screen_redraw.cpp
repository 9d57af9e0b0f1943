/*
 * Both functions open the canvas on the image for one call and close it again. RedrawScreen clears
 * the image to colour 0 and draws the whole model through a surface that wraps the canvas.
 * ZoomToDrawing uses such a surface only to measure and fit.
 */
#include "simulator/screen_redraw.h"

#include "simulator/canvas_surface.h"
#include "simulator/drawing/traversal.h"

namespace tvx::sim {

void RedrawScreen(Canvas& C, QImage& Image, DisplayWindow& G, DrawingModel& Model) {
  C.begin(Image);
  C.clear(0);
  CanvasSurface Surface(C);
  G.BackgroundColour = 0;
  G.Canvas = &Surface;
  RedrawAll(Model, G);
  // Reset because the surface is local to this call; the display window must not keep a pointer to
  // it.
  G.Canvas = nullptr;
  C.end();
}

bool ZoomToDrawing(Canvas& C, QImage& Image, DisplayWindow& G, DrawingModel& Model, PixelArea Area) {
  C.begin(Image);
  CanvasSurface Measure(C);
  const bool Drawn = FitDrawnExtents(G, Model, Measure, Area);
  C.end();
  return Drawn;
}

}  // namespace tvx::sim
