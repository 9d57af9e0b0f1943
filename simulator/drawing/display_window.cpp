/*
 * Maps world coordinates (y up) to device pixels (y down) with one scale for both axes, the device
 * width over the window's width, and moves the window for pan, zoom, drag and fit requests. Pan
 * and zoom go through SetWindowIfValid, which refuses a window that is not finite or is 0.01 or
 * less wide or high and then recomputes the scale. Mappings pass each value through float, round
 * to whole pixels in long double, and saturate only when a 32-bit pixel is asked for; Ymax plays
 * no part in them.
 */
#include "simulator/drawing/display_window.h"

#include <algorithm>
#include <cmath>

#include "simulator/drawing/draw_surface.h"

namespace tvx::sim {

namespace {

// Halves to even in the default rounding mode; rint, unlike nearbyint, does
// not save the floating-point environment on every one of these calls.
long double Rounded(long double V) {
  return std::rint(V);
}

bool ValidWindow(float Xmin, float Ymin, float Xmax, float Ymax) {
  if (!std::isfinite(Xmin) || !std::isfinite(Ymin) || !std::isfinite(Xmax) || !std::isfinite(Ymax))
    return false;
  // The edges must differ by more than 0.01: a window from 0 to 0.01 is refused, one from 0 to
  // 0.02 accepted.
  return static_cast<long double>(Xmax) - Xmin > 0.01L &&
         static_cast<long double>(Ymax) - Ymin > 0.01L;
}

}  // namespace

DisplayWindow::DisplayWindow() {
  SetWindow(0, 0, 100, 100);
  // Edges set directly, past the validity check, then rescaled: 200 pixels over a width of 90
  // gives about 2.22, the field defaults.
  Xmin_ = 10;
  Ymin_ = 20;
  UpdateScale();
  // Steps of a tenth of the window: 9 across and 8 up.
  SetZoomStep(Xmin_, Ymin_, Xmax_, Ymax_);
}

void DisplayWindow::SetDeviceWidth(int32_t Width) {
  if (Width >= 1)
    DeviceWidth_ = Width;
}

void DisplayWindow::SetDeviceHeight(int32_t Height) {
  if (Height >= 1)
    DeviceHeight_ = Height;
}

long double DisplayWindow::MapX(long double X) const {
  const float Xs = static_cast<float>(X);
  // With Xmin 10, scale 2 and DeviceLeft 0, an X of 15.3 maps to rint(10.6) = 11.
  return Rounded((static_cast<long double>(Xs) - Xmin_) * ScaleX_) + DeviceLeft;
}

long double DisplayWindow::MapY(long double Y) const {
  const float Ys = static_cast<float>(Y);
  // Ymin sits on the bottom row: with device height 200, DeviceTop 0, scale 2 and Ymin 20, a y of
  // 30 maps to 200 - 20 = 180.
  return static_cast<long double>(DeviceHeight_) + DeviceTop -
         Rounded((static_cast<long double>(Ys) - Ymin_) * ScaleY_);
}

long double DisplayWindow::MapLengthX(long double L) const {
  return Rounded(static_cast<long double>(static_cast<float>(L)) * ScaleX_);
}

long double DisplayWindow::MapLengthY(long double L) const {
  return Rounded(static_cast<long double>(static_cast<float>(L)) * ScaleY_);
}

int32_t DisplayWindow::WorldToScreenX(float X) const {
  return SaturatedPixel(MapX(X));
}

int32_t DisplayWindow::WorldToScreenY(float Y) const {
  return SaturatedPixel(MapY(Y));
}

float DisplayWindow::ScreenToWorldX(int32_t Px) const {
  // The inverse of MapX without rounding, so a round trip may land a fraction of a pixel away.
  return static_cast<float>(Xmin_ + (static_cast<long double>(Px) - DeviceLeft) / ScaleX_);
}

float DisplayWindow::ScreenToWorldY(int32_t Py) const {
  return static_cast<float>((static_cast<long double>(DeviceHeight_) + DeviceTop - Py) / ScaleY_ +
                            Ymin_);
}

int32_t DisplayWindow::LengthToScreenX(float L) const {
  return SaturatedPixel(MapLengthX(L));
}

int32_t DisplayWindow::LengthToScreenY(float L) const {
  return SaturatedPixel(MapLengthY(L));
}

float DisplayWindow::PixelsToWorldX(int32_t N) const {
  return static_cast<float>(static_cast<long double>(N) / ScaleX_);
}

float DisplayWindow::PixelsToWorldY(int32_t N) const {
  return static_cast<float>(static_cast<long double>(N) / ScaleY_);
}

void DisplayWindow::UpdateScale() {
  // Only the width sets the scale, and both axes share it.
  const float S = static_cast<float>(static_cast<long double>(DeviceWidth_) /
                                     (Xmax_ - static_cast<long double>(Xmin_)));
  // Only a valid window reaches here; a scale that still is not a positive
  // number would turn every later conversion into a division by zero.
  if (!std::isfinite(S) || S <= 0)
    return;
  ScaleX_ = S;
  ScaleY_ = S;
}

int32_t DisplayWindow::SetWindow(float Xmin, float Ymin, float Xmax, float Ymax) {
  if (!ValidWindow(Xmin, Ymin, Xmax, Ymax))
    return WindowRefused;
  Xmin_ = Xmin;
  Ymin_ = Ymin;
  Xmax_ = Xmax;
  Ymax_ = Ymax;
  UpdateScale();
  return WindowSet;
}

void DisplayWindow::SetWindowIfValid(uint8_t ModeValue, float Xmin, float Xmax, float Ymin,
                                     float Ymax) {
  if (!ValidWindow(Xmin, Ymin, Xmax, Ymax))
    return;
  // Read before the edges change: chart fit centres the new window against the old size.
  const float OldWidth = Xmax_ - Xmin_;
  const float OldHeight = Ymax_ - Ymin_;
  Xmin_ = Xmin;
  Ymin_ = Ymin;
  Xmax_ = Xmax;
  Ymax_ = Ymax;
  // Chart fit widens and shifts the window before it sets the scale; every other mode only
  // rescales.
  if (ModeValue == ModeChartFit)
    FitWindowToDevice(OldWidth, OldHeight);
  else
    UpdateScale();
}

void DisplayWindow::FitWindowToDevice(float OldWidth, float OldHeight) {
  const long double W = static_cast<long double>(Xmax_) - Xmin_;
  const long double H = static_cast<long double>(Ymax_) - Ymin_;
  // A window taller than the device's proportion gets a wider Xmax: device 200 x 100 and a 50 x 50
  // window at 0 give Xmax = trunc(50 * 200 / 100) = 100.
  if (W / DeviceWidth_ < H / DeviceHeight_)
    Xmax_ = static_cast<float>(Xmin_ + std::trunc(H * DeviceWidth_ / DeviceHeight_));
  Xmin_ = static_cast<float>(Xmin_ -
                             std::trunc((static_cast<long double>(Xmax_) - Xmin_ - OldWidth) / 2));
  // Ymax is cut to a whole number, and Ymin moves down by half the height gained over the old
  // height, truncated toward zero.
  Ymax_ = std::trunc(Ymax_);
  Ymin_ = static_cast<float>(Ymin_ - std::trunc((H - OldHeight) / 2));
  UpdateScale();
}

void DisplayWindow::SetZoomStep(float Xmin, float Ymin, float Xmax, float Ymax) {
  // A tenth of the given window's width and height: a window from 0 to 50 gives a step of 5.
  ZoomStepX = static_cast<float>((static_cast<long double>(Xmax) - Xmin) * 0.1L);
  ZoomStepY = static_cast<float>((static_cast<long double>(Ymax) - Ymin) * 0.1L);
}

void DisplayWindow::PanByLine(uint8_t ModeValue, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  // Screen y grows down, so its difference is negated: a drag from (10, 10) to (30, 50) at scale 2
  // moves the window 10 left and 20 up.
  const double Dx = static_cast<double>((static_cast<long double>(X2) - X1) / ScaleX_);
  const double Dy = static_cast<double>((static_cast<long double>(Y1) - Y2) / ScaleY_);
  SetWindowIfValid(ModeValue, static_cast<float>(Xmin_ - static_cast<long double>(Dx)),
                   static_cast<float>(Xmax_ - static_cast<long double>(Dx)),
                   static_cast<float>(Ymin_ - static_cast<long double>(Dy)),
                   static_cast<float>(Ymax_ - static_cast<long double>(Dy)));
}

namespace {

int32_t HalfOf(int32_t N) {
  // Halves round to even: 101 gives 50 and 103 gives 52.
  return static_cast<int32_t>(std::rint(static_cast<long double>(N) / 2));
}

}  // namespace

void DisplayWindow::ZoomInAt(int32_t X, int32_t Y) {
  // Each side moves in by one zoom step; the steps are not recomputed here, so repeated zooms
  // shrink the window by the same world amount each time.
  SetWindowIfValid(ModeZoomIn, static_cast<float>(static_cast<long double>(Xmin_) + ZoomStepX),
                   static_cast<float>(static_cast<long double>(Xmax_) - ZoomStepX),
                   static_cast<float>(static_cast<long double>(Ymin_) + ZoomStepY),
                   static_cast<float>(static_cast<long double>(Ymax_) - ZoomStepY));
  // Panning along the line from the clicked pixel to the device centre brings the clicked point to
  // the middle.
  PanByLine(ModeZoomIn, X, Y, HalfOf(DeviceWidth_), HalfOf(DeviceHeight_));
}

void DisplayWindow::ZoomOutAt(int32_t X, int32_t Y) {
  SetWindowIfValid(ModeZoomOut, static_cast<float>(static_cast<long double>(Xmin_) - ZoomStepX),
                   static_cast<float>(static_cast<long double>(Xmax_) + ZoomStepX),
                   static_cast<float>(static_cast<long double>(Ymin_) - ZoomStepY),
                   static_cast<float>(static_cast<long double>(Ymax_) + ZoomStepY));
  // The mode only matters when it is chart fit, so this pans just as zooming in does.
  PanByLine(ModeZoomIn, X, Y, HalfOf(DeviceWidth_), HalfOf(DeviceHeight_));
}

void DisplayWindow::ZoomByDrag(int32_t, int32_t Y1, int32_t, int32_t Y2) {
  // Only the vertical drag counts: dragging up makes D positive and zooms in, dragging down zooms
  // out.
  const float D = static_cast<float>((static_cast<long double>(Y1) - Y2) / ScaleY_);
  SetWindowIfValid(ModeZoomDrag, static_cast<float>(static_cast<long double>(Xmin_) + D),
                   static_cast<float>(static_cast<long double>(Xmax_) - D),
                   static_cast<float>(static_cast<long double>(Ymin_) + D),
                   static_cast<float>(static_cast<long double>(Ymax_) - D));
}

void DisplayWindow::FitExtents(uint16_t W, uint16_t H, float Xmin, float Ymin, float Xmax,
                               float Ymax) {
  // A zero-sized area leaves the window unchanged instead of dividing by zero.
  if (W == 0 || H == 0)
    return;
  const float Hgt = Ymax - Ymin;
  const float Wid = Xmax - Xmin;
  // The width needed to show the box's height at the area's W:H proportion, and never less than
  // that height.
  const float M = std::max(Hgt, static_cast<float>(static_cast<long double>(Hgt) * W / H));
  float Right = Xmin + std::max(Wid, M);
  float Left, Bottom;
  // A box narrower than that widens about its centre and is centred vertically: a 100 x 100 area
  // and a box 10 wide, 20 high at 0 give Left -5, Right 15, Bottom 0.
  if (Wid < M) {
    const float D = std::fabs(Xmax - Right);
    Left = Xmin - D / 2;
    Right = Xmax + D / 2;
    Bottom = static_cast<float>(Ymin - (static_cast<long double>(H) * M / W - Hgt) / 2);
  } else {
    Left = Xmin;
    Right = Xmin + Wid;
    // A 40 x 20 box at 0 in a square area gets Bottom 0 - |20 - 40| / 4 = -5.
    Bottom = Ymin - std::fabs(Ymax - (Ymin + Wid)) / 4;
  }
  const auto TopOf = [&](float B) {
    return static_cast<float>(B + (static_cast<long double>(Right) - Left) * DeviceHeight_ /
                                      DeviceWidth_);
  };
  // The quarter-step lowering suits square screens only; on a wide screen
  // it would cut off the top of the box, which is then centred instead.
  if (TopOf(Bottom) < Ymax || Bottom > Ymin) {
    const long double Visible =
        (static_cast<long double>(Right) - Left) * DeviceHeight_ / DeviceWidth_;
    Bottom = static_cast<float>(Ymin - (Visible - Hgt) / 2);
  }
  // The top edge follows the device's proportion, so the window's shape matches the device.
  SetWindow(Left, Bottom, Right, TopOf(Bottom));
}

void DisplayWindow::DrawWorldLine(float X1, float Y1, float X2, float Y2) const {
  // Nothing is drawn without a canvas; the ends are mapped without 32-bit limits and clipped
  // before they become pixels.
  if (Canvas != nullptr)
    DrawClippedSegment(*Canvas, MapX(X1), MapY(Y1), MapX(X2), MapY(Y2));
}

void DisplayWindow::DrawPixelLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) const {
  if (Canvas != nullptr)
    DrawClippedSegment(*Canvas, X1, Y1, X2, Y2);
}

}  // namespace tvx::sim
