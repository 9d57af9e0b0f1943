/*
 * Draws a model on the display window's canvas: RedrawAll returns without a canvas, and DrawModel
 * draws model space (block 0) with no layer override and a default InsertTransform. Each insert of
 * model space then draws its block through the insert's transform, with the insert's layer as the
 * override and its colour as the by-block colour. DrawBlock resolves colour, visibility and line
 * type per entity and calls the drawers kind by kind in a fixed order, setting the brush solid
 * before dimensions, points and texts and clear before attributes. Checking visibility may append
 * a layer, so the model is taken by non-const reference throughout.
 */
#include "simulator/drawing/traversal.h"

#include <cmath>
#include <string>

#include "simulator/drawing/draw_surface.h"
#include "simulator/drawing/screen_colours.h"
#include "simulator/drawing/screen_fit.h"

namespace tvx::sim {

// The box is the stored extents; when FitBoxIntoArea refuses it, as it does for non-finite or
// inverted edges, G keeps its window, since the result is dropped.
void FitModel(DisplayWindow& G, const DrawingModel& Model) {
  FitBoxIntoArea(G, {Model.Xmin, Model.Ymin, Model.Xmax, Model.Ymax}, WholeDevice(G));
}

namespace {

bool HasLayer(const DrawingModel& Model, int32_t Layer) {
  // Negatives are rejected before the cast to size_t.
  return Layer >= 0 && static_cast<std::size_t>(Layer) < Model.Layers.size();
}

// Screen colour of a layer's colour; white when the layer cannot be read.
int32_t LayerColour(const DrawingModel& Model, int32_t Background, int32_t Layer) {
  if (!HasLayer(Model, Layer))
    return AciToScreenColor(0, Background);
  return AciToScreenColor(Model.Layers[static_cast<std::size_t>(Layer)].Colour, Background);
}

// Whole degrees, halves to even.
int32_t WholeDegrees(long double Degrees) {
  // Converting NaN or infinity to an integer is undefined, so they become 0.
  if (!std::isfinite(Degrees))
    return 0;
  // fmod keeps the sign and rint rounds to nearest, ties to even under the default rounding mode:
  // 44.5 gives 44, -45.5 gives -46, 370.4 gives 10.
  return static_cast<int32_t>(std::rint(std::fmod(Degrees, 360.0L)));
}

// Per-call state of DrawBlock; Override is -1 in model space and the insert's layer inside a
// block.
struct BlockWalk {
  const DrawContext& C;
  int32_t Block;
  int32_t Override;
  int32_t InsertColour;
  int32_t Background;

  int32_t EffectiveLayer(int32_t Layer) const { return Override != -1 ? Override : Layer; }
  // Model space and explicit colours go through EntityColor, so colour 0 in model space falls to
  // the layer colour; colour 0 inside a block takes the insert's colour, for example 2 gives
  // yellow.
  int32_t Colour(int32_t Number, int32_t Layer) const {
    if (Block == 0 || Number != 0)
      return EntityColor(C.Model, Background, Number, Layer, EffectiveLayer(Layer));
    return AciToScreenColor(InsertColour, Background);
  }
};

}  // namespace

bool IsLayerVisible(DrawingModel& Model, int32_t Layer) {
  // Only the index equal to the count is appended, with colour 0, on and line type 0, so layer 6
  // on six layers becomes a seventh while 11 or -1 stays unnamed and visible.
  if (Layer >= 0 && static_cast<std::size_t>(Layer) == Model.Layers.size())
    Model.AddLayer(std::to_string(Layer), 0, true, true, 0);
  if (!HasLayer(Model, Layer))
    return true;
  return Model.Layers[static_cast<std::size_t>(Layer)].On;
}

int32_t EntityColor(const DrawingModel& Model, int32_t Background, int32_t Colour, int32_t EntityLayer,
                    int32_t EffectiveLayer) {
  // Zero, 256 and negative numbers all go by layer: the entity's own layer, or the effective one
  // when it is 0.
  if (Colour > 0 && Colour != 256)
    return AciToScreenColor(Colour, Background);
  return LayerColour(Model, Background, EntityLayer != 0 ? EntityLayer : EffectiveLayer);
}

// Differs from EntityColor: in model space only 256 goes by layer, so colour 0 is drawn as colour
// number 0; inside a block colour 0 takes the insert colour, or the override layer's colour when
// the insert itself is by layer (256).
int32_t EllipseColor(const DrawingModel& Model, int32_t Background, int32_t Block, int32_t LayerOverride,
                     int32_t InsertColour, int32_t EntityLayer, int32_t Colour) {
  if (Block == 0) {
    if (Colour == 256)
      return LayerColour(Model, Background, EntityLayer);
    return AciToScreenColor(Colour, Background);
  }
  if (Colour == 0) {
    if (InsertColour == 256)
      return LayerColour(Model, Background, LayerOverride);
    return AciToScreenColor(InsertColour, Background);
  }
  if (Colour == 256)
    return LayerColour(Model, Background, EntityLayer != 0 ? EntityLayer : LayerOverride);
  return AciToScreenColor(Colour, Background);
}

int32_t EntityLineType(const DrawingModel& Model, int32_t Layer, int32_t Code) {
  if (Code != 6)
    return Code;
  // A missing layer gives line type 0.
  return HasLayer(Model, Layer) ? Model.Layers[static_cast<std::size_t>(Layer)].LineType : 0;
}

void DrawBlock(const DrawContext& C, int32_t Block, int32_t LayerOverride, int32_t InsertColour,
               const InsertTransform& T) {
  // Precondition: G.Canvas is set, as RedrawAll checks before any walk; an index naming no block
  // draws nothing.
  if (!C.Model.IsBlock(Block))
    return;
  const DisplayWindow& G = C.G;
  DrawSurface& S = *G.Canvas;
  const BlockWalk W{C, Block, LayerOverride, InsertColour, G.BackgroundColour};
  // IsLayerVisible may grow the layer list, never the entity lists.
  const EntityLists& E = C.Model.Blocks[static_cast<std::size_t>(Block)].Entities;
  // Visibility and line type read the effective layer, so inside a block the insert's layer
  // decides them for every entity.
  const auto Visible = [&](int32_t Layer) {
    return IsLayerVisible(C.Model, W.EffectiveLayer(Layer));
  };
  const auto LineType = [&](int32_t Layer, int32_t Style) {
    return EntityLineType(C.Model, W.EffectiveLayer(Layer), Style);
  };

  for (const LineEntity& L : E.Lines) {
    // The colour is resolved before the visibility check may append the entity's layer;
    // LayerColour's fallback and the appended layer agree, so the pen is the same for the first
    // and later entities.
    const int32_t Colour = W.Colour(L.Colour, L.Layer);
    if (Visible(L.Layer))
      DrawLine(G, T, L, Colour, LineType(L.Layer, L.Style), L.Width);
  }
  for (const PolylineEntity& P : E.Polylines) {
    const int32_t Colour = W.Colour(P.Colour, P.Layer);
    if (Visible(P.Layer))
      DrawPolyline(G, T, P.Vertices, P.Closed, Colour, LineType(P.Layer, P.Style));
  }
  for (const MultilineEntity& M : E.MLines) {
    const int32_t Colour = W.Colour(M.Colour, M.Layer);
    if (Visible(M.Layer))
      DrawMultiline(G, T, M.Vertices, M.Scale, M.Closed, Colour, LineType(M.Layer, M.Style));
  }
  for (const RectangleEntity& R : E.Rectangles) {
    const int32_t Colour = W.Colour(R.Colour, R.Layer);
    if (Visible(R.Layer))
      DrawRectangle(G, T, R, Colour, LineType(R.Layer, R.Style));
  }
  for (const ArcEntity& A : E.Arcs) {
    const int32_t Colour = W.Colour(A.Colour, A.Layer);
    if (Visible(A.Layer))
      DrawArcEntity(G, T, A, Colour, LineType(A.Layer, A.Style));
  }
  for (const CircleEntity& Ci : E.Circles) {
    const int32_t Colour = W.Colour(Ci.Colour, Ci.Layer);
    if (Visible(Ci.Layer))
      DrawCircle(G, T, Ci, Colour, LineType(Ci.Layer, Ci.Style));
  }
  for (const EllipseEntity& El : E.Ellipses) {
    // Ellipses use their own colour rules rather than W.Colour.
    const int32_t Colour = EllipseColor(C.Model, W.Background, Block, LayerOverride, InsertColour,
                                        El.Layer, El.Colour);
    if (Visible(El.Layer))
      DrawEllipse(G, T, El, Colour, LineType(El.Layer, El.Style));
  }
  // Solid background brush for dimensions, points and texts; attributes below get a clear one.
  S.SetBrush(W.Background, true);
  for (const DimensionEntity& D : E.Dimensions) {
    // Each of the three parts resolves its own colour number; visibility is checked once for the
    // whole dimension.
    const int32_t Dim = W.Colour(D.DimLineColour, D.Layer);
    const int32_t Ext = W.Colour(D.ExtLineColour, D.Layer);
    const int32_t Txt = W.Colour(D.TextColour, D.Layer);
    if (Visible(D.Layer))
      DrawDimension(G, T, D, D.OverrideText.empty() ? D.Text : D.OverrideText, Dim, Ext, Txt);
  }
  for (const PointEntity& P : E.Points) {
    const int32_t Colour = W.Colour(P.Colour, P.Layer);
    if (Visible(P.Layer))
      DrawPoint(G, T, P, Colour);
  }
  for (const TextEntity& Tx : E.Texts) {
    const int32_t Colour = W.Colour(Tx.Colour, Tx.Layer);
    if (Visible(Tx.Layer))
      DrawText(G, T, Tx.X, Tx.Y, Tx.Height, WholeDegrees(Tx.Rotation), Tx.Text, Tx.Font, Colour);
  }
  S.SetBrush(W.Background, false);
  for (const AttributeEntity& A : E.Attributes) {
    // Flag bit 1 hides an attribute, which is then skipped before any colour or layer work.
    if ((A.Flags & 1) != 0)
      continue;
    const int32_t Colour = W.Colour(A.Colour, A.Layer);
    if (Visible(A.Layer))
      DrawText(G, T, A.X, A.Y, A.Height, WholeDegrees(A.Rotation), A.Text, A.Font, Colour);
  }
}

void DrawModel(const DrawContext& C) {
  // With no blocks there is not even model space to draw.
  if (C.Model.Blocks.empty())
    return;
  // Block 0 gets override -1 and insert colour -2; neither is read as a colour there, since block
  // 0 goes through EntityColor and through EllipseColor's model-space branch.
  DrawBlock(C, 0, -1, -2, InsertTransform{});
  // Only model space's inserts are walked; DrawBlock does not follow a block's own inserts.
  if (C.Model.Blocks.size() < 2)
    return;
  // Index access: drawing may append layers, never inserts.
  const std::vector<InsertEntity>& Inserts = C.Model.Blocks[0].Entities.Inserts;
  for (std::size_t K = 0; K < Inserts.size(); ++K) {
    const InsertEntity& I = Inserts[K];
    // Each placement value is rounded through float before use.
    const auto F = [](long double V) { return static_cast<long double>(static_cast<float>(V)); };
    const InsertTransform T{I.BlockIndex, F(I.X),      F(I.Y),      F(I.Z),
                            F(I.ScaleX),  F(I.ScaleY), F(I.ScaleX), F(I.Rotation)};
    DrawBlock(C, I.BlockIndex, I.Layer, I.Colour, T);
  }
}

// Non-const because visibility checks may append layers.
void RedrawAll(DrawingModel& Model, const DisplayWindow& G) {
  if (G.Canvas == nullptr)
    return;
  DrawModel(DrawContext{Model, G});
}

}  // namespace tvx::sim
