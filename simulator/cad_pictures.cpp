#include "simulator/cad_pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace tvx::sim {
namespace {

const QColor kCellBlue(0, 102, 204);

// Drawn on a 39 x 30 grid and scaled to the size asked for.
void DrawCellGlyph(QPainter& p, int cell, const QColor& ink) {
  p.setPen(QPen(ink, 2));
  p.setBrush(Qt::NoBrush);
  switch (cell) {
    case 0:  // entities: a line and a circle
      p.drawLine(6, 24, 20, 8);
      p.drawEllipse(QRectF(20, 10, 12, 12));
      break;
    case 1:  // tools: a pointer
    {
      QPainterPath arrow;
      arrow.moveTo(12, 5);
      arrow.lineTo(12, 24);
      arrow.lineTo(17, 19);
      arrow.lineTo(22, 27);
      arrow.lineTo(25, 25);
      arrow.lineTo(20, 17);
      arrow.lineTo(27, 17);
      arrow.closeSubpath();
      p.drawPath(arrow);
      break;
    }
    default:  // zoom: a magnifier
      p.drawEllipse(QRectF(10, 5, 14, 14));
      p.setPen(QPen(ink, 4));
      p.drawLine(22, 17, 29, 25);
      break;
  }
}

void DrawModeGlyph(QPainter& p, int mode, const QColor& ink) {
  p.setPen(QPen(ink, 2));
  p.setBrush(Qt::NoBrush);
  const auto magnifier = [&] {
    p.drawEllipse(QRectF(9, 5, 15, 15));
    p.setPen(QPen(ink, 4));
    p.drawLine(22, 18, 29, 26);
    p.setPen(QPen(ink, 2));
  };
  switch (mode) {
    case 1:  // zoom in
      magnifier();
      p.drawLine(12, 12, 21, 12);
      p.drawLine(16, 8, 16, 17);
      break;
    case 2:  // zoom out
      magnifier();
      p.drawLine(12, 12, 21, 12);
      break;
    case 3:  // zoom drag: up and down
      magnifier();
      p.drawLine(33, 4, 33, 26);
      p.drawLine(30, 8, 33, 4);
      p.drawLine(36, 8, 33, 4);
      p.drawLine(30, 22, 33, 26);
      p.drawLine(36, 22, 33, 26);
      break;
    case 4:  // zoom window: a dashed frame
      p.setPen(QPen(ink, 2, Qt::DashLine));
      p.drawRect(QRectF(6, 5, 27, 20));
      break;
    default:  // pan: a hand's four arrows
      p.drawLine(19, 4, 19, 26);
      p.drawLine(6, 15, 32, 15);
      for (const QLine& l : {QLine(15, 8, 19, 4), QLine(23, 8, 19, 4), QLine(15, 22, 19, 26),
                             QLine(23, 22, 19, 26), QLine(10, 11, 6, 15), QLine(10, 19, 6, 15),
                             QLine(28, 11, 32, 15), QLine(28, 19, 32, 15)})
        p.drawLine(l);
      break;
  }
}

QImage Blank(QSize size, const QColor& fill) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

void ScaleToGrid(QPainter& p, QSize size) {
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size.width() / 39.0, size.height() / 30.0);
}

}  // namespace

QImage CadCellImage(int k, QSize size) {
  const bool highlighted = k >= 3;
  QImage image = Blank(size, highlighted ? kCellBlue : QColor(Qt::white));
  QPainter p(&image);
  ScaleToGrid(p, size);
  DrawCellGlyph(p, k % 3, highlighted ? QColor(Qt::white) : kCellBlue);
  return image;
}

QImage ModeIcon(int k, QSize size) {
  QImage image = Blank(size, Qt::white);
  QPainter p(&image);
  ScaleToGrid(p, size);
  DrawModeGlyph(p, k, Qt::black);
  return image;
}

}  // namespace tvx::sim
