#include "simulator/drawing/screen_fit.h"

#include <algorithm>
#include <cmath>

#include "simulator/drawing/bounds_surface.h"
#include "simulator/drawing/draw_surface.h"
#include "simulator/drawing/traversal.h"

namespace tvx::sim {

namespace {

bool Finite(const WorldBox& B) {
  return std::isfinite(B.Xmin) && std::isfinite(B.Ymin) && std::isfinite(B.Xmax) &&
         std::isfinite(B.Ymax) && B.Xmax >= B.Xmin && B.Ymax >= B.Ymin;
}

bool Inside(const PixelArea& Inner, const PixelArea& Outer) {
  return Inner.Left >= Outer.Left && Inner.Right <= Outer.Right && Inner.Top >= Outer.Top &&
         Inner.Bottom <= Outer.Bottom;
}

PixelArea Clipped(const PixelArea& A, const PixelArea& To) {
  return {std::max(A.Left, To.Left), std::max(A.Top, To.Top), std::min(A.Right, To.Right),
          std::min(A.Bottom, To.Bottom)};
}

// Pixels per world unit that put the box into spans of SpanX x SpanY pixels.
long double ScaleFor(long double Wid, long double Hgt, long double SpanX, long double SpanY) {
  long double S = -1;
  const auto Take = [&S](long double V) { S = S < 0 ? V : std::min(S, V); };
  if (Wid > 0)
    Take(SpanX / Wid);
  if (Hgt > 0)
    Take(SpanY / Hgt);
  if (S < 0)  // a point: one unit across the shorter span
    Take(std::min(SpanX, SpanY));
  return S;
}

}  // namespace

PixelArea WholeDevice(const DisplayWindow& G) {
  return {G.DeviceLeft, G.DeviceTop, G.DeviceLeft + G.DeviceWidth() - 1,
          G.DeviceTop + G.DeviceHeight() - 1};
}

PixelArea PixelsOfBox(const DisplayWindow& G, const WorldBox& Box) {
  return {SaturatedPixel(G.MapX(Box.Xmin)), SaturatedPixel(G.MapY(Box.Ymax)),
          SaturatedPixel(G.MapX(Box.Xmax)), SaturatedPixel(G.MapY(Box.Ymin))};
}

bool FitBoxIntoArea(DisplayWindow& G, const WorldBox& Box, PixelArea Area) {
  if (!Finite(Box))
    return false;
  const PixelArea Device = WholeDevice(G);
  Area = Clipped(Area, Device);
  if (Area.Empty())
    Area = Device;
  const long double Wid = Box.Xmax - Box.Xmin;
  const long double Hgt = Box.Ymax - Box.Ymin;
  const long double Cx = Box.Xmin + Wid / 2;
  const long double Cy = Box.Ymin + Hgt / 2;
  const long double Dw = G.DeviceWidth();
  const long double Dh = G.DeviceHeight();
  // The box's centre goes to the area's centre pixel.
  const long double Px = (static_cast<long double>(Area.Left) + Area.Right) / 2 - G.DeviceLeft;
  const long double Py = Dh + G.DeviceTop - (static_cast<long double>(Area.Top) + Area.Bottom) / 2;
  // The window is kept in 32-bit floats: far from the origin its edges move by
  // a fraction of a unit, which at a large scale is a pixel or more. The box
  // is then fitted again a few pixels smaller.
  for (int32_t Margin = 0; Margin <= 256; Margin = Margin == 0 ? 1 : Margin * 2) {
    const long double SpanX = std::max<long double>(Area.Right - Area.Left - 2 * Margin, 1);
    const long double SpanY = std::max<long double>(Area.Bottom - Area.Top - 2 * Margin, 1);
    // The display window refuses a window 0.01 units or less across.
    const long double S = std::min(ScaleFor(Wid, Hgt, SpanX, SpanY), std::min(Dw, Dh) / 0.02L);
    const long double Left = Cx - Px / S;
    const long double Bottom = Cy - Py / S;
    if (G.SetWindow(static_cast<float>(Left), static_cast<float>(Bottom),
                    static_cast<float>(Left + Dw / S),
                    static_cast<float>(Bottom + Dh / S)) != WindowSet)
      return false;
    if (Inside(PixelsOfBox(G, Box), Area))
      break;
  }
  G.SetZoomStep(G.Xmin(), G.Ymin(), G.Xmax(), G.Ymax());
  return true;
}

PixelArea DrawnPixels(const DisplayWindow& G, DrawingModel& Model, DrawSurface& Measure) {
  // The same mapping moved one device size right and down, on a surface three
  // devices wide and high: what lies just outside the screen is measured too.
  DisplayWindow Shifted = G;
  const int32_t Dw = G.DeviceWidth();
  const int32_t Dh = G.DeviceHeight();
  Shifted.DeviceLeft += Dw;
  Shifted.DeviceTop += Dh;
  BoundsSurface Bounds(Measure, 3 * Dw, 3 * Dh);
  Shifted.Canvas = &Bounds;
  RedrawAll(Model, Shifted);
  PixelArea P = Bounds.Touched();
  if (!P.Empty())
    P = {P.Left - Dw, P.Top - Dh, P.Right - Dw, P.Bottom - Dh};
  return P;
}

bool FitDrawnExtents(DisplayWindow& G, DrawingModel& Model, DrawSurface& Measure, PixelArea Area) {
  const PixelArea Device = WholeDevice(G);
  Area = Clipped(Area, Device);
  if (Area.Empty())
    Area = Device;
  if (!FitBoxIntoArea(G, {Model.Xmin, Model.Ymin, Model.Xmax, Model.Ymax}, Area))
    return false;
  PixelArea Drawn = DrawnPixels(G, Model, Measure);
  if (Drawn.Empty())
    return false;
  // The world box of the touched pixels' centres.
  const long double S = G.ScaleX();
  const WorldBox Box{
      G.Xmin() + (Drawn.Left - G.DeviceLeft) / S,
      G.Ymin() + (static_cast<long double>(G.DeviceHeight()) + G.DeviceTop - Drawn.Bottom) / S,
      G.Xmin() + (Drawn.Right - G.DeviceLeft) / S,
      G.Ymin() + (static_cast<long double>(G.DeviceHeight()) + G.DeviceTop - Drawn.Top) / S};
  // Text cells are whole pixels: at the new scale a text may come out a pixel
  // or two wider than in proportion. The target shrinks by what stood out.
  PixelArea Target = Area;
  for (int Pass = 0; Pass < 4; ++Pass) {
    if (!FitBoxIntoArea(G, Box, Target))
      return true;
    Drawn = DrawnPixels(G, Model, Measure);
    if (Drawn.Empty() || Inside(Drawn, Area))
      return true;
    Target.Left += std::max(Area.Left - Drawn.Left, 0);
    Target.Top += std::max(Area.Top - Drawn.Top, 0);
    Target.Right -= std::max(Drawn.Right - Area.Right, 0);
    Target.Bottom -= std::max(Drawn.Bottom - Area.Bottom, 0);
    if (Target.Empty())
      return true;
  }
  return true;
}

}  // namespace tvx::sim
