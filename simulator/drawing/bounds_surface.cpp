/*
 * Paints nothing and records the bounding box of the pixels each drawing call would touch: lines,
 * pixels, rectangles, ellipses, arcs and turned text boxes all feed Touch, which grows one box.
 * Font calls go to the measuring surface so text widths match a real canvas, and SetFont keeps the
 * cell height that TextOut uses for the box's height.
 */
#include "simulator/drawing/bounds_surface.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tvx::sim {

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// Screen angle (counter-clockwise, y down) of a ray from the centre, in [0, 2 pi).
long double RayAngle(long double Cx, long double Cy, long double X, long double Y) {
  // y is flipped so that angles grow counter-clockwise on a y-down screen: a point straight above
  // the centre gives pi/2.
  const long double A = std::atan2(Cy - Y, X - Cx);
  return A < 0 ? A + 2 * kPi : A;
}

}  // namespace

TBoundsSurface::TBoundsSurface(TDrawSurface& Measure, int32_t Width, int32_t Height)
    : Measure_(Measure), Width_(Width), Height_(Height) {}

void TBoundsSurface::Touch(long double X, long double Y) {
  // Rounded and saturated, so far-off points clamp to the 32-bit ends instead of overflowing.
  const int32_t Px = SaturatedPixel(std::rint(X));
  const int32_t Py = SaturatedPixel(std::rint(Y));
  // While the box is empty it restarts at this single pixel; otherwise it only grows to include
  // it.
  if (Touched_.Empty()) {
    Touched_ = {Px, Py, Px, Py};
    return;
  }
  Touched_.Left = std::min(Touched_.Left, Px);
  Touched_.Top = std::min(Touched_.Top, Py);
  Touched_.Right = std::max(Touched_.Right, Px);
  Touched_.Bottom = std::max(Touched_.Bottom, Py);
}

void TBoundsSurface::MoveTo(int32_t X, int32_t Y) {
  PenX_ = X;
  PenY_ = Y;
}

void TBoundsSurface::LineTo(int32_t X, int32_t Y) {
  Touch(PenX_, PenY_);
  Touch(X, Y);
  PenX_ = X;
  PenY_ = Y;
}

void TBoundsSurface::SetPixel(int32_t X, int32_t Y, int32_t) {
  Touch(X, Y);
}

void TBoundsSurface::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  // The right and bottom edges are exclusive: a box from (0, 0) to (10, 5) touches (0, 0) to (9,
  // 4); a box with no width or height adds nothing.
  if (Right <= Left || Bottom <= Top)
    return;
  Touch(Left, Top);
  Touch(Right - 1, Bottom - 1);
}

void TBoundsSurface::Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  // An ellipse lies within its box, so the box's corners bound it.
  Rectangle(Left, Top, Right, Bottom);
}

void TBoundsSurface::Arc(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t X1,
                         int32_t Y1, int32_t X2, int32_t Y2) {
  if (Right <= Left || Bottom <= Top)
    return;
  // Centre and semi-axes in pixel centres: Left 0 and Right 11 give a centre at 5 and an x
  // semi-axis of 5.
  const long double Cx = (static_cast<long double>(Left) + Right - 1) / 2;
  const long double Cy = (static_cast<long double>(Top) + Bottom - 1) / 2;
  const long double Rx = (static_cast<long double>(Right) - 1 - Left) / 2;
  const long double Ry = (static_cast<long double>(Bottom) - 1 - Top) / 2;
  const long double Start = RayAngle(Cx, Cy, X1, Y1);
  long double Sweep = RayAngle(Cx, Cy, X2, Y2) - Start;
  if (Sweep <= 0)
    Sweep += 2 * kPi;  // one ray: the whole ellipse
  const auto At = [&](long double A) { Touch(Cx + Rx * std::cos(A), Cy - Ry * std::sin(A)); };
  At(Start);
  At(Start + Sweep);
  // The ends of the axes the arc passes.
  for (int Quarter = 0; Quarter < 8; ++Quarter) {
    // Multiples of pi/2 up to 7 pi/2, so an arc that starts late and wraps past 2 pi still touches
    // the axis ends beyond the wrap.
    const long double A = Quarter * kPi / 2;
    if (A > Start && A < Start + Sweep)
      At(A);
  }
}

void TBoundsSurface::SetFont(const std::string& Face, int32_t CellHeight, uint8_t Style,
                             int32_t Colour) {
  CellHeight_ = CellHeight;
  Measure_.SetFont(Face, CellHeight, Style, Colour);
}

int32_t TBoundsSurface::TextWidth(const std::string& Text) {
  return Measure_.TextWidth(Text);
}

int32_t TBoundsSurface::ExternalLeading() {
  return Measure_.ExternalLeading();
}

void TBoundsSurface::TextOut(int32_t X, int32_t Y, const std::string& Text, int32_t Escapement,
                             bool) {
  const long double W = Measure_.TextWidth(Text);
  const long double H = CellHeight_;
  if (W <= 0 || H <= 0)
    return;
  // Tenths of a degree: 900 gives pi/2, which turns the box to run upwards from (X, Y).
  const long double A = Escapement * kPi / 1800;
  const long double C = std::cos(A), S = std::sin(A);
  // The text box turned counter-clockwise about its top-left corner.
  for (const auto& [Dx, Dy] :
       {std::pair<long double, long double>{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}})
    Touch(X + Dx * C + Dy * S, Y - Dx * S + Dy * C);
}

}  // namespace tvx::sim
