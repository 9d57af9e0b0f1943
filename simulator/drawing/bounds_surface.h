// A drawing surface that paints nothing and keeps the box of the pixels a
// redraw would touch: the extents of what is drawn, texts as wide as their
// font makes them. Fonts are chosen and texts measured on a real surface.
#pragma once

#include <cstdint>
#include <string>

#include "simulator/drawing/draw_surface.h"
#include "simulator/drawing/screen_fit.h"

namespace tvx::sim {

class TBoundsSurface : public TDrawSurface {
 public:
  // Width x Height pixels; Measure answers the font calls.
  TBoundsSurface(TDrawSurface& Measure, int32_t Width, int32_t Height);

  // The pixels touched so far; empty when nothing was drawn.
  const TPixelArea& Touched() const { return Touched_; }

  int32_t Width() const override { return Width_; }
  int32_t Height() const override { return Height_; }
  void SetPenColour(int32_t) override {}
  void SetPenStyle(int32_t) override {}
  void SetPenWidth(int32_t) override {}
  void SetBrush(int32_t, bool) override {}
  void MoveTo(int32_t X, int32_t Y) override;
  void LineTo(int32_t X, int32_t Y) override;
  void SetPixel(int32_t X, int32_t Y, int32_t Colour) override;
  void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
  void Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
  void Arc(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t X1, int32_t Y1,
           int32_t X2, int32_t Y2) override;
  void SetFont(const std::string& Face, int32_t CellHeight, uint8_t Style, int32_t Colour) override;
  int32_t TextWidth(const std::string& Text) override;
  int32_t ExternalLeading() override;
  void TextOut(int32_t X, int32_t Y, const std::string& Text, int32_t Escapement,
               bool Opaque) override;

 private:
  void Touch(long double X, long double Y);

  TDrawSurface& Measure_;
  int32_t Width_;
  int32_t Height_;
  int32_t CellHeight_ = 0;
  int32_t PenX_ = 0;
  int32_t PenY_ = 0;
  TPixelArea Touched_;
};

}  // namespace tvx::sim
