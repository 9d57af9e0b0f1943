#include "simulator/sim_widgets.h"

#include <QMouseEvent>
#include <QPainter>

namespace tvx::sim {

TPicture::TPicture(QWidget* parent, QColor background) : QWidget(parent), background_(background) {}

void TPicture::SetPicture(const QImage* image) {
  shown_ = image;
  own_ = QImage();
  update();
}

void TPicture::SetImage(QImage image) {
  own_ = std::move(image);
  shown_ = nullptr;
  update();
}

void TPicture::ClearPicture() {
  SetPicture(nullptr);
}

const QImage& TPicture::Picture() const {
  return shown_ ? *shown_ : own_;
}

void TPicture::SetBackground(QColor colour) {
  background_ = colour;
  update();
}

void TPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (background_.alpha() != 0)
    p.fillRect(rect(), background_);
  const QImage& image = Picture();
  if (!image.isNull())
    p.drawImage(QPoint(0, 0), image, QRect(QPoint(0, 0), size()));
}

TShape::TShape(QWidget* parent, QColor pen, int penWidth)
    : QWidget(parent), pen_(pen), penWidth_(penWidth) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(pen_, penWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  // The pen lies inside the bounds, as a shape's does.
  const int inset = penWidth_ / 2;
  p.drawRect(rect().adjusted(inset, inset, -inset - (penWidth_ % 2 ? 1 : 0),
                             -inset - (penWidth_ % 2 ? 1 : 0)));
}

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
}

void TPaintBox::SetLine(std::optional<QLine> line) {
  line_ = line;
  update();
}

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!line_)
    return;
  QPainter p(this);
  p.setPen(QPen(Qt::white, 1));
  p.drawLine(*line_);
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
  if (OnDown)
    OnDown(event);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
  if (OnMove)
    OnMove(event);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
  if (OnUp)
    OnUp(event);
}

}  // namespace tvx::sim
