/*
 * Draws through Canvas onto a 60×60 RGB32 image and reads the pixels back to check colour byte
 * order, pen widths and styles, polylines and single pixels, brush fills, arc direction, text
 * placement and opaque text, turned text and very large text. SetUp starts painting and clears the
 * image to black. The reading helpers end painting before they read, so after one read a test
 * either reads the image directly or calls SetUp again before it draws more.
 */
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>

#include "platform/tests/test_env.h"

namespace tvx {
namespace {

class CanvasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication<QGuiApplication>(); }

  QImage image{60, 60, QImage::Format_RGB32};
  Canvas canvas;

  void SetUp() override {
    canvas.begin(image);
    canvas.clear(0);
  }
  // Ends painting before it reads, so it works once per painting pass; any later read in the same
  // pass must use image directly.
  QColor at(int x, int y) {
    canvas.end();
    return image.pixelColor(x, y);
  }
  // True when any pixel in the 3×3 square around (x, y) is not black, which leaves a pixel of
  // slack for where a curve lands.
  bool litNear(int x, int y) {
    canvas.end();
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (image.pixel(x + dx, y + dy) != qRgb(0, 0, 0))
          return true;
    return false;
  }
  int lit() {
    canvas.end();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        n += image.pixel(x, y) != qRgb(0, 0, 0);
    return n;
  }
  // A horizontal stroke from x 2 to x 58 on row 30, 56 steps long, so styles can be compared by
  // how many pixels they light.
  void line(int32_t style, int32_t width = 0) {
    canvas.setPenStyle(style);
    canvas.setPenWidth(width);
    canvas.moveTo(2, 30);
    canvas.lineTo(58, 30);
  }
};

TEST_F(CanvasTest, ColoursKeepOnlyTheLow24Bits) {
  // Colours are 0x00BBGGRR: the high byte 0x7F is dropped and the low byte 0xFF is red, so the
  // line reads back pure red; 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
  canvas.setPenColour(0x7F0000FF);
  canvas.moveTo(0, 5);
  canvas.lineTo(20, 5);
  EXPECT_EQ(at(10, 5), QColor(255, 0, 0));
  EXPECT_EQ(Canvas::colourOf(0x00FF8040), QColor(0x40, 0x80, 0xFF));
}

TEST_F(CanvasTest, PenWidthsAndStyles) {
  canvas.setPenColour(0xFFFFFF);
  line(Canvas::Solid, 0);
  const int thin = lit();
  // 56 or 57 pixels, depending on whether the end point is drawn.
  EXPECT_GE(thin, 56);
  EXPECT_LE(thin, 58);
  for (const int32_t style : {5, 6, 200, -1}) {
    // Starts painting again on a black image, because lit() ended the previous pass.
    SetUp();
    canvas.setPenColour(0xFFFFFF);
    line(style);
    EXPECT_EQ(lit(), thin) << style;  // every unknown code draws solid
  }
  for (const int32_t style : {1, 2, 3, 4}) {
    SetUp();
    canvas.setPenColour(0xFFFFFF);
    line(style);
    const int n = lit();
    // Dashes and dots leave gaps, so they light fewer pixels than solid but more than a quarter of
    // them (thin / 4 is 14 for 56).
    EXPECT_LT(n, thin) << style;
    EXPECT_GT(n, thin / 4) << style;
  }
  SetUp();
  canvas.setPenColour(0xFFFFFF);
  line(Canvas::Solid, 3);
  EXPECT_GE(lit(), 3 * 56);
}

TEST_F(CanvasTest, ConnectedLinesAndPixels) {
  canvas.setPenColour(0x00FF00);
  canvas.moveTo(10, 10);
  canvas.lineTo(40, 10);
  canvas.moveTo(40, 10);  // continues the same polyline
  canvas.lineTo(40, 40);
  canvas.setPixel(5, 50, 0x0000FF);
  canvas.setPixel(-1, 500, 0x0000FF);  // outside: ignored
  EXPECT_EQ(at(25, 10), QColor(0, 255, 0));
  EXPECT_EQ(image.pixelColor(40, 25), QColor(0, 255, 0));
  // Read straight from image because at() has already ended painting; 0x0000FF is red in this byte
  // order.
  EXPECT_EQ(image.pixelColor(5, 50), QColor(255, 0, 0));
}

TEST_F(CanvasTest, BrushFillsShapes) {
  canvas.setPenColour(0xFFFFFF);
  canvas.setBrush(0x0000FF, false);
  canvas.ellipse(5, 5, 55, 55);
  // With false the brush fills nothing, so the centre stays black.
  EXPECT_EQ(at(30, 30), QColor(0, 0, 0));
  SetUp();
  canvas.setPenColour(0xFFFFFF);
  canvas.setBrush(0x0000FF, true);
  canvas.rectangle(5, 5, 55, 55);
  EXPECT_EQ(at(30, 30), QColor(255, 0, 0));
  // The outline at x 5 keeps the white pen while the inside takes the red brush.
  EXPECT_EQ(image.pixelColor(5, 30), QColor(255, 255, 255));
}

TEST_F(CanvasTest, ArcsRunCounterClockwise) {
  canvas.setPenColour(0xFFFFFF);
  // From three o'clock to twelve: the upper right quarter only.
  canvas.arc(10, 10, 51, 51, 55, 30, 30, 0);
  // The box 10..51 puts the centre near (30, 30) with a radius of about 20; a point 14 pixels from
  // the centre on each axis is about 19.8 away, so it lies on the circle, one point in each
  // quarter.
  EXPECT_TRUE(litNear(30 + 14, 30 - 14));
  EXPECT_FALSE(litNear(30 - 14, 30 + 14));
  EXPECT_FALSE(litNear(30 - 14, 30 - 14));
  // One ray twice: the whole circle.
  SetUp();
  canvas.setPenColour(0xFFFFFF);
  canvas.arc(10, 10, 51, 51, 55, 30, 55, 30);
  EXPECT_TRUE(litNear(30 - 14, 30 + 14));
  EXPECT_TRUE(litNear(30 - 14, 30 - 14));
}

TEST_F(CanvasTest, TextSitsBelowItsTopLeftCorner) {
  canvas.setFont(QStringLiteral("txt"), 20, 0, 0xFFFFFF);
  EXPECT_GT(canvas.textWidth(QStringLiteral("HH")), 10);
  EXPECT_GE(canvas.externalLeading(), 0);
  canvas.textOut(5, 10, QStringLiteral("HH"), 0, false);
  canvas.end();
  int top = 60, bottom = -1;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x)
      if (image.pixel(x, y) != qRgb(0, 0, 0)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  // The y of textOut is the top of the text box, so no ink appears above row 10, and a 20-pixel
  // font ends by row 30.
  EXPECT_GE(top, 10);
  EXPECT_LE(bottom, 30);
  EXPECT_GT(bottom - top, 8);
}

TEST_F(CanvasTest, OpaqueTextFillsItsBox) {
  canvas.setBrush(0x0000FF, true);
  canvas.setFont(QStringLiteral("txt"), 20, 0, 0xFFFFFF);
  canvas.textOut(5, 10, QStringLiteral("."), 0, true);
  // (6, 11) is just inside the top left of the box, where a full stop leaves no ink, so red there
  // comes from the opaque background.
  EXPECT_EQ(at(6, 11), QColor(255, 0, 0));
}

TEST_F(CanvasTest, EscapementTurnsTheTextUp) {
  canvas.setFont(QStringLiteral("txt"), 16, 0, 0xFFFFFF);
  // Escapement 900 makes the run of letters go upward from the start point (10, 55).
  canvas.textOut(10, 55, QStringLiteral("HHHH"), 900, false);
  canvas.end();
  int top = 60;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x)
      if (image.pixel(x, y) != qRgb(0, 0, 0))
        top = std::min(top, y);
  EXPECT_LT(top, 35);  // four letters running upwards from y = 55
}

TEST_F(CanvasTest, HugeTextIsFilledFromItsOutline) {
  canvas.setFont(QStringLiteral("txt"), 200000, 0, 0xFFFFFF);
  EXPECT_GT(canvas.textWidth(QString(QChar(0x2588))), 50000);
  // A full block far larger than the image covers all of it.
  canvas.textOut(-1000, -1000, QString(QChar(0x2588)), 0, false);
  // All 3600 pixels are expected lit, which shows the glyph is painted as a filled shape at this
  // size.
  EXPECT_EQ(lit(), 60 * 60);
}

}  // namespace
}  // namespace tvx
