#include "platform/window_shape.h"

#include "platform/tests/test_env.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace tvx {
namespace {

const auto* const kApp =
    ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment<QApplication>);

using WindowShapeTest = ::testing::Test;

// A 40 x 30 picture on a magenta ground with a 20 x 10 grey block at (5, 4) and a white
// dot at (30, 20): the ground is cut away, every other colour kept.
QImage Picture() {
  QImage img(40, 30, QImage::Format_RGB32);
  img.fill(QColor(255, 0, 255));
  QPainter p(&img);
  p.fillRect(5, 4, 20, 10, QColor(128, 128, 128));
  p.end();
  img.setPixel(30, 20, qRgb(255, 255, 255));
  return img;
}

TEST_F(WindowShapeTest, MaskKeepsEveryPixelNotOfTheTopLeftColour) {
  const QRegion r = MaskRegion(Picture());
  EXPECT_EQ(r, QRegion(5, 4, 20, 10) + QRegion(30, 20, 1, 1));
  // Any format reads the same: the colour decides, not the depth.
  EXPECT_EQ(MaskRegion(Picture().convertToFormat(QImage::Format_Indexed8)), r);

  // A bitmap of one colour, or none, keeps nothing.
  QImage plain(10, 10, QImage::Format_Mono);
  plain.fill(1);
  EXPECT_TRUE(MaskRegion(plain).isEmpty());
  EXPECT_TRUE(MaskRegion(QImage()).isEmpty());
}

TEST_F(WindowShapeTest, MaskOfAnOutlineMatchesItPixelForPixel) {
  // A filled ellipse: every pixel's membership in the region follows the picture.
  QImage img(61, 47, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  p.drawEllipse(3, 2, 55, 43);
  p.end();
  const QRegion r = MaskRegion(img);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      ASSERT_EQ(r.contains(QPoint(x, y)), img.pixel(x, y) != img.pixel(0, 0)) << x << "," << y;
}

TEST_F(WindowShapeTest, PolygonFillsByTheAlternateRule) {
  // A five-pointed star drawn in one stroke: its centre is crossed twice and stays out.
  const QPolygon star({{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}});
  const QRegion r = PolygonRegion(star);
  EXPECT_FALSE(r.contains(QPoint(50, 50)));
  EXPECT_TRUE(r.contains(QPoint(50, 10)));
  EXPECT_FALSE(r.contains(QPoint(5, 80)));
}

TEST_F(WindowShapeTest, CuttingDropsTheFrameAndUncuttingGivesItBack) {
  QWidget w;
  w.resize(40, 30);
  w.show();
  const QRegion r = MaskRegion(Picture());
  CutWindow(w, r);
  EXPECT_EQ(w.mask(), r);
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(w.isVisible());
  QApplication::processEvents();
  EXPECT_EQ(FormBorderSizes(w).side, 0);
  EXPECT_EQ(FormBorderSizes(w).caption, 0);

  UncutWindow(w);
  EXPECT_TRUE(w.mask().isEmpty());
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(w.isVisible());
}

TEST_F(WindowShapeTest, CuttingToNothingLeavesTheWholeWindow) {
  QWidget w;
  w.resize(40, 30);
  CutWindow(w, MaskRegion(Picture()));
  CutWindow(w, QRegion());
  EXPECT_TRUE(w.mask().isEmpty());
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
}

}  // namespace
}  // namespace tvx
