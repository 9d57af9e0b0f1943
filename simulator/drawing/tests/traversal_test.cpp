/*
 * Checks the walk that draws a model by redrawing small models onto a recording surface and
 * reading back the recorded calls with their pen colour, pen style and brush. A Scene holds a
 * model with six layers and two blocks, a 200 by 200 window and the surface. Its Lines helper
 * clears the record, redraws and returns the LineTo calls, and leaves the rest of the record for
 * the test to read. The cases cover how colour, visibility and line type are resolved inside and
 * outside blocks, layers past the list, inserts and their transforms, text rotation and
 * attributes. They also cover drawing sessions that stay apart even when two threads redraw at
 * once.
 */
#include "simulator/drawing/traversal.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "recording_surface.h"
#include "simulator/drawing/drawing_session.h"
#include "simulator/drawing/screen_colours.h"

namespace tvx::sim {
namespace {

using test::RecordedCall;
using test::RecordingSurface;

// Screen colours keep red in the low byte; these are what colour numbers 1, 2 and 3 and colours 0
// and 7 come out as with background 0 in these cases.
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kYellow = 0x00FFFF;
constexpr int32_t kGreen = 0x00FF00;
constexpr int32_t kWhite = 0xFFFFFF;

// Layers: 0 "0" (white), 1 and 2 unused, 3 red, 4 unused, 5 green with
// line type 2.
struct Scene {
  DrawingModel Model;
  DisplayWindow G;
  RecordingSurface S;

  // G.Canvas points at this Scene's own surface, so a Scene has to stay where it was built.
  Scene() {
    Model.AddLayer("0", 7, true, true, 0);
    Model.AddLayer("1", 7, true, true, 0);
    Model.AddLayer("2", 7, true, true, 0);
    Model.AddLayer("3", 1, true, true, 0);
    Model.AddLayer("4", 7, true, true, 0);
    Model.AddLayer("5", 3, true, true, 2);
    Model.AddBlock("0");
    Model.AddBlock("B");
    G.SetWindow(0, 0, 200, 200);
    G.Canvas = &S;
  }
  // A horizontal line from (10,10) to (50,10) in the given block; colour 256 means by layer and
  // colour 0 means by block in the cases below.
  void Line(int32_t Block, int32_t Colour, int32_t Layer, uint8_t Style = 0) {
    Model.AddLine(Style, 0, 10, 10, 0, 50, 10, 0, Colour, Layer, Block);
  }
  // Pushed straight into model space's insert list with unit scales; DrawModel passes the insert's
  // layer as the block's layer override and its colour as the by-block colour.
  void Insert(int32_t Colour, int32_t Layer, int32_t BlockIndex = 1) {
    InsertEntity I;
    I.BlockIndex = BlockIndex;
    I.Colour = Colour;
    I.Layer = Layer;
    I.ScaleX = I.ScaleY = I.ScaleZ = 1;
    Model.Blocks[0].Entities.Inserts.push_back(I);
  }
  // Clearing first keeps an earlier redraw out of the result; the record stays until the next
  // call, so tests read MoveTo or TextOut calls from S afterwards.
  std::vector<RecordedCall> Lines() {
    S.Calls.clear();
    RedrawAll(Model, G);
    return S.Of("LineTo");
  }
};

TEST(Traversal, EmptyModelDrawsNothing) {
  DrawingModel Model;
  DisplayWindow G;
  RecordingSurface S;
  G.Canvas = &S;
  // An empty model returns before any block is drawn; a null canvas returns before the walk
  // starts.
  RedrawAll(Model, G);
  EXPECT_TRUE(S.Calls.empty());
  G.Canvas = nullptr;
  RedrawAll(Model, G);  // no canvas: nothing, no crash
}

TEST(Traversal, OneBlockModelDrawsModelSpaceOnly) {
  Scene Sc;
  // Without block B, DrawModel stops after model space, so the insert (here one naming block 0)
  // adds nothing and exactly one line is drawn.
  Sc.Model.Blocks.pop_back();
  Sc.Line(0, 1, 0);
  Sc.Insert(1, 0, 0);
  EXPECT_EQ(Sc.Lines().size(), 1u);
}

TEST(Traversal, ColoursVisibilityAndLineTypes) {
  struct Case {
    const char* Name;
    int32_t Block, Colour, Layer;
    uint8_t Style;
    int32_t InsertColour, InsertLayer;
    bool Layer3On, Layer5On;
    bool Drawn;
    int32_t Pen, PenStyle;
  };
  // Traced: in the second case the line sits on layer 0 of block 1 with colour 256, so EntityColor
  // falls back to the effective layer, the insert's layer 5, whose colour 3 gives green, and
  // visibility reads layer 5 too. Inside a block the insert's layer decides visibility for every
  // entity, which is why a line on hidden layer 3 is still drawn in the fourth case; line type 6
  // resolves to layer 5's type 2.
  const Case Cases[] = {
      {"by layer in model space", 0, 256, 3, 0, 0, 0, true, true, true, kRed, 0},
      {"layer 0 in a block takes the insert's layer", 1, 256, 0, 0, 7, 5, true, true, true, kGreen,
       0},
      {"... and its visibility", 1, 256, 0, 0, 7, 5, true, false, false, 0, 0},
      {"own layer colour, insert layer visibility", 1, 256, 3, 0, 7, 5, false, true, true, kRed, 0},
      {"hidden insert layer hides it", 1, 256, 3, 0, 7, 5, true, false, false, 0, 0},
      {"line type 6 from the insert's layer", 1, 256, 3, 6, 7, 5, true, true, true, kRed, 2},
      {"by block takes the insert colour", 1, 0, 3, 0, 2, 5, true, true, true, kYellow, 0},
      {"by block in model space takes the layer", 0, 0, 3, 0, 0, 0, true, true, true, kRed, 0},
      {"own colour", 1, 3, 3, 4, 2, 5, true, true, true, kGreen, 4},
  };
  for (const Case& C : Cases) {
    // A fresh Scene per case, so layer flags and lines do not carry over.
    Scene Sc;
    Sc.Model.Layers[3].On = C.Layer3On;
    Sc.Model.Layers[5].On = C.Layer5On;
    Sc.Line(C.Block, C.Colour, C.Layer, C.Style);
    if (C.Block != 0)
      Sc.Insert(C.InsertColour, C.InsertLayer);
    const std::vector<RecordedCall> Lines = Sc.Lines();
    ASSERT_EQ(Lines.size(), C.Drawn ? 1u : 0u) << C.Name;
    if (C.Drawn) {
      EXPECT_EQ(Lines[0].PenColour, C.Pen) << C.Name;
      EXPECT_EQ(Lines[0].PenStyle, C.PenStyle) << C.Name;
    }
  }
}

TEST(Traversal, InsertsAreDrawnThroughTheirTransform) {
  Scene Sc;
  Sc.Line(1, 1, 0);
  Sc.Insert(1, 0);
  Sc.Model.Blocks[0].Entities.Inserts[0].X = 100;
  Sc.Model.Blocks[0].Entities.Inserts[0].Y = 50;
  // The comma runs the redraw first, then reads the MoveTo calls it recorded; world (110,60) lands
  // on pixel (110,140) in this window, y measured from the top.
  const std::vector<RecordedCall> Moves = (Sc.Lines(), Sc.S.Of("MoveTo"));
  ASSERT_EQ(Moves.size(), 1u);
  EXPECT_EQ(Moves[0].Args, (std::vector<int32_t>{110, 140}));
}

TEST(Traversal, InsertsOfMissingBlocksAreSkipped) {
  Scene Sc;
  Sc.Line(1, 1, 0);
  // Neither index names a block, so DrawBlock returns at once and block 1's line is never drawn.
  Sc.Insert(1, 0, 99);
  Sc.Insert(1, 0, -1);
  EXPECT_TRUE(Sc.Lines().empty());
}

TEST(Traversal, LayersOutsideTheList) {
  const struct {
    int32_t Layer;
    std::size_t LayersAfter;
  } Cases[] = {{6, 7}, {11, 6}, {-1, 6}, {-100000, 6}, {1 << 30, 6}};
  for (const auto& C : Cases) {
    Scene Sc;
    Sc.Line(0, 256, C.Layer);
    Sc.Line(0, 256, C.Layer);
    const std::vector<RecordedCall> Lines = Sc.Lines();
    ASSERT_EQ(Lines.size(), 2u) << C.Layer;
    // White from the first entity on, as on the layer appended for it.
    EXPECT_EQ(Lines[0].PenColour, kWhite) << C.Layer;
    EXPECT_EQ(Lines[1].PenColour, kWhite) << C.Layer;
    EXPECT_EQ(Sc.Model.Layers.size(), C.LayersAfter) << C.Layer;
  }
  Scene Sc;
  // On a fresh Scene the same check appends layer 6, named "6" and switched on.
  EXPECT_TRUE(IsLayerVisible(Sc.Model, 6));
  EXPECT_EQ(Sc.Model.Layers[6].Name, "6");
  EXPECT_TRUE(Sc.Model.Layers[6].On);
  // Code 6 reads the layer's line type, or 0 where the layer is missing; any other code, here 200,
  // passes through.
  EXPECT_EQ(EntityLineType(Sc.Model, 99, 6), 0);
  EXPECT_EQ(EntityLineType(Sc.Model, -3, 6), 0);
  EXPECT_EQ(EntityLineType(Sc.Model, 5, 6), 2);
  EXPECT_EQ(EntityLineType(Sc.Model, 5, 200), 200);
}

TEST(Traversal, EllipseColours) {
  Scene Sc;
  const DrawingModel& M = Sc.Model;
  const struct {
    int32_t Block, Insert, EntityLayer, Colour, Expected;
  } Cases[] = {
      {0, -2, 3, 0, kWhite},  {0, -2, 3, 256, kRed},    {0, -2, 3, 3, kGreen},
      {1, 0, 3, 0, kWhite},   {1, 256, 3, 0, kGreen},   {1, 2, 3, 0, kYellow},
      {1, 2, 3, 256, kRed},   {1, 2, 0, 256, kGreen},   {1, 2, 0, 1, kRed},
      {1, 256, 3, 256, kRed}, {0, -2, 40, 256, kWhite},
  };
  // Arguments are background 0 and layer override 5. For example, block 1 with colour 0 and insert
  // colour 256 takes layer 5's colour (green), while in model space colour 0 is not by layer and
  // comes out white.
  for (const auto& C : Cases)
    EXPECT_EQ(EllipseColor(M, 0, C.Block, 5, C.Insert, C.EntityLayer, C.Colour), C.Expected)
        << C.Block << " " << C.Insert << " " << C.EntityLayer << " " << C.Colour;
  EXPECT_EQ(EllipseColor(M, 0, 1, 77, 256, 3, 0), kWhite);  // override names no layer

  Scene Drawn;
  Drawn.Model.AddEllipse(0, 0, 100, 100, 20, 10, 0, 0, kTwoPi, 3, 0);
  Drawn.Lines();
  ASSERT_FALSE(Drawn.S.Of("LineTo").empty());
  EXPECT_EQ(Drawn.S.Of("LineTo")[0].PenColour, kWhite);
}

TEST(Traversal, TextsAndAttributes) {
  Scene Sc;
  InlineFont Font;
  Font.FontName = "txt";
  // Rotations round to whole degrees, halves to even, and reach the surface in tenths: 44.5 gives
  // 440, 44.6 gives 450, -45.5 gives -460.
  Sc.Model.AddText("A", Font, 20, 100, 10, 44.5L, 1, 0, 0);
  Sc.Model.AddText("B", Font, 20, 100, 10, 44.6L, 1, 0, 0);
  Sc.Model.AddText("C", Font, 20, 100, 10, -45.5L, 1, 0, 0);
  AttributeEntity Hidden;
  Hidden.Text = "hidden";
  Hidden.Flags = 1;
  Hidden.X = 20;
  Hidden.Y = 100;
  Hidden.Height = 10;
  AttributeEntity Shown = Hidden;
  Shown.Text = "shown";
  Shown.Flags = 2;
  // Flag bit 1 hides the first attribute and flags 2 leaves the second drawn, so three texts and
  // one attribute make four TextOut calls.
  Sc.Model.Blocks[0].Entities.Attributes = {Hidden, Shown};
  Sc.Lines();
  const std::vector<RecordedCall> Texts = Sc.S.Of("TextOut");
  ASSERT_EQ(Texts.size(), 4u);
  EXPECT_EQ(Texts[0].Args[2], 440);
  EXPECT_EQ(Texts[1].Args[2], 450);
  EXPECT_EQ(Texts[2].Args[2], -460);
  EXPECT_EQ(Texts[3].Text, "shown");
  EXPECT_TRUE(Texts[0].BrushSolid);   // texts on the background brush
  EXPECT_FALSE(Texts[3].BrushSolid);  // attributes on a clear one
}

TEST(DrawingSession, EachSessionHasItsOwnModelAndDisplay) {
  DrawingSession A;
  DrawingSession B;
  // Both sessions start at extended precision.
  EXPECT_EQ(A.Model().Precision, GeometryPrecision::Extended);
  EXPECT_EQ(B.Model().Precision, GeometryPrecision::Extended);
  A.Model().AddLayer("walls", 3, true, true, 0);
  A.Display().Mode = ModeZoomIn;
  A.Display().SetWindow(0, 0, 50, 50);
  EXPECT_TRUE(B.Model().Layers.size() < A.Model().Layers.size());
  EXPECT_EQ(B.Display().Mode, DisplayWindow().Mode);
  EXPECT_EQ(B.Display().Xmax(), DisplayWindow().Xmax());
  // Clearing a model keeps the precision the simulator reads with.
  A.Model().Clear();
  EXPECT_EQ(A.Model().Precision, GeometryPrecision::Extended);
}

// One session's drawing: lines, a circle, a text and a block reference, some on a layer the
// walk appends; `Shift` makes the two sessions' drawings differ everywhere.
void FillSession(DrawingSession& D, int Shift) {
  DrawingModel& M = D.Model();
  M.AddLayer("0", 7, true, true, 0);
  M.AddLayer("walls", 1 + Shift, true, true, 0);
  M.AddBlock("0");
  M.AddBlock("door");
  for (int K = 0; K < 40; ++K) {
    // Lines alternate between layers 0 and 1 and go by layer (256), so their pen follows layer
    // colours that Shift changes for the walls layer.
    M.AddLine(0, 0, K, Shift, 0, K + 20, 30 + Shift, 0, 256, K % 2, 0);
    M.AddCircle(0, 3 + Shift, 50 + K, 50, 5 + Shift, K % 3, 0);  // layer 2 is appended
  }
  InlineFont Font;
  Font.FontName = "txt";
  M.AddText("plan " + std::to_string(Shift), Font, 10, 90, 8, 0, 256, 1, 0);
  M.AddLine(0, 0, 0, 0, 0, 10, 10 + Shift, 0, 0, 0, 1);
  M.AddInsert(2, 2, 60 + Shift, 20, 0, 2, 2, 2, 0.5L * Shift, 1, 0);
  D.Display().SetWindow(0, 0, 200, 200);
}

std::vector<std::string> Drawn(DrawingSession& D) {
  RecordingSurface S;
  // The local surface is attached for this one redraw and detached before it goes out of scope, so
  // the display never keeps a pointer to it.
  D.Display().Canvas = &S;
  RedrawAll(D.Model(), D.Display());
  D.Display().Canvas = nullptr;
  std::vector<std::string> Out;
  for (const RecordedCall& C : S.Calls) {
    // Each call becomes one string of op, text, pen colour and arguments, so two redraws compare
    // with ==; pen style and brush are not part of it.
    std::string Line = C.Op + " " + C.Text + " " + std::to_string(C.PenColour);
    for (int32_t A : C.Args)
      Line += " " + std::to_string(A);
    Out.push_back(Line);
  }
  return Out;
}

TEST(DrawingSession, TwoSessionsDrawSideBySideAsEachDoesAlone) {
  DrawingSession A, B;
  FillSession(A, 0);
  FillSession(B, 7);
  const std::vector<std::string> AloneA = Drawn(A);
  const std::vector<std::string> AloneB = Drawn(B);
  ASSERT_FALSE(AloneA.empty());
  ASSERT_NE(AloneA, AloneB);

  // The alone runs already appended layer 2 to each model, so the threaded rounds change no layer
  // list; each thread writes only its own result, read after both joins, and five rounds give the
  // threads more chances to interleave.
  std::vector<std::string> SideA, SideB;
  for (int Round = 0; Round < 5; ++Round) {
    std::thread First([&] { SideA = Drawn(A); });
    std::thread Second([&] { SideB = Drawn(B); });
    First.join();
    Second.join();
    EXPECT_EQ(SideA, AloneA) << Round;
    EXPECT_EQ(SideB, AloneB) << Round;
  }
}

}  // namespace
}  // namespace tvx::sim
