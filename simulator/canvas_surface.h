// The platform canvas behind the drawers' canvas interface: Windows-1252 text
// of the drawing becomes the canvas's Unicode text here.
#pragma once

#include "platform/canvas.h"
#include "simulator/drawing/draw_surface.h"

namespace tvx::sim {

// Forwards each shape, pen and size call unchanged to the wrapped canvas; only SetFont, TextWidth
// and TextOut convert their strings first.
class CanvasSurface : public DrawSurface {
 public:
  // The canvas is held by reference, so it must outlive this surface.
  explicit CanvasSurface(Canvas& C) : C_(C) {}

  // The size comes straight from the canvas, so clipping follows the canvas's current size.
  int32_t Width() const override { return C_.width(); }
  int32_t Height() const override { return C_.height(); }
  void SetPenColour(int32_t Colour) override { C_.setPenColour(Colour); }
  void SetPenStyle(int32_t Style) override { C_.setPenStyle(Style); }
  void SetPenWidth(int32_t Width) override { C_.setPenWidth(Width); }
  void SetBrush(int32_t Colour, bool Solid) override { C_.setBrush(Colour, Solid); }
  void MoveTo(int32_t X, int32_t Y) override { C_.moveTo(X, Y); }
  void LineTo(int32_t X, int32_t Y) override { C_.lineTo(X, Y); }
  void SetPixel(int32_t X, int32_t Y, int32_t Colour) override { C_.setPixel(X, Y, Colour); }
  void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override {
    C_.rectangle(Left, Top, Right, Bottom);
  }
  void Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override {
    C_.ellipse(Left, Top, Right, Bottom);
  }
  void Arc(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t X1, int32_t Y1,
           int32_t X2, int32_t Y2) override {
    C_.arc(Left, Top, Right, Bottom, X1, Y1, X2, Y2);
  }
  // The face name is converted on every call and does not go through the text cache.
  void SetFont(const std::string& Face, int32_t CellHeight, uint8_t Style, int32_t Colour) override;
  int32_t TextWidth(const std::string& Text) override;
  int32_t ExternalLeading() override { return C_.externalLeading(); }
  void TextOut(int32_t X, int32_t Y, const std::string& Text, int32_t Escapement,
               bool Opaque) override;

 private:
  // Returns the cached string, which the next call with a different text replaces.
  const QString& Unicode(const std::string& Text);

  Canvas& C_;
  // A text is measured and then drawn: converted once for both.
  std::string LastText_;
  // Starts empty alongside an empty LastText_, so an empty text returns an empty string without a
  // conversion.
  QString LastUnicode_;
};

}  // namespace tvx::sim
