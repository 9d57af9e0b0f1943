/*
 * Tests DisplayWindow's mapping between world coordinates and device pixels, and its window
 * changes. The default window, 10..100 by 20..100 on a 200-pixel device, is the reference that
 * every refused or ignored change must leave intact. Cases cover half-to-even rounding, and the
 * refusal of windows that are too narrow or non-finite. They also cover fitting a box to square,
 * wide and tall devices, zoom steps, drag zoom, panning, a device size below one pixel, and
 * saturation of far coordinates to the int32 limits.
 */
#include "simulator/drawing/display_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tvx::sim {
namespace {

// World-coordinate corners of a window, compared field by field with the window's accessors.
struct WindowCase {
  float Xmin, Ymin, Xmax, Ymax;
};

// EXPECT_FLOAT_EQ allows a few units in the last place, so computed corners such as 310/3 still
// compare equal.
void ExpectWindow(const DisplayWindow& G, WindowCase W) {
  EXPECT_FLOAT_EQ(G.Xmin(), W.Xmin);
  EXPECT_FLOAT_EQ(G.Ymin(), W.Ymin);
  EXPECT_FLOAT_EQ(G.Xmax(), W.Xmax);
  EXPECT_FLOAT_EQ(G.Ymax(), W.Ymax);
}

// Sets both device sizes before UpdateScale so the scale comes from the new pixel counts. No
// window setter is called here.
DisplayWindow Device(int32_t W, int32_t H) {
  DisplayWindow G;
  G.SetDeviceWidth(W);
  G.SetDeviceHeight(H);
  G.UpdateScale();
  return G;
}

// The default window spans 90 world units across 200 pixels, a scale of 200/90, so world x 100
// lands on pixel 200. Y is flipped: world 20 is the bottom pixel 200, and 65, the middle, is pixel
// 100. The zoom steps are a tenth of the 90 by 80 window.
TEST(DisplayWindow, CreateMapsTheDefaultWindow) {
  const DisplayWindow G;
  EXPECT_EQ(G.WorldToScreenX(10), 0);
  EXPECT_EQ(G.WorldToScreenX(100), 200);
  EXPECT_EQ(G.WorldToScreenY(20), 200);
  EXPECT_EQ(G.WorldToScreenY(65), 100);
  EXPECT_FLOAT_EQ(G.ScaleX(), 200.0f / 90.0f);
  EXPECT_FLOAT_EQ(G.ZoomStepX, 9);
  EXPECT_FLOAT_EQ(G.ZoomStepY, 8);
  EXPECT_EQ(G.Mode, ModeNone);
}

TEST(DisplayWindow, MappingRoundsHalvesToEven) {
  DisplayWindow G;
  // Window 0..200 on 200 pixels gives scale 1, so rounding shows directly: 2.5 goes to 2, 3.5 to
  // 4, and -2.5 to -2. Y is rounded from 200 minus the value, so 197.5 goes to 198.
  ASSERT_EQ(G.SetWindow(0, 0, 200, 200), WindowSet);  // scale 1
  const struct {
    float World;
    int32_t X, Y;
  } Cases[] = {{2.5f, 2, 198}, {3.5f, 4, 196}, {-2.5f, -2, 202}, {0.49f, 0, 200}};
  for (const auto& C : Cases) {
    EXPECT_EQ(G.WorldToScreenX(C.World), C.X) << C.World;
    EXPECT_EQ(G.WorldToScreenY(C.World), C.Y) << C.World;
  }
  EXPECT_EQ(G.LengthToScreenX(2.5f), 2);
  EXPECT_FLOAT_EQ(G.ScreenToWorldX(50), 50);
  EXPECT_FLOAT_EQ(G.ScreenToWorldY(50), 150);
  EXPECT_FLOAT_EQ(G.PixelsToWorldY(7), 7);
}

// A width or height of 0.01 is refused while 0.02 is accepted. NaN, infinite and reversed corners
// are refused too. Each refusal must leave the default window and a finite, positive scale.
TEST(DisplayWindow, SetWindowRefusesNarrowAndNonFiniteWindows) {
  const float Nan = std::numeric_limits<float>::quiet_NaN();
  const float Inf = std::numeric_limits<float>::infinity();
  const struct {
    WindowCase W;
    int32_t Result;
  } Cases[] = {
      {{0, 0, 0.01f, 5}, WindowRefused}, {{0, 0, 5, 0.01f}, WindowRefused},
      {{0, 0, 0.02f, 5}, WindowSet},     {{Nan, 0, 5, 5}, WindowRefused},
      {{0, 0, 5, Nan}, WindowRefused},   {{0, 0, Inf, 5}, WindowRefused},
      {{-Inf, 0, 5, 5}, WindowRefused},  {{5, 0, 0, 5}, WindowRefused},
  };
  for (const auto& C : Cases) {
    DisplayWindow G;
    EXPECT_EQ(G.SetWindow(C.W.Xmin, C.W.Ymin, C.W.Xmax, C.W.Ymax), C.Result);
    if (C.Result == WindowRefused)
      ExpectWindow(G, {10, 20, 100, 100});
    else
      ExpectWindow(G, C.W);
    EXPECT_TRUE(std::isfinite(G.ScaleX()) && G.ScaleX() > 0);
  }
  DisplayWindow G;
  // SetWindowIfValid returns nothing here, so the only check is that a non-finite corner leaves
  // the window as it was.
  G.SetWindowIfValid(ModePan, 0, Nan, 0, 5);
  G.SetWindowIfValid(ModePan, 0, Inf, 0, 5);
  ExpectWindow(G, {10, 20, 100, 100});
}

// On a square 160-pixel device, a 100 by 50 box keeps its width and grows to 100 tall about its
// middle, 25, giving -12.5..87.5. The scale is then 160/100 = 1.6. On 480 by 320 the 160-wide box
// needs 160/1.5 = 106.67 of height, centred on 50.
TEST(DisplayWindow, FitExtentsOnSquareAndWideScreens) {
  const struct {
    int32_t W, H;
    WindowCase Box;
    WindowCase Expected;
  } Cases[] = {
      {160, 160, {0, 0, 100, 50}, {0, -12.5f, 100, 87.5f}},
      {160, 160, {0, 0, 50, 100}, {-25, 0, 75, 100}},
      // Wide screen: the box is centred so that its top stays in view.
      {480, 320, {0, 0, 160, 100}, {0, -10.0f / 3, 160, 310.0f / 3}},
  };
  for (const auto& C : Cases) {
    DisplayWindow G = Device(C.W, C.H);
    G.FitExtents(static_cast<uint16_t>(C.W), static_cast<uint16_t>(C.H), C.Box.Xmin, C.Box.Ymin,
                 C.Box.Xmax, C.Box.Ymax);
    ExpectWindow(G, C.Expected);
    // ScreenToWorldY(0) is the world y of the top pixel row. The small tolerance absorbs float
    // error where that row lands exactly on the box's top.
    const float Top = G.ScreenToWorldY(0);
    EXPECT_LE(G.Ymin(), C.Box.Ymin);
    EXPECT_GE(Top + 1e-4f, C.Box.Ymax) << C.W << "x" << C.H;
  }
  DisplayWindow G = Device(160, 160);
  G.FitExtents(160, 160, 0, 0, 100, 50);
  EXPECT_FLOAT_EQ(G.ScaleX(), 1.6f);
}

TEST(DisplayWindow, TallScreenShowsTheWholeBox) {
  DisplayWindow G = Device(320, 480);
  G.FitExtents(320, 480, 0, 0, 100, 160);
  // The expected window is 160 by 240, the device's 2:3 shape, with the box 0..100 by 0..160
  // inside it on every side.
  ExpectWindow(G, {-30, -40, 130, 200});
  EXPECT_LE(G.Xmin(), 0);
  EXPECT_GE(G.Xmax(), 100);
  EXPECT_LE(G.Ymin(), 0);
  EXPECT_GE(G.ScreenToWorldY(0) + 1e-4f, 160);
}

TEST(DisplayWindow, FitExtentsIgnoresAZeroDevice) {
  DisplayWindow G;
  // A zero width or height passed to FitExtents leaves the default window unchanged.
  G.FitExtents(0, 160, 0, 0, 100, 50);
  G.FitExtents(160, 0, 0, 0, 100, 50);
  ExpectWindow(G, {10, 20, 100, 100});
}

// Fits 0..100 square onto 200 pixels, then derives the zoom steps from that window: a tenth of its
// size, 10 world units.
DisplayWindow Fitted100() {
  DisplayWindow G;
  G.FitExtents(200, 200, 0, 0, 100, 100);
  G.SetZoomStep(G.Xmin(), G.Ymin(), G.Xmax(), G.Ymax());
  return G;
}

TEST(DisplayWindow, FourZoomInsThenARefusedFifthThatStillPans) {
  DisplayWindow G = Fitted100();
  ExpectWindow(G, {0, 0, 100, 100});
  EXPECT_FLOAT_EQ(G.ZoomStepX, 10);
  // Each zoom-in takes one step off every side, so the widths run 100, 80, 60, 40, 20.
  for (int I = 0; I < 4; ++I)
    G.ZoomInAt(100, 100);
  EXPECT_FLOAT_EQ(G.Xmax() - G.Xmin(), 20);
  EXPECT_FLOAT_EQ(G.Ymax() - G.Ymin(), 20);
  const float Clicked = G.ScreenToWorldX(150);
  const float ClickedY = G.ScreenToWorldY(40);
  // A fifth zoom-in would leave a width of 0, so the size stays 20. The clicked point still moves
  // to the centre pixel 100.
  G.ZoomInAt(150, 40);
  EXPECT_FLOAT_EQ(G.Xmax() - G.Xmin(), 20);
  EXPECT_NEAR(G.ScreenToWorldX(100), Clicked, 1e-4);
  EXPECT_NEAR(G.ScreenToWorldY(100), ClickedY, 1e-4);
}

TEST(DisplayWindow, ZoomInOnAWindowNarrowerThanTwoStepsOnlyPans) {
  DisplayWindow G = Fitted100();
  ASSERT_EQ(G.SetWindow(40, 40, 55, 55), WindowSet);
  // A window 15 wide is under twice the step of 10, so zooming at the centre changes nothing.
  // Zooming at pixel x 0 pans world x 40 to the centre: 40 - 7.5 = 32.5.
  G.ZoomInAt(100, 100);
  ExpectWindow(G, {40, 40, 55, 55});
  G.ZoomInAt(0, 100);
  EXPECT_FLOAT_EQ(G.Xmax() - G.Xmin(), 15);
  EXPECT_FLOAT_EQ(G.Xmin(), 32.5f);
}

TEST(DisplayWindow, ZoomOutAndDragZoom) {
  DisplayWindow G = Fitted100();
  G.ZoomOutAt(100, 100);
  ExpectWindow(G, {-10, -10, 110, 110});
  G.ZoomByDrag(5, 80, 70, 80);  // no vertical movement: nothing changes
  ExpectWindow(G, {-10, -10, 110, 110});
  // D is the 20-pixel upward drag in world units; the window shrinks by D on each side.
  const float D = 20 / G.ScaleY();
  G.ZoomByDrag(0, 80, 0, 60);  // upwards zooms in
  EXPECT_FLOAT_EQ(G.Xmin(), -10 + D);
  EXPECT_FLOAT_EQ(G.Ymax(), 110 - D);
}

TEST(DisplayWindow, PanMovesTheDrawingWithThePointer) {
  DisplayWindow G = Fitted100();
  // At scale 2, moving 20 pixels right and 40 down equals 10 and 20 world units. The window moves
  // the opposite way, so the drawing follows the pointer.
  G.PanByLine(ModePan, 10, 10, 30, 50);
  ExpectWindow(G, {-10, 20, 90, 120});
}

TEST(DisplayWindow, ADeviceBelowOnePixelKeepsTheLastSize) {
  DisplayWindow G = Device(320, 480);
  // Sizes below one pixel are ignored and 320 by 480 is kept, so later pans, fits and inverse
  // mappings stay finite.
  G.SetDeviceWidth(0);
  G.SetDeviceHeight(-3);
  G.UpdateScale();
  EXPECT_EQ(G.DeviceWidth(), 320);
  EXPECT_EQ(G.DeviceHeight(), 480);
  G.PanByLine(ModePan, 0, 0, 5, 5);
  G.FitExtents(320, 480, 0, 0, 10, 10);
  EXPECT_TRUE(std::isfinite(G.ScreenToWorldX(3)));
  EXPECT_TRUE(std::isfinite(G.ScreenToWorldY(3)));
  EXPECT_GT(G.ScaleX(), 0);
}

TEST(DisplayWindow, PixelsSaturateFarOutside) {
  DisplayWindow G;
  // Results beyond int32 clamp to its limits. Y is flipped, so a huge world y gives the minimum.
  EXPECT_EQ(G.WorldToScreenX(1e30f), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(G.WorldToScreenX(-1e30f), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(G.WorldToScreenY(1e30f), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(G.LengthToScreenX(3e9f), std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace tvx::sim
