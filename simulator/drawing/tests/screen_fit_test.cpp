// Fitting a box into the free part of the screen, and zoom extents from what a redraw draws.
#include "simulator/drawing/screen_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "simulator/drawing/bounds_surface.h"
#include "simulator/drawing/tests/recording_surface.h"
#include "simulator/drawing/traversal.h"

namespace tvx::sim {
namespace {

using test::RecordingSurface;

DisplayWindow Device(int32_t W, int32_t H) {
  DisplayWindow G;
  G.SetDeviceWidth(W);
  G.SetDeviceHeight(H);
  G.UpdateScale();
  return G;
}

bool Inside(const PixelArea& P, const PixelArea& A) {
  return P.Left >= A.Left && P.Right <= A.Right && P.Top >= A.Top && P.Bottom <= A.Bottom;
}

struct FitCase {
  const char* Name;
  WorldBox Box;
  int32_t W, H;
  PixelArea Area;
  // Pixels the fill may fall short: far from the origin the window's 32-bit edges lie on a
  // grid of a unit or more.
  int32_t Slack = 2;
};

// Each edge of the box lands on a pixel of the area, and the box takes the area's whole width
// or height (within the two pixels that rounding and the 32-bit window may cost).
TEST(ScreenFit, EveryEdgeOnAPixelOfTheArea) {
  const FitCase Cases[] = {
      {"wide box, whole square device", {0, 0, 200, 100}, 320, 320, {0, 0, 319, 319}},
      {"tall box, tool bar over the bottom", {0, 0, 100, 400}, 320, 320, {0, 0, 319, 288}},
      {"wide box, tool bar over the bottom", {0, 0, 400, 100}, 480, 320, {0, 0, 479, 288}},
      {"negative corner", {-3088, -3064, 11211, 12535}, 325, 292, {0, 0, 324, 260}},
      {"far from the origin",
       {6.4e6, -3.9e6, 6.4e6 + 250, -3.9e6 + 180},
       320,
       480,
       {0, 0, 319, 448},
       8},
      {"very far, small", {2.5e7, 2.5e7, 2.5e7 + 40, 2.5e7 + 30}, 160, 160, {0, 0, 159, 143}, 40},
      {"tiny box", {10, 10, 10.05, 10.02}, 160, 160, {0, 0, 159, 159}},
      {"clock over the top", {0, 0, 100, 100}, 200, 200, {0, 30, 199, 199}},
      {"area beyond the device is clipped", {0, 0, 100, 50}, 200, 100, {-20, -20, 400, 400}},
  };
  for (const FitCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    DisplayWindow G = Device(C.W, C.H);
    ASSERT_TRUE(FitBoxIntoArea(G, C.Box, C.Area));
    const PixelArea Area{std::max(C.Area.Left, 0), std::max(C.Area.Top, 0),
                         std::min(C.Area.Right, C.W - 1), std::min(C.Area.Bottom, C.H - 1)};
    const PixelArea P = PixelsOfBox(G, C.Box);
    EXPECT_TRUE(Inside(P, Area)) << P.Left << "," << P.Top << " - " << P.Right << "," << P.Bottom;
    EXPECT_TRUE(P.Right - P.Left >= Area.Right - Area.Left - C.Slack ||
                P.Bottom - P.Top >= Area.Bottom - Area.Top - C.Slack)
        << P.Right - P.Left << " x " << P.Bottom - P.Top;
    // The zoom step follows the new window.
    EXPECT_FLOAT_EQ(G.ZoomStepX, static_cast<float>((G.Xmax() - G.Xmin()) * 0.1L));
  }
}

TEST(ScreenFit, LinesAndPointsAreCentred) {
  DisplayWindow G = Device(200, 100);
  ASSERT_TRUE(FitBoxIntoArea(G, {10, 5, 10, 5}, WholeDevice(G)));
  EXPECT_NEAR(G.MapX(10), 99.5, 1);
  EXPECT_NEAR(G.MapY(5), 49.5, 1);
  ASSERT_TRUE(FitBoxIntoArea(G, {0, 0, 0, 40}, WholeDevice(G)));
  const PixelArea P = PixelsOfBox(G, {0, 0, 0, 40});
  EXPECT_EQ(P.Top, 0);
  EXPECT_EQ(P.Bottom, 99);
  EXPECT_NEAR(P.Left, 99.5, 1);
}

TEST(ScreenFit, BoxesThatAreNotFiniteAreRefused) {
  DisplayWindow G = Device(200, 100);
  const float Before = G.Xmin();
  const long double Inf = std::numeric_limits<long double>::infinity();
  const long double NaN = std::numeric_limits<long double>::quiet_NaN();
  for (const WorldBox& B : {WorldBox{0, 0, Inf, 1}, WorldBox{NaN, 0, 1, 1}, WorldBox{5, 0, 1, 1}}) {
    EXPECT_FALSE(FitBoxIntoArea(G, B, WholeDevice(G)));
    EXPECT_EQ(G.Xmin(), Before);
  }
}

// What the bounds surface keeps of each kind of call.
TEST(BoundsSurface, TouchedPixels) {
  RecordingSurface Measure;
  struct Case {
    const char* Name;
    void (*Draw)(BoundsSurface&);
    PixelArea Want;
  };
  const Case Cases[] = {
      {"line",
       [](BoundsSurface& S) {
         S.MoveTo(10, 20);
         S.LineTo(30, 5);
       },
       {10, 5, 30, 20}},
      {"pixel", [](BoundsSurface& S) { S.SetPixel(7, 8, 0); }, {7, 8, 7, 8}},
      {"rectangle, right and bottom outside",
       [](BoundsSurface& S) { S.Rectangle(10, 10, 20, 30); },
       {10, 10, 19, 29}},
      {"quarter arc, upper right",
       [](BoundsSurface& S) { S.Arc(0, 0, 101, 101, 100, 50, 50, 0); },
       {50, 0, 100, 50}},
      {"three quarters from the top round to the right",
       [](BoundsSurface& S) { S.Arc(0, 0, 101, 101, 50, 0, 100, 50); },
       {0, 0, 100, 100}},
      {"text, cell 20, four characters at half a cell",
       [](BoundsSurface& S) {
         S.SetFont("txt", 20, 0, 0);
         S.TextOut(100, 50, "abcd", 0, false);
       },
       {100, 50, 139, 69}},
      {"text turned a quarter counter-clockwise",
       [](BoundsSurface& S) {
         S.SetFont("txt", 20, 0, 0);
         S.TextOut(100, 50, "abcd", 900, false);
       },
       {100, 11, 119, 50}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    BoundsSurface S(Measure, 400, 400);
    EXPECT_TRUE(S.Touched().Empty());
    C.Draw(S);
    const PixelArea T = S.Touched();
    EXPECT_EQ(T.Left, C.Want.Left);
    EXPECT_EQ(T.Top, C.Want.Top);
    EXPECT_EQ(T.Right, C.Want.Right);
    EXPECT_EQ(T.Bottom, C.Want.Bottom);
  }
}

// Zoom extents from what is drawn: a text whose cells reach far beyond its letters no longer
// widens the view; a model that draws nothing says so.
TEST(ScreenFit, DrawnExtentsLeaveOutWhatIsNotDrawn) {
  DrawingModel Model;
  Model.AddLayer("0", 7, true, true, 0);
  Model.AddLayer("off", 7, false, true, 0);
  Model.AddBlock("0");
  Model.AddLine(0, 0, 0, 0, 0, 100, 0, 0, 7, 0, 0);
  InlineFont Font;
  Font.FontName = "txt";
  // 20 characters 10 high: 200 units of cells, 100 of letters at half a cell.
  Model.AddText(std::string(20, 'x'), Font, 0, 40, 10, 0, 7, 0, 0);
  Model.ComputeExtents(true);
  ASSERT_NEAR(Model.Xmax, 200, 1);
  DisplayWindow G = Device(300, 300);
  RecordingSurface Measure;
  const PixelArea Area{0, 0, 299, 269};
  ASSERT_TRUE(FitDrawnExtents(G, Model, Measure, Area));
  const PixelArea Drawn = DrawnPixels(G, Model, Measure);
  EXPECT_TRUE(Inside(Drawn, Area))
      << Drawn.Left << "," << Drawn.Top << " - " << Drawn.Right << "," << Drawn.Bottom;
  // Cells are whole pixels: the text's width does not follow the scale exactly.
  EXPECT_GE(Drawn.Right - Drawn.Left, 299 * 95 / 100);
  EXPECT_LE(G.MapX(0), 2);
  // The cells' box would have kept a third of the screen empty.
  EXPECT_GT(G.MapX(200), 320);

  DrawingModel Hidden;
  Hidden.AddLayer("off", 7, false, true, 0);
  Hidden.AddBlock("0");
  Hidden.AddLine(0, 0, 0, 0, 0, 100, 0, 0, 7, 0, 0);
  Hidden.ComputeExtents(true);
  EXPECT_FALSE(FitDrawnExtents(G, Hidden, Measure, Area));
  DrawingModel Empty;
  Empty.AddBlock("0");
  EXPECT_FALSE(FitDrawnExtents(G, Empty, Measure, Area));
}

}  // namespace
}  // namespace tvx::sim
