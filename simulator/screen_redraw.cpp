#include "simulator/screen_redraw.h"

#include "simulator/canvas_surface.h"
#include "simulator/drawing/traversal.h"

namespace tvx::sim {

void RedrawScreen(Canvas& C, QImage& Image, TGraphbasic& G, TObdDXF& Model) {
  C.begin(Image);
  C.clear(0);
  TCanvasSurface Surface(C);
  G.BackgroundColour = 0;
  G.Canvas = &Surface;
  RedrawAll(Model, G);
  G.Canvas = nullptr;
  C.end();
}

}  // namespace tvx::sim
