#pragma once
// A GDI-like canvas in place of the Windows device context: pen, brush, lines, pixels,
// ellipses, arcs and text with escapement, drawn by one QPainter kept open on a QImage
// from begin() to end(). Colours are r + 256 g + 65536 b; only the low 24 bits count.
// Consecutive line-to calls are drawn as one polyline, and the pen reaches the painter
// only when something is drawn with it, so a redraw of many small entities stays cheap.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <QVector>

#include <cstdint>
#include <map>
#include <tuple>

namespace tvx {

class Canvas {
 public:
  // Line-type codes; every other code draws solid.
  enum PenStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4 };
  // Font style bits.
  enum FontStyle { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

  Canvas() = default;
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Opens the painter on image (ending any earlier one); the image must outlive end().
  void begin(QImage& image);
  void end();
  bool isActive() const { return painter_.isActive(); }
  int width() const { return image_ ? image_->width() : 0; }
  int height() const { return image_ ? image_->height() : 0; }

  static QColor colourOf(int32_t colour);

  // Fills the whole image with one colour.
  void clear(int32_t colour);

  void setPenColour(int32_t colour);
  void setPenStyle(int32_t style);
  // 0 and 1 are one pixel; wider pens are capped at 255 pixels.
  void setPenWidth(int32_t width);
  void setBrush(int32_t colour, bool solid);

  void moveTo(int x, int y);
  void lineTo(int x, int y);
  void setPixel(int x, int y, int32_t colour);
  // Boxes exclude their right and bottom edges, as the platform's did.
  void rectangle(int left, int top, int right, int bottom);
  void ellipse(int left, int top, int right, int bottom);
  // Counter-clockwise on the screen from the ray through (x1, y1) to the ray through
  // (x2, y2); the same ray twice draws the whole ellipse.
  void arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);

  // Face names the system lacks fall back to the installed sans font. The cell height
  // (ascent + descent) is in pixels; fonts are kept per face, style and cell height.
  void setFont(const QString& face, int cellHeight, uint8_t style, int32_t colour);
  int textWidth(const QString& text);
  int externalLeading();
  // Top-left corner at (x, y), turned counter-clockwise by the escapement (tenths of a
  // degree). Opaque fills the text box with the brush colour first. Very large texts
  // are filled from their outlines, which the painter clips to the image.
  void textOut(int x, int y, const QString& text, int escapement, bool opaque);

 private:
  struct FontEntry {
    QFont font;
    int ascent = 0;
    int leading = 0;
    double scale = 1;  // cell height over the drawn font's, for outline texts
  };

  void flushLine();
  void applyPen();
  void applyBrush();
  const FontEntry& font();
  QString resolvedFace(const QString& face);

  QPainter painter_;
  QImage* image_ = nullptr;

  QColor penColour_{Qt::black};
  int32_t penStyle_ = Solid;
  int32_t penWidth_ = 0;
  bool penDirty_ = true;
  QColor brushColour_{Qt::white};
  bool brushSolid_ = true;
  bool brushDirty_ = true;

  QPoint current_;
  QVector<QPoint> line_;

  QString face_;
  int cellHeight_ = 1;
  uint8_t fontStyle_ = 0;
  QColor fontColour_{Qt::black};
  std::map<std::tuple<QString, uint8_t, int>, FontEntry> fonts_;
  std::map<QString, QString> faces_;
};

}  // namespace tvx
