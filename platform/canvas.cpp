/*
 * Draws onto one QImage through a single QPainter, between begin and end. Pen and brush settings
 * are only recorded with a dirty flag and handed to the painter when a shape needs them.
 * Successive lineTo calls build a polyline that is drawn only when flushed, and every pen change,
 * other shape, text or end flushes it first, so drawing order is kept. Font faces are resolved
 * once per requested name, and fitted fonts are cached per face, style and cell height; tall cells
 * are drawn as scaled outlines.
 */
#include "platform/canvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

// Texts with a taller cell are filled from the outline of this size, scaled:
// rasterising glyphs tens of thousands of pixels high costs time and memory.
constexpr int kOutlineCell = 512;
// Used when no installed family matches the requested face, ignoring case.
constexpr const char* kFallbackFace = "DejaVu Sans";
// Upper bound on cached fitted fonts; reaching it empties the whole cache.
constexpr std::size_t kMaxFonts = 256;

// Dash patterns of the platform's one-pixel pens, in pen widths.
QVector<qreal> dashPattern(int32_t style) {
  // Styles without a pattern, Solid among them, return empty and leave the pen solid.
  switch (style) {
    case Canvas::Dash:
      return {18, 6};
    case Canvas::Dot:
      return {3, 3};
    case Canvas::DashDot:
      return {9, 6, 3, 6};
    case Canvas::DashDotDot:
      return {9, 3, 3, 3, 3, 3};
    default:
      return {};
  }
}

// Accepts corners in either order, then makes the width and height one less than the spans,
// clamped at zero: 10,10,20,15 gives QRect(10,10,9,4).
QRect boxOf(int left, int top, int right, int bottom) {
  if (left > right)
    std::swap(left, right);
  if (top > bottom)
    std::swap(top, bottom);
  return QRect(left, top, std::max(right - left - 1, 0), std::max(bottom - top - 1, 0));
}

}  // namespace

// Ending here draws any pending polyline before the painter is destroyed.
Canvas::~Canvas() {
  end();
}

// The lowest byte is red, then green, then blue; the top byte is ignored. 0x00FF8000 gives red 0,
// green 0x80, blue 0xFF.
QColor Canvas::colourOf(int32_t colour) {
  const auto c = static_cast<uint32_t>(colour);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// Ends any earlier image first, so its pending line is drawn there. Both dirty flags are set
// because a fresh painter starts with its default pen and brush.
void Canvas::begin(QImage& image) {
  end();
  image_ = &image;
  painter_.begin(&image);
  painter_.setRenderHint(QPainter::Antialiasing, false);
  penDirty_ = true;
  brushDirty_ = true;
}

void Canvas::end() {
  if (!painter_.isActive())
    return;
  flushLine();
  painter_.end();
  image_ = nullptr;
}

// Flushing first keeps a pending line from being drawn over the fill.
void Canvas::clear(int32_t colour) {
  flushLine();
  painter_.fillRect(QRect(0, 0, width(), height()), colourOf(colour));
}

// An unchanged colour returns without flushing, so the polyline in progress continues; otherwise
// earlier segments are drawn with the old pen.
void Canvas::setPenColour(int32_t colour) {
  const QColor c = colourOf(colour);
  if (c == penColour_)
    return;
  flushLine();
  penColour_ = c;
  penDirty_ = true;
}

void Canvas::setPenStyle(int32_t style) {
  if (style < Solid || style > DashDotDot)
    style = Solid;
  if (style == penStyle_)
    return;
  flushLine();
  penStyle_ = style;
  penDirty_ = true;
}

// Widths of 0 and 1 both become 0, Qt's one-pixel cosmetic pen, so switching between them does not
// break a polyline.
void Canvas::setPenWidth(int32_t width) {
  width = std::clamp(width, 0, 255);
  if (width <= 1)
    width = 0;
  if (width == penWidth_)
    return;
  flushLine();
  penWidth_ = width;
  penDirty_ = true;
}

void Canvas::setBrush(int32_t colour, bool solid) {
  const QColor c = colourOf(colour);
  if (c == brushColour_ && solid == brushSolid_)
    return;
  brushColour_ = c;
  brushSolid_ = solid;
  brushDirty_ = true;
}

void Canvas::applyPen() {
  if (!penDirty_)
    return;
  QPen pen(penColour_, penWidth_);
  const QVector<qreal> dashes = dashPattern(penStyle_);
  if (!dashes.isEmpty())
    pen.setDashPattern(dashes);
  painter_.setPen(pen);
  penDirty_ = false;
}

void Canvas::applyBrush() {
  if (!brushDirty_)
    return;
  painter_.setBrush(brushSolid_ ? QBrush(brushColour_) : QBrush(Qt::NoBrush));
  brushDirty_ = false;
}

// Fewer than two points, or no active painter, means the collected points are dropped without
// drawing.
void Canvas::flushLine() {
  if (line_.size() >= 2 && painter_.isActive()) {
    applyPen();
    // A line that starts and ends on one pixel is that pixel.
    if (line_.size() == 2 && line_[0] == line_[1])
      painter_.drawPoint(line_[0]);
    else
      painter_.drawPolyline(line_.constData(), static_cast<int>(line_.size()));
  }
  line_.clear();
}

// Moving to the point a pending line ends at keeps the polyline going; any other point starts a
// new one.
void Canvas::moveTo(int x, int y) {
  const QPoint p(x, y);
  if (!line_.isEmpty() && p == current_)
    return;  // the next line continues the current polyline
  flushLine();
  current_ = p;
}

// The first segment seeds the polyline with the point moved to.
void Canvas::lineTo(int x, int y) {
  if (line_.isEmpty())
    line_.append(current_);
  current_ = QPoint(x, y);
  line_.append(current_);
}

void Canvas::setPixel(int x, int y, int32_t colour) {
  flushLine();
  if (image_ && x >= 0 && y >= 0 && x < width() && y < height())
    painter_.fillRect(QRect(x, y, 1, 1), colourOf(colour));
}

void Canvas::rectangle(int left, int top, int right, int bottom) {
  flushLine();
  applyPen();
  applyBrush();
  const QRect box = boxOf(left, top, right, bottom);
  // A box one pixel wide or high is its outline's line, so it never vanishes.
  if (box.width() == 0 || box.height() == 0)
    painter_.drawLine(box.topLeft(), QPoint(box.left() + box.width(), box.top() + box.height()));
  else
    painter_.drawRect(box);
}

void Canvas::ellipse(int left, int top, int right, int bottom) {
  flushLine();
  applyPen();
  applyBrush();
  painter_.drawEllipse(boxOf(left, top, right, bottom));
}

// Angles come from the centre to the two points. The span runs counter-clockwise from first to
// second in (0, 360]: points at 90 and 0 degrees give fmod(-90) = -90, hence 270. Equal points
// give a full ellipse. The painter takes sixteenths of a degree.
void Canvas::arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  flushLine();
  applyPen();
  const double cx = (static_cast<double>(left) + right) / 2;
  const double cy = (static_cast<double>(top) + bottom) / 2;
  // Screen angles counter-clockwise from three o'clock, as the painter takes them.
  const double a1 = std::atan2(cy - y1, x1 - cx) * 180 / M_PI;
  const double a2 = std::atan2(cy - y2, x2 - cx) * 180 / M_PI;
  double span = std::fmod(a2 - a1, 360.0);
  if (span <= 0)
    span += 360;
  painter_.drawArc(boxOf(left, top, right, bottom), static_cast<int>(std::lround(a1 * 16)),
                   static_cast<int>(std::lround(span * 16)));
}

// The result, fallback included, is cached under the requested name; among several
// case-insensitive matches the last listed wins.
QString Canvas::resolvedFace(const QString& face) {
  const auto known = faces_.find(face);
  if (known != faces_.end())
    return known->second;
  QString family = QString::fromLatin1(kFallbackFace);
  for (const QString& f : QFontDatabase::families())
    if (f.compare(face, Qt::CaseInsensitive) == 0)
      family = f;
  faces_[face] = family;
  return family;
}

void Canvas::setFont(const QString& face, int cellHeight, uint8_t style, int32_t colour) {
  face_ = resolvedFace(face);
  cellHeight_ = std::max(cellHeight, 1);
  fontStyle_ = style & 15;
  fontColour_ = colourOf(colour);
}

// Above kOutlineCell the font is fitted to 512 pixels and scaled: a 2048 cell gives scale 4.
const Canvas::FontEntry& Canvas::font() {
  const auto key = std::make_tuple(face_, fontStyle_, cellHeight_);
  const auto found = fonts_.find(key);
  if (found != fonts_.end())
    return found->second;
  // Zooming through many sizes would keep every one of them.
  if (fonts_.size() >= kMaxFonts)
    fonts_.clear();
  const int cell = std::min(cellHeight_, kOutlineCell);
  QFont f(face_);
  f.setBold(fontStyle_ & Bold);
  f.setItalic(fontStyle_ & Italic);
  f.setUnderline(fontStyle_ & Underline);
  f.setStrikeOut(fontStyle_ & StrikeOut);
  f.setStyleStrategy(QFont::PreferAntialias);
  // The largest pixel size whose ascent + descent does not exceed the cell.
  const auto cellOf = [&](int px) {
    f.setPixelSize(px);
    const QFontMetrics m(f);
    return m.ascent() + m.descent();
  };
  // Starts near cell/1.2 (24 gives 20), steps down until it fits, then up while the next size
  // still fits.
  int px = std::max(1, static_cast<int>(std::lround(cell / 1.2)));
  while (px > 1 && cellOf(px) > cell)
    --px;
  while (cellOf(px + 1) <= cell)
    ++px;
  f.setPixelSize(px);
  const QFontMetrics m(f);
  FontEntry entry;
  entry.font = f;
  entry.ascent = m.ascent();
  entry.leading = std::max(m.leading(), 0);
  entry.scale = static_cast<double>(cellHeight_) / cell;
  return fonts_.emplace(key, entry).first->second;
}

// Measured at the fitted size, then scaled and capped so the int conversion cannot overflow.
int Canvas::textWidth(const QString& text) {
  const FontEntry& e = font();
  const double w = QFontMetrics(e.font).horizontalAdvance(text) * e.scale;
  return static_cast<int>(std::min(w, 2e9));
}

int Canvas::externalLeading() {
  const FontEntry& e = font();
  return static_cast<int>(std::min(e.leading * e.scale, 2e9));
}

// x and y are the cell's top-left corner; escapement is in tenths of a degree, negated because
// screen y grows downward. The opaque box is sized in unscaled font units and filled with the
// brush colour.
void Canvas::textOut(int x, int y, const QString& text, int escapement, bool opaque) {
  flushLine();
  const FontEntry& e = font();
  painter_.translate(x, y);
  if (escapement != 0)
    painter_.rotate(-escapement / 10.0);
  if (e.scale != 1)
    painter_.scale(e.scale, e.scale);
  if (opaque) {
    const QFontMetrics m(e.font);
    painter_.fillRect(QRect(0, 0, m.horizontalAdvance(text), m.ascent() + m.descent()),
                      brushColour_);
  }
  if (e.scale == 1) {
    painter_.setFont(e.font);
    painter_.setPen(fontColour_);
    painter_.drawText(QPoint(0, e.ascent), text);
    // Drawing text replaced the painter's pen, so the line pen is rebuilt before its next use.
    penDirty_ = true;
  } else {
    QPainterPath path;
    path.addText(QPointF(0, e.ascent), e.font, text);
    painter_.fillPath(path, fontColour_);
  }
  // Drops the translation, rotation and scale so later shapes are placed in image pixels.
  painter_.resetTransform();
}

}  // namespace tvx
