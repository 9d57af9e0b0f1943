// The drawers on the recording canvas: what reaches the canvas for ordinary,
// degenerate and far-away geometry.
#include "simulator/drawing/drawers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "recording_surface.h"
#include "simulator/drawing/display_window.h"
#include "simulator/drawing/traversal.h"

namespace tvx::sim {
namespace {

using test::RecordedCall;
using test::RecordingSurface;

constexpr long double kNan = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();

struct Drawers : ::testing::Test {
  RecordingSurface S{200, 200};
  DisplayWindow G;
  InsertTransform Model;

  void SetUp() override {
    G.SetWindow(0, 0, 200, 200);
    G.Canvas = &S;
  }
};

TEST_F(Drawers, ModelSpaceIsNotTransformed) {
  InsertTransform T = Model;
  T.Tx = 100;
  T.Sx = 3;
  T.Rotation = 1;
  LineEntity L;
  L.X1 = 10;
  L.Y1 = 20;
  L.X2 = 30;
  L.Y2 = 40;
  DrawLine(G, T, L, 0xFF, 2, 5);
  ASSERT_EQ(S.Calls.size(), 2u);
  EXPECT_EQ(S.Calls[0].Args, (std::vector<int32_t>{10, 180}));
  EXPECT_EQ(S.Calls[1].Args, (std::vector<int32_t>{30, 160}));
  EXPECT_EQ(S.Calls[1].PenWidth, 5);
  EXPECT_EQ(S.Calls[1].PenStyle, 2);
  long double X = 7, Y = 8;
  TransformPoint(T, X, Y);
  EXPECT_EQ(X, 7);
  EXPECT_EQ(Y, 8);
}

TEST_F(Drawers, DegenerateEntitiesDrawNothing) {
  DrawPolyline(G, Model, {}, true, 1, 0);
  DrawMultiline(G, Model, {}, 2, true, 1, 0);
  DrawMultiline(G, Model, {{10, 10, 0}}, 2, true, 1, 0);
  EllipseEntity E;
  E.X = 100;
  E.Y = 100;
  E.MajorRadius = 0;
  E.MinorRadius = 0;
  E.EndAngle = 1;
  DrawEllipse(G, Model, E, 1, 0);
  E.MajorRadius = 10;
  DrawEllipse(G, Model, E, 1, 0);
  E.MinorRadius = kNan;
  DrawEllipse(G, Model, E, 1, 0);
  CircleEntity C;
  C.X = kNan;
  C.Radius = 5;
  DrawCircle(G, Model, C, 1, 0);
  LineEntity L;
  L.X1 = kInf;
  DrawLine(G, Model, L, 1, 0, 1);
  EXPECT_TRUE(S.Of("LineTo").empty());
  EXPECT_TRUE(S.Of("Ellipse").empty());
}

TEST_F(Drawers, ArcsBeyondTheScreenAreSkipped) {
  DrawArcAtCentre(G, 1000, 1000, 10, 0, 1);
  DrawWorldCircle(G, -500, 100, 20);
  // A circle around the whole screen shows nothing of itself.
  DrawWorldCircle(G, 100, 100, 1e6f);
  EXPECT_TRUE(S.Calls.empty());
}

TEST_F(Drawers, MultilineOffsetPointsForEveryTurn) {
  // East, east again, back west: parallel offsets meet nowhere.
  const std::vector<MultilinePoint> V = {{20, 100, 0}, {60, 100, 0}, {100, 100, 0}, {60, 100, 0}};
  DrawMultiline(G, Model, V, 10, false, 1, 0);
  std::vector<RecordedCall> Blue;
  for (const RecordedCall& C : S.Calls)
    if (C.PenColour == kMultilineOffsetColour)
      Blue.push_back(C);
  ASSERT_FALSE(Blue.empty());
  for (const RecordedCall& C : Blue) {
    EXPECT_GE(C.Args[0], 15);
    EXPECT_LE(C.Args[0], 105);
    // Right of the eastward runs, then of the westward one.
    EXPECT_TRUE(C.Args[1] == 110 || C.Args[1] == 90) << C.Args[1];
  }
}

TEST_F(Drawers, TinyTextsAreBoxesLargerOnesText) {
  InlineFont Font;
  Font.FontName = "txt";
  DrawText(G, Model, 50, 100, 0.2L, 0, "ab", Font, 7);
  EXPECT_EQ(S.Of("Rectangle").size(), 2u);
  EXPECT_TRUE(S.Of("TextOut").empty());
  S.Calls.clear();
  DrawText(G, Model, 50, 100, 15, 30, "ab", Font, 7);
  ASSERT_EQ(S.Of("TextOut").size(), 1u);
  EXPECT_EQ(S.Of("TextOut")[0].FontCell, 20);  // 15 pixels at 96 / 72
  EXPECT_EQ(S.Of("TextOut")[0].Args[2], 300);
  // Texts whose box lies off the screen are not handed to the canvas.
  S.Calls.clear();
  DrawText(G, Model, 500, 100, 15, 0, "ab", Font, 7);
  DrawText(G, Model, -100, 100, 15, 0, "ab", Font, 7);
  DrawText(G, Model, 50, 1e30L, 15, 0, "ab", Font, 7);
  EXPECT_TRUE(S.Of("TextOut").empty());
}

// A canvas whose text output fails as a drawing with too large a text would.
template <typename Failure>
struct FailingTextSurface : RecordingSurface {
  using RecordingSurface::RecordingSurface;
  void TextOut(int32_t, int32_t, const std::string&, int32_t, bool) override {
    throw Failure("text");
  }
};

struct NoMemory : std::bad_alloc {
  explicit NoMemory(const char*) {}
};

TEST_F(Drawers, ATextWithoutMemoryIsSkippedOtherFailuresPassOn) {
  InlineFont Font;
  Font.FontName = "txt";
  FailingTextSurface<NoMemory> NoMemory(200, 200);
  G.Canvas = &NoMemory;
  EXPECT_NO_THROW(DrawText(G, Model, 50, 100, 15, 0, "ab", Font, 7));
  // The canvas is left ready for the next entity.
  LineEntity L;
  L.X2 = 100;
  L.Y2 = 100;
  DrawLine(G, Model, L, 3, 0, 0);
  EXPECT_FALSE(NoMemory.Of("LineTo").empty());

  FailingTextSurface<std::runtime_error> Broken(200, 200);
  G.Canvas = &Broken;
  EXPECT_THROW(DrawText(G, Model, 50, 100, 15, 0, "ab", Font, 7), std::runtime_error);
}

TEST_F(Drawers, TextsAnchoredOffTheScreenAreDrawnWhereTheyReachIn) {
  InlineFont Font;
  Font.FontName = "txt";
  // Cell 20, measured 10 pixels a character: 400 pixels of text.
  const std::string Text(40, 'x');
  const struct {
    long double X, Y;
    int32_t Degrees;
    bool Drawn;
  } Cases[] = {
      {-390, 100, 0, true},    // reaches 10 pixels in over the left edge
      {-410, 100, 0, false},   // ends short of it
      {590, 100, 180, true},   // turned back in over the right edge
      {610, 100, 180, false},  // stops short of it
      {50, -390, 90, true},    // rises in over the bottom edge
      {-50, 250, 90, false},   // rises beside the screen
      {100, 590, 270, true},   // hangs down in over the top edge
  };
  for (const auto& C : Cases) {
    S.Calls.clear();
    DrawText(G, Model, C.X, C.Y, 15, C.Degrees, Text, Font, 7);
    EXPECT_EQ(S.Of("TextOut").size(), C.Drawn ? 1u : 0u)
        << C.X << ", " << C.Y << " at " << C.Degrees;
  }
  // Dimensions: the text centred on its position.
  DimensionEntity D;
  D.TextHeight = 15;
  D.TextX = -205;  // box from -405 to -5
  D.TextY = 100;
  S.Calls.clear();
  DrawDimension(G, Model, D, Text, 1, 2, 3);
  EXPECT_EQ(S.Of("TextOut").size(), 0u);
  D.TextX = -190;  // from -390 to 10
  DrawDimension(G, Model, D, Text, 1, 2, 3);
  EXPECT_EQ(S.Of("TextOut").size(), 1u);
}

TEST(FontHeight, CellIsPixelsAt96DotsPerInch) {
  DisplayWindow G;
  G.SetWindow(0, 0, 200, 200);
  const struct {
    long double H;
    int32_t Cell;
  } Cases[] = {{15, 20}, {0, 1}, {0.4L, 1}, {2, 3}, {-15, 20}, {1e30L, 1333333333}};
  for (const auto& C : Cases)
    EXPECT_EQ(FitFontHeight(G, C.H), C.Cell) << static_cast<double>(C.H);
}

// A drawing of large curves and texts far from the origin, zoomed into a
// point on them forty times: every redraw stays bounded and on the image.
TEST(DeepZoom, FortyZoomInsStayBoundedAndOnTheImage) {
  DrawingModel M;
  M.Precision = GeometryPrecision::Extended;
  M.AddLayer("0", 7, true, true, 0);
  M.AddBlock("0");
  const long double Cx = 3e5L, Cy = -2e5L;
  M.AddCircle(0, 1, Cx, Cy, 5e4L, 0, 0);
  M.AddArc(0, 2, Cx, Cy, 5e4L + 1, 0.1L, 6.2L, 0, 0);
  M.AddEllipse(0, 3, Cx, Cy, 5e4L + 2, 4e4L, 0.3L, 0, kTwoPi, 0, 0);
  M.AddEllipse(0, 4, Cx, Cy, 5e4L + 3, 2e4L, 0, 0.2L, 5.0L, 0, 0);
  for (int K = 0; K < 50; ++K) {
    const long double A = K * kTwoPi / 50;
    InlineFont Font;
    Font.FontName = "txt";
    M.AddText("Far away", Font, Cx + 5e4L * std::cos(A), Cy + 5e4L * std::sin(A), 500, 10 * K, 5, 0,
              0);
    M.AddLine(0, 0, 0, 0, 0, Cx + 5e4L * std::cos(A), Cy + 5e4L * std::sin(A), 0, 6, 0, 0);
  }
  std::vector<PolylineVertex> Bulged = {{Cx - 5e4L, Cy, 1}, {Cx + 5e4L, Cy, 1}};
  M.AddPolyline(Bulged, 0, 0, 7, 0, 0, true);
  M.ComputeExtents(false);

  RecordingSurface S(320, 480);
  DisplayWindow G;
  G.SetDeviceWidth(320);
  G.SetDeviceHeight(480);
  G.UpdateScale();
  G.Canvas = &S;
  FitModel(G, M);
  // Zoom windows halving about a point on the circle.
  const long double Tx = Cx + 5e4L * std::cos(0.7L), Ty = Cy + 5e4L * std::sin(0.7L);
  float Half = G.Xmax() - G.Xmin();
  int Refused = 0;
  for (int Step = 0; Step < 40; ++Step) {
    Half /= 2;
    const float H2 = Half * 480 / 320;
    if (G.SetWindow(static_cast<float>(Tx - Half / 2), static_cast<float>(Ty - H2 / 2),
                    static_cast<float>(Tx + Half / 2),
                    static_cast<float>(Ty + H2 / 2)) == WindowRefused)
      ++Refused;
    S.Calls.clear();
    RedrawAll(M, G);
    SCOPED_TRACE(Step);
    EXPECT_LT(S.Calls.size(), 50000u);
    for (const RecordedCall& C : S.Calls) {
      if (C.Op == "MoveTo" || C.Op == "LineTo" || C.Op == "SetPixel") {
        EXPECT_GE(C.Args[0], -2);
        EXPECT_LE(C.Args[0], 322);
        EXPECT_GE(C.Args[1], -2);
        EXPECT_LE(C.Args[1], 482);
      } else if (C.Op == "Ellipse" || C.Op == "Arc") {
        for (int32_t V : C.Args) {
          EXPECT_GT(V, -20000);
          EXPECT_LT(V, 20000);
        }
      }
    }
  }
  EXPECT_GT(Refused, 0);                  // the window reached its narrowest
  EXPECT_GT(std::fabs(G.MapX(0)), 1e9L);  // the origin lies a billion pixels away
}

}  // namespace
}  // namespace tvx::sim
