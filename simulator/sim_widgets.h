#pragma once
// The simple controls the simulator window is made of: pictures that show an image at
// their top-left corner, a clear shape with a pen (frames and the rubber band) and the
// paint box over the screen area.
#include <QColor>
#include <QImage>
#include <QLine>
#include <QWidget>

#include <functional>
#include <optional>

namespace tvx::sim {

// A picture: its image drawn at (0, 0), cut at the control's edges; the rest in its colour.
class PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent, QColor background = Qt::transparent);

  void setPicture(const QImage* image);  // not owned; null for none
  void setImage(QImage image);           // owned copy
  void clearPicture();
  const QImage& picture() const;
  void setBackground(QColor colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage* shown_ = nullptr;
  QImage own_;
  QColor background_;
};

// A shape with a clear brush: only its outline is drawn, and the mouse goes through it.
class OutlineBox : public QWidget {
  Q_OBJECT
 public:
  OutlineBox(QWidget* parent, QColor pen, int penWidth);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor pen_;
  int penWidth_;
};

// Over the screen area: takes its mouse and shows the pan line.
class MouseLayer : public QWidget {
  Q_OBJECT
 public:
  using MouseHandler = std::function<void(QMouseEvent*)>;
  explicit MouseLayer(QWidget* parent);

  void setLine(std::optional<QLine> line);
  const std::optional<QLine>& line() const { return line_; }
  MouseHandler onPress, onMove, onRelease;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<QLine> line_;
};

}  // namespace tvx::sim
