/*
 * PictureBox shows either a borrowed image or its own copy, whichever was set last, over an
 * optional background colour. OutlineBox draws only a frame and lets the mouse through. MouseLayer
 * paints an optional line and passes its mouse events to callbacks its owner sets.
 */
#include "simulator/sim_widgets.h"

#include <QMouseEvent>
#include <QPainter>

namespace tvx::sim {

PictureBox::PictureBox(QWidget* parent, QColor background)
    : QWidget(parent), background_(background) {}

void PictureBox::setPicture(const QImage* image) {
  // Borrowing an image drops any owned one, and setImage does the reverse, so picture() always has
  // a single source.
  shown_ = image;
  own_ = QImage();
  update();
}

void PictureBox::setImage(QImage image) {
  own_ = std::move(image);
  shown_ = nullptr;
  update();
}

void PictureBox::clearPicture() {
  setPicture(nullptr);
}

const QImage& PictureBox::picture() const {
  // With neither set, the empty owned image comes back, and paintEvent draws nothing from it.
  return shown_ ? *shown_ : own_;
}

void PictureBox::setBackground(QColor colour) {
  background_ = colour;
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The default transparent background paints nothing, so the parent's pixels show around and
  // under the image.
  if (background_.alpha() != 0)
    p.fillRect(rect(), background_);
  const QImage& image = picture();
  if (!image.isNull())
    p.drawImage(QPoint(0, 0), image, QRect(QPoint(0, 0), size()));
}

OutlineBox::OutlineBox(QWidget* parent, QColor pen, int penWidth)
    : QWidget(parent), pen_(pen), penWidth_(penWidth) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OutlineBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(pen_, penWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  // The pen lies inside the bounds, as a shape's does.
  const int inset = penWidth_ / 2;
  p.drawRect(rect().adjusted(inset, inset, -inset - (penWidth_ % 2 ? 1 : 0),
                             -inset - (penWidth_ % 2 ? 1 : 0)));
}

MouseLayer::MouseLayer(QWidget* parent) : QWidget(parent) {
  // No background is painted, so the screen picture under the layer stays visible apart from the
  // line.
  setAttribute(Qt::WA_NoSystemBackground);
}

void MouseLayer::setLine(std::optional<QLine> line) {
  line_ = line;
  update();
}

void MouseLayer::paintEvent(QPaintEvent*) {
  if (!line_)
    return;
  QPainter p(this);
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(*line_);
}

void MouseLayer::mousePressEvent(QMouseEvent* event) {
  // Each handler is optional; an unset one lets the event go unused.
  if (onPress)
    onPress(event);
}

void MouseLayer::mouseMoveEvent(QMouseEvent* event) {
  if (onMove)
    onMove(event);
}

void MouseLayer::mouseReleaseEvent(QMouseEvent* event) {
  if (onRelease)
    onRelease(event);
}

}  // namespace tvx::sim
