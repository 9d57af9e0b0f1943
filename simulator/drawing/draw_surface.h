// What the drawers need of a canvas: GDI-like pen, brush, line, pixel,
// ellipse, arc and text calls in whole pixels. The simulator's screen puts
// the platform canvas behind it; tests record the calls.
#pragma once

#include <cstdint>
#include <string>

namespace tvx::sim {

// Line-type codes of the pen.
enum : int32_t {
  PenSolid = 0,
  PenDash = 1,
  PenDot = 2,
  PenDashDot = 3,
  PenDashDotDot = 4,
};

// Font style bits.
enum : uint8_t {
  FontBold = 1,
  FontItalic = 2,
  FontUnderline = 4,
  FontStrikeOut = 8,
};

class DrawSurface {
 public:
  virtual ~DrawSurface() = default;

  // Size of the drawing area in pixels; nothing outside it is drawn.
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;

  // Colours are r + 256 g + 65536 b. A pen width of 0 is one pixel.
  virtual void SetPenColour(int32_t Colour) = 0;
  virtual void SetPenStyle(int32_t Style) = 0;
  virtual void SetPenWidth(int32_t Width) = 0;
  virtual void SetBrush(int32_t Colour, bool Solid) = 0;

  virtual void MoveTo(int32_t X, int32_t Y) = 0;
  virtual void LineTo(int32_t X, int32_t Y) = 0;
  virtual void SetPixel(int32_t X, int32_t Y, int32_t Colour) = 0;
  // Outline with the pen, filled with the brush (a clear brush fills nothing).
  virtual void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) = 0;
  virtual void Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) = 0;
  // Arc of the ellipse in the box, counter-clockwise on the screen from the
  // ray through (X1, Y1) to the ray through (X2, Y2); one ray is the whole ellipse.
  virtual void Arc(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t X1, int32_t Y1,
                   int32_t X2, int32_t Y2) = 0;

  // Text: Windows-1252 bytes, the face name as the drawing gives it. The
  // cell height (ascent plus descent) is in pixels.
  virtual void SetFont(const std::string& Face, int32_t CellHeight, uint8_t Style,
                       int32_t Colour) = 0;
  virtual int32_t TextWidth(const std::string& Text) = 0;
  virtual int32_t ExternalLeading() = 0;
  // Top-left corner at (X, Y), turned counter-clockwise by the escapement
  // (tenths of a degree); an opaque background fills the text box with the
  // brush colour.
  virtual void TextOut(int32_t X, int32_t Y, const std::string& Text, int32_t Escapement,
                       bool Opaque) = 0;
};

// A pixel value as a signed 32-bit integer, saturated at the ends of the
// range (0 for not-a-number).
int32_t SaturatedPixel(long double V);

// Pixels around the drawing area that still count as inside when clipping.
inline constexpr long double kClipMargin = 2;

// True when the segment has a part within the drawing area (with the margin);
// the ends are moved onto its border in floating point.
bool ClipSegment(long double Width, long double Height, long double& X1, long double& Y1,
                 long double& X2, long double& Y2);

// Move to and line to the visible part of a segment given in unrounded
// pixels; nothing for a segment wholly outside.
void DrawClippedSegment(DrawSurface& Surface, long double X1, long double Y1, long double X2,
                        long double Y2);

}  // namespace tvx::sim
