// The drawers on a small image through the platform canvas, checked by pixels.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "platform/canvas.h"
#include "platform/tests/test_env.h"
#include "simulator/canvas_surface.h"
#include "simulator/drawing/display_window.h"
#include "simulator/drawing/drawers.h"

namespace tvx::sim {
namespace {

constexpr int32_t kWhite = 0xFFFFFF;
const QColor kBlack(0, 0, 0);

class DrawerPixels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication<QGuiApplication>(); }

  QImage Image{200, 200, QImage::Format_RGB32};
  Canvas C;
  CanvasSurface S{C};
  DisplayWindow G;
  InsertTransform Model;

  void SetUp() override {
    C.begin(Image);
    C.clear(0);
    G.SetWindow(0, 0, 200, 200);  // one pixel per unit, y up from the bottom
    G.Canvas = &S;
  }
  const QImage& Done() {
    C.end();
    return Image;
  }
  // Pixels that are not black within the box (inclusive).
  int Lit(int X0, int Y0, int X1, int Y1) {
    Done();
    int N = 0;
    for (int Y = std::max(Y0, 0); Y <= std::min(Y1, 199); ++Y)
      for (int X = std::max(X0, 0); X <= std::min(X1, 199); ++X)
        N += Image.pixelColor(X, Y) != kBlack;
    return N;
  }
  int LitIn(int X0, int Y0, int X1, int Y1, QColor Colour) {
    Done();
    int N = 0;
    for (int Y = std::max(Y0, 0); Y <= std::min(Y1, 199); ++Y)
      for (int X = std::max(X0, 0); X <= std::min(X1, 199); ++X)
        N += Image.pixelColor(X, Y) == Colour;
    return N;
  }
  bool LitNear(int X, int Y) { return Lit(X - 2, Y - 2, X + 2, Y + 2) > 0; }
};

TEST_F(DrawerPixels, ShortArcWithEndsOnOnePixelIsADot) {
  S.SetPenColour(kWhite);
  DrawArcAtCentre(G, 100, 100, 60, 0.0f, 0.005f);
  EXPECT_LE(Lit(0, 0, 199, 199), 2);
  EXPECT_TRUE(LitNear(160, 100));
}

TEST_F(DrawerPixels, NearlyFullArcIsDrawn) {
  S.SetPenColour(kWhite);
  const float Gap = static_cast<float>(0.5 * kPi / 180);
  DrawArcAtCentre(G, 100, 100, 60, Gap, 0.0f);  // 359.5 degrees
  for (const auto& [X, Y] : {std::pair{40, 100}, {100, 40}, {100, 160}, {160, 100}})
    EXPECT_TRUE(LitNear(X, Y)) << X << "," << Y;
}

TEST_F(DrawerPixels, NearlyEqualEllipseEndsDrawTheWholeEllipse) {
  EllipseEntity E;
  E.X = 100;
  E.Y = 100;
  E.MajorRadius = 80;
  E.MinorRadius = 40;
  E.StartAngle = 1.0L;
  E.EndAngle = 1.005L;
  DrawEllipse(G, Model, E, kWhite, 0);
  for (const auto& [X, Y] : {std::pair{20, 100}, {180, 100}, {100, 60}, {100, 140}})
    EXPECT_TRUE(LitNear(X, Y)) << X << "," << Y;
}

TEST_F(DrawerPixels, TextOfNoPixelsIsDrawnAsBoxes) {
  InlineFont Font;
  Font.FontName = "txt";
  S.SetBrush(0, false);
  DrawText(G, Model, 50, 100, 0.2L, 0, "abc", Font, kWhite);
  EXPECT_GT(Lit(48, 96, 56, 104), 0);
  EXPECT_EQ(Lit(0, 0, 40, 199) + Lit(60, 0, 199, 199), 0);
}

TEST_F(DrawerPixels, ClosedPolylineOfThreeVertices) {
  const std::vector<PolylineVertex> V = {{20, 20, 0}, {180, 20, 0}, {100, 180, 0}};
  DrawPolyline(G, Model, V, true, kWhite, 0);
  EXPECT_TRUE(LitNear(100, 180));  // first side, y = 20 in the world
  EXPECT_TRUE(LitNear(140, 100));  // second
  EXPECT_TRUE(LitNear(60, 100));   // closing side back to the first vertex
  EXPECT_EQ(Lit(95, 95, 105, 105), 0);
}

TEST_F(DrawerPixels, MultilineOffsetIsBlueAlsoOnStraightRuns) {
  const QColor Blue(0, 0, 255);
  const std::vector<MultilinePoint> V = {
      {20, 100, 0}, {60, 100, 0}, {100, 100, 0}, {60, 100, 0}, {60, 140, 0}};
  DrawMultiline(G, Model, V, 10, false, kWhite, 0);
  Done();
  // To the right of the eastward run is 10 pixels lower on the screen.
  EXPECT_EQ(Image.pixelColor(40, 110), Blue);
  EXPECT_EQ(Image.pixelColor(80, 110), Blue);
  EXPECT_EQ(Image.pixelColor(40, 100), QColor(255, 255, 255));
  // No spike: every blue pixel stays within the offset of the figure.
  EXPECT_EQ(LitIn(0, 0, 199, 45, Blue) + LitIn(0, 121, 199, 199, Blue) + LitIn(0, 0, 5, 199, Blue) +
                LitIn(115, 0, 199, 199, Blue),
            0);
}

TEST_F(DrawerPixels, MultilineWithNoOffsetDrawsBlueOnTop) {
  const std::vector<MultilinePoint> V = {{20, 100, 0}, {180, 100, 0}, {180, 20, 0}};
  DrawMultiline(G, Model, V, 0, true, kWhite, 0);
  Done();
  EXPECT_EQ(Image.pixelColor(100, 100), QColor(0, 0, 255));
}

TEST_F(DrawerPixels, DimensionTextOnAnOpaqueBox) {
  DimensionEntity D;
  D.P0 = {20, 50, 0};
  D.P1 = {20, 30, 0};
  D.P2 = {180, 30, 0};
  D.P3 = {180, 50, 0};
  D.TextX = 100;
  D.TextY = 150;
  D.TextHeight = 15;
  S.SetBrush(0x808080, true);
  DrawDimension(G, Model, D, "160.0000", kWhite, kWhite, kWhite);
  const QColor Grey(0x80, 0x80, 0x80);
  // The box sits below and on both sides of the text position (100, 50).
  EXPECT_GT(LitIn(60, 50, 99, 70, Grey), 20);
  EXPECT_GT(LitIn(101, 50, 140, 70, Grey), 20);
  EXPECT_EQ(LitIn(0, 0, 199, 48, Grey), 0);
  EXPECT_TRUE(LitNear(100, 150));  // the dimension line, P0 to P3
}

// The drawers skip texts far off the screen before measuring them, on the
// grounds that no character advances four cells (a tab 128 pixels more) and
// the leading stays below three cells.
TEST_F(DrawerPixels, NoCharacterAdvancesFourCells) {
  for (const int32_t Cell : {3, 20, 600})
    for (const uint8_t Style : {uint8_t{0}, uint8_t{FontBold | FontItalic}}) {
      S.SetFont("txt", Cell, Style, kWhite);
      EXPECT_LT(S.ExternalLeading(), 3 * Cell + 128);
      for (int Byte = 9; Byte <= 255; ++Byte) {
        const std::string One(1, static_cast<char>(Byte));
        EXPECT_LT(S.TextWidth(One), 4 * Cell + 128) << Cell << " " << Byte;
      }
    }
}

}  // namespace
}  // namespace tvx::sim
