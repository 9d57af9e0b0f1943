#pragma once
// A plain window with one child per skin part, as the simulator window gives them to the
// skins, and the handheld picture behind them.
#include "simulator/skins.h"

#include <QLabel>
#include <QWidget>

#include <array>

namespace tvx::test {

class TestWindow : public QWidget, public SkinHost {
 public:
  TestWindow() {
    image_ = new QLabel(this);
    for (int i = 0; i < kSkinPartCount; ++i) {
      parts_[i] = new QLabel(this);
      parts_[i]->setGeometry(5 * i, 7 * i, 10 + i, 20 + i);  // the form's own places
    }
    resize(200, 150);
  }
  QWidget& skinWindow() override { return *this; }
  QRect partBounds(SkinPart p) const override { return parts_[static_cast<int>(p)]->geometry(); }
  void showSkin(const QImage& picture, const QImage&, const SkinLayout& layout,
                bool smallMenus) override {
    image_->setPixmap(QPixmap::fromImage(picture));
    image_->setGeometry(QRect(QPoint(0, 0), picture.size()));
    setFixedSize(picture.size());
    for (int i = 0; i < kSkinPartCount; ++i)
      parts_[i]->setGeometry(layout.rects[i]);
    part(SkinPart::CADSel)->resize(smallMenus ? QSize(19, 15) : QSize(39, 30));
    small = smallMenus;
    ++shown;
  }
  QWidget* part(SkinPart p) { return parts_[static_cast<int>(p)]; }

  bool small = false;
  int shown = 0;

 private:
  QLabel* image_;
  std::array<QLabel*, kSkinPartCount> parts_;
};

}  // namespace tvx::test
