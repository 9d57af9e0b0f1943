/*
 * Draws every picture at run time with QPainter on transparent square pixmaps. DrawHandheld and
 * DrawMonitor size every shape as a fraction of the rectangle they are given, so the same drawing
 * fills a whole pixmap or one corner of a tool button. Lettered draws a page with a coloured band
 * of letters. The public functions start from a Blank pixmap with antialiasing on and call these
 * helpers, and ToolButtonPicture combines them on a 30-pixel square.
 */
#include "ui/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace tvx {

namespace {

// The transparent fill lets whatever lies behind show through the corners each picture leaves
// unpainted.
QPixmap Blank(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  return pm;
}

// For a 32-pixel square, the body starts at x 7.04 and is 17.92 wide and 28.8 high; the screen's
// diagonal stroke is inset 2 pixels at each end whatever the size.
void DrawHandheld(QPainter& p, const QRectF& r) {
  const QRectF body(r.left() + r.width() * 0.22, r.top() + r.height() * 0.05, r.width() * 0.56,
                    r.height() * 0.9);
  p.setPen(QPen(QColor(40, 40, 40), r.width() / 24.0));
  p.setBrush(QColor(90, 100, 120));
  p.drawRoundedRect(body, r.width() * 0.08, r.width() * 0.08);
  const QRectF screen(body.left() + body.width() * 0.12, body.top() + body.height() * 0.1,
                      body.width() * 0.76, body.height() * 0.55);
  p.setBrush(QColor(170, 210, 160));
  p.drawRect(screen);
  p.setPen(QPen(QColor(30, 60, 30), r.width() / 32.0));
  p.drawLine(QPointF(screen.left() + 2, screen.bottom() - 2),
             QPointF(screen.right() - 2, screen.top() + 2));
}

// The frame takes the upper 58% of r, and its screen is inset by 6% of r's width on every side.
// The neck hangs from the frame's bottom, and the foot sits at 82% of r's height.
void DrawMonitor(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(40, 40, 40), r.width() / 24.0));
  p.setBrush(QColor(70, 70, 80));
  const QRectF frame(r.left() + r.width() * 0.08, r.top() + r.height() * 0.12, r.width() * 0.84,
                     r.height() * 0.58);
  p.drawRoundedRect(frame, 2, 2);
  p.setBrush(QColor(120, 170, 230));
  p.drawRect(
      frame.adjusted(r.width() * 0.06, r.width() * 0.06, -r.width() * 0.06, -r.width() * 0.06));
  p.setBrush(QColor(70, 70, 80));
  p.drawRect(QRectF(r.center().x() - r.width() * 0.06, frame.bottom(), r.width() * 0.12,
                    r.height() * 0.12));
  p.drawRect(QRectF(r.left() + r.width() * 0.28, r.top() + r.height() * 0.82, r.width() * 0.44,
                    r.height() * 0.07));
}

// The letters' pixel size is size*3/8-1 but never below 5: 16 gives 5, 26 gives 8 and 32 gives 11.
// They are centred in white on the band, which runs from 45% to 85% of the height.
QPixmap Lettered(int size, const QString& letters, const QColor& colour) {
  QPixmap pm = Blank(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour.darker(150), 1));
  p.setBrush(Qt::white);
  const QRectF page(size * 0.12, 0.5, size * 0.76, size - 1.0);
  p.drawRect(page);
  p.fillRect(QRectF(page.left(), size * 0.45, page.width() + 1, size * 0.4), colour);
  QFont f = p.font();
  f.setPixelSize(std::max(5, size * 3 / 8 - 1));
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, size * 0.45, size, size * 0.4), Qt::AlignCenter, letters);
  return pm;
}

}  // namespace

QPixmap ProductPicture(int size) {
  QPixmap pm = Blank(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  DrawHandheld(p, QRectF(0, 0, size, size));
  return pm;
}

QPixmap HandheldPicture(int size) {
  return ProductPicture(size);
}

QPixmap DesktopPicture(int size) {
  QPixmap pm = Blank(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  DrawMonitor(p, QRectF(0, 0, size, size));
  return pm;
}

// Kinds 0 to 2 get a lettered icon at 16 and 32 pixels, and QIcon picks the nearer size. Any other
// kind gets a blank 16-pixel icon.
QIcon KindPicture(int kind) {
  static const char* const letters[] = {"DWG", "DXF", "DWT"};
  static const QColor colours[] = {QColor(200, 60, 40), QColor(40, 110, 190), QColor(120, 80, 160)};
  if (kind < 0 || kind > 2)
    return QIcon(Blank(16));
  QIcon icon;
  for (int size : {16, 32})
    icon.addPixmap(Lettered(size, QString::fromLatin1(letters[kind]), colours[kind]));
  return icon;
}

// Insert and Remove place a 26-pixel lettered page 2 pixels down, then stroke a green plus or a
// red cross over its lower right.
QIcon ToolButtonPicture(ToolPicture which) {
  constexpr int size = 30;
  QPixmap pm = Blank(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(0, 0, size, size);
  switch (which) {
    case ToolPicture::Insert: {
      p.drawPixmap(0, 2, Lettered(26, QStringLiteral("DXF"), QColor(40, 110, 190)));
      p.setPen(QPen(QColor(20, 140, 40), 4));
      p.drawLine(QPointF(22, 14), QPointF(22, 28));
      p.drawLine(QPointF(15, 21), QPointF(29, 21));
      break;
    }
    case ToolPicture::Remove: {
      p.drawPixmap(0, 2, Lettered(26, QStringLiteral("PDB"), QColor(110, 110, 110)));
      p.setPen(QPen(QColor(200, 30, 30), 4));
      p.drawLine(QPointF(16, 15), QPointF(28, 27));
      p.drawLine(QPointF(28, 15), QPointF(16, 27));
      break;
    }
    // The handheld is squeezed into the left 16 by 30 pixels and the monitor into a 16-pixel
    // square on the right. An arrow along the top points right, with its head at (22,4).
    case ToolPicture::Transport: {
      DrawHandheld(p, QRectF(0, 0, 16, 30));
      DrawMonitor(p, QRectF(14, 8, 16, 16));
      p.setPen(QPen(QColor(20, 140, 40), 2.5));
      p.drawLine(QPointF(9, 4), QPointF(22, 4));
      p.drawLine(QPointF(18, 1), QPointF(22, 4));
      p.drawLine(QPointF(18, 7), QPointF(22, 4));
      break;
    }
    case ToolPicture::Simulator:
      DrawHandheld(p, r);
      break;
    case ToolPicture::Tutorial: {
      p.setPen(QPen(QColor(30, 60, 140), 1.5));
      p.setBrush(QColor(230, 236, 250));
      p.drawEllipse(r.adjusted(2, 2, -2, -2));
      QFont f = p.font();
      f.setPixelSize(20);
      f.setBold(true);
      p.setFont(f);
      p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
  }
  p.end();
  return QIcon(pm);
}

}  // namespace tvx
