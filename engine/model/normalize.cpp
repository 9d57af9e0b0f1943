/*
 * Cleans and flattens a drawing model after reading, then computes its extents. Inserts of unknown
 * blocks, blocks unreachable from model space, blank texts and empty blocks are dropped. Nested
 * inserts are then exploded into their blocks and block dimensions are moved into model space.
 * Blocks are copied until each model-space insert can have scale 1 and rotation 0 with its values
 * baked into its own block. Block 0 is model space throughout; scratch blocks are appended with
 * AddBlock and removed with pop_back, and deletions run from the top block down. The copying steps
 * share one entity budget through Grant: after the first refusal every later copy is refused and
 * Normalize returns false. BlockExtents bounds one block's entities, InsertBoxes caches a box per
 * block that PlaceBlockBox maps through an insert, and ComputeExtents joins these for model space.
 */
#include "engine/model/normalize.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/model/expansion_estimate.h"
#include "engine/model/geometry.h"
#include "engine/model/shape_extents.h"
#include "engine/model/sorting.h"
#include "engine/model/text_routines.h"

namespace tvx {

namespace {

// Starting value of an empty box: the first point grows it on every side, and a box still infinite
// afterwards means nothing was measured.
constexpr long double kInf = std::numeric_limits<long double>::infinity();

// Narrows a container size to the int32_t that block and insert indices use, with no range check.
int32_t Size(std::size_t N) {
  return static_cast<int32_t>(N);
}

std::string IntToText(int64_t V) {
  // 24 characters hold any int64_t in decimal (at most 19 digits and a sign), so to_chars has room
  // and Result.ptr marks the end of the digits.
  char Buffer[24];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, V);
  return std::string(Buffer, Result.ptr);
}

// RadToDeg360 rounded to a whole number (halves to even).
int32_t WholeDegrees(long double Radians) {
  // The radians pass through float before conversion; nearbyint follows the current rounding mode,
  // which by default sends 44.5 to 44 and 45.5 to 46.
  return static_cast<int32_t>(std::nearbyint(RadToDeg360(static_cast<float>(Radians))));
}

// Blanks and control characters at both ends do not make a text.
bool IsBlankText(const std::string& Text) {
  // An empty string counts as blank, since all_of holds on no characters; bytes of 128 and above
  // are compared as unsigned, so they never count as blank.
  return std::all_of(Text.begin(), Text.end(),
                     [](char C) { return static_cast<unsigned char>(C) <= ' '; });
}

// The box grown by an arc's two ends and the axis points its angles take in.
void GrowBoxByArcAngles(long double& MinX, long double& MinY, long double& MaxX, long double& MaxY,
                        float CenterX, float CenterY, float Radius, const ArcEndAngles& A) {
  // Each coordinate is rounded to float before GrowBox. Both ends are always added and each axis
  // point only when its flag is set, so an arc that crosses no axis is bounded by its ends alone.
  const auto F = [](long double V) { return static_cast<float>(V); };
  const long double CX = CenterX, CY = CenterY, R = Radius;
  DrawingModel::GrowBox(MinX, MinY, MaxX, MaxY, F(CX + R * A.CosStart), F(CY + R * A.SinStart));
  DrawingModel::GrowBox(MinX, MinY, MaxX, MaxY, F(CX + R * A.CosEnd), F(CY + R * A.SinEnd));
  if (A.Top)
    DrawingModel::GrowBox(MinX, MinY, MaxX, MaxY, CX, F(CY + R));
  if (A.Bottom)
    DrawingModel::GrowBox(MinX, MinY, MaxX, MaxY, CX, F(CY - R));
  if (A.Right)
    DrawingModel::GrowBox(MinX, MinY, MaxX, MaxY, F(CX + R), CY);
  if (A.Left)
    DrawingModel::GrowBox(MinX, MinY, MaxX, MaxY, F(CX - R), CY);
}

// Rounded key of a length for the longest-first order.
int32_t LengthKey(long double Length) {
  // Hundredths of a unit, rounded: a length of 12.347 gives 1235. NaN, the only value unequal to
  // itself, maps to 0, and infinite or out-of-range lengths clamp to the int32_t limits before the
  // cast.
  const long double K = std::nearbyint(Length * 100);
  if (!(K == K))
    return 0;
  if (K > std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  if (K < std::numeric_limits<int32_t>::min())
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(K);
}

// Rebuilds List in the order of Positions, last first.
template <typename T>
void RebuildReversed(std::vector<T>& List, const std::vector<int32_t>& Positions) {
  // Positions must be a permutation of List's indices, since each element is moved out once and a
  // repeated position would push a moved-from value. With Positions ascending by key, the reversed
  // walk puts the largest key first.
  std::vector<T> Sorted;
  Sorted.reserve(List.size());
  for (auto It = Positions.rbegin(); It != Positions.rend(); ++It)
    Sorted.push_back(std::move(List[static_cast<std::size_t>(*It)]));
  List = std::move(Sorted);
}

// What copying the entities costs against the budget: each entity one, each
// vertex and each 64 characters of text one more. Splines are never copied.
int64_t CopyWeight(const EntityLists& E) {
  // Example: a polyline of five vertices and a text of 130 characters weigh 2 for the two
  // entities, plus 5 vertices, plus 130 / 64 = 2, so 9 in all.
  int64_t W = static_cast<int64_t>(KeptEntityCount(E));
  for (const MultilineEntity& M : E.MLines)
    W += static_cast<int64_t>(M.Vertices.size());
  for (const PolylineEntity& P : E.Polylines)
    W += static_cast<int64_t>(P.Vertices.size());
  for (const TextEntity& T : E.Texts)
    W += static_cast<int64_t>(T.Text.size() / 64);
  for (const AttributeEntity& A : E.Attributes)
    W += static_cast<int64_t>((A.Tag.size() + A.Prompt.size() + A.Text.size()) / 64);
  return W;
}

// Takes Weight from what is left; once a copy is refused nothing more is
// granted, so the steps end in time bounded by the budget.
bool Grant(int64_t& Left, int64_t Weight) {
  // Example: with Left at 10, a weight of 4 is granted and leaves 6; a weight of 7 then fails and
  // sets Left to -1, after which even a weight of 0 fails.
  if (Left < 0 || Weight > Left) {
    Left = -1;
    return false;
  }
  Left -= Weight;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Normalize and its steps
// ---------------------------------------------------------------------------

bool DrawingModel::Normalize(bool AllLayers) {
  // Inserts that name no block (an unknown block name) cannot be placed.
  for (BlockRecord& B : Blocks) {
    // Every block is cleaned, model space included; IsBlock decides which indices still name a
    // block.
    std::vector<InsertEntity>& Inserts = B.Entities.Inserts;
    Inserts.erase(std::remove_if(Inserts.begin(), Inserts.end(),
                                 [this](const InsertEntity& I) { return !IsBlock(I.BlockIndex); }),
                  Inserts.end());
  }
  // Order matters: unreachable blocks go first and blank texts next, so DeleteEmptyBlocks also
  // removes blocks that held nothing but blank texts.
  DeleteUnreachableBlocks();
  DeleteEmptyTexts();
  DeleteEmptyBlocks();
  // If ExpansionFits fails, Normalize stops with the blocks cleaned but nothing exploded, moved or
  // copied.
  if (!ExpansionFits())
    return false;
  // One budget for the three copying steps: what ExplodeNestedInserts spends is gone for the other
  // two, and once one step is refused, every later Grant fails too.
  int64_t Left = EntityBudget;
  // Each result is stored before the final &&, so all three steps run even when an earlier one
  // comes back partial.
  const bool Exploded = ExplodeNestedInserts(Left);
  const bool Moved = MoveBlockDimensionsToModel(Left);
  // Exploding empties every other block's insert list and dimensions leave the blocks, so blocks
  // left with nothing are dropped before pruning.
  DeleteEmptyBlocks();
  // Keeps only the blocks some model-space insert names; after exploding, no block needs another
  // through a nested insert.
  PruneBlocksByInserts();
  DeleteEmptyBlocks();
  // Index records each block's position before copies exist; the copies made next take their
  // original's Index.
  for (int32_t B = 0; B < Size(Blocks.size()); ++B)
    Blocks[static_cast<std::size_t>(B)].Index = B;
  const bool Copied = MakeRotatedBlockCopies(Left);
  SortByLength();
  // Extents come last, so they see the baked scales and rotations and the reordered lines.
  ComputeExtents(AllLayers);
  return Exploded && Moved && Copied;
}

void DrawingModel::DeleteUnreachableBlocks() {
  if (Blocks.empty())
    return;
  // Model space is the root; a block not reached from it through inserts is deleted.
  std::vector<bool> Reached(Blocks.size(), false);
  // Depth first from model space; a block is marked before its inserts are
  // followed, so references back to it end there.
  std::vector<int32_t> Pending{0};
  Reached[0] = true;
  while (!Pending.empty()) {
    const int32_t B = Pending.back();
    Pending.pop_back();
    const std::vector<InsertEntity>& Inserts = Blocks[static_cast<std::size_t>(B)].Entities.Inserts;
    // Pushing in reverse makes the stack visit sibling inserts in list order; the order does not
    // change which blocks get reached.
    for (auto It = Inserts.rbegin(); It != Inserts.rend(); ++It) {
      const int32_t Target = It->BlockIndex;
      if (!IsBlock(Target) || Reached[static_cast<std::size_t>(Target)])
        continue;
      Reached[static_cast<std::size_t>(Target)] = true;
      Pending.push_back(Target);
    }
  }
  // Counting down to 1 never deletes model space, and if DeleteBlock shifts the blocks above B,
  // only indices already checked move.
  for (int32_t B = Size(Blocks.size()) - 1; B >= 1; --B)
    if (!Reached[static_cast<std::size_t>(B)])
      DeleteBlock(B);
}

void DrawingModel::DeleteEmptyTexts() {
  for (BlockRecord& B : Blocks) {
    std::vector<TextEntity>& Texts = B.Entities.Texts;
    Texts.erase(std::remove_if(Texts.begin(), Texts.end(),
                               [](const TextEntity& T) { return IsBlankText(T.Text); }),
                Texts.end());
  }
}

// Block 0 keeps its dimensions; every other block loses all of its own.
void DrawingModel::ClearBlockDimensions() {
  for (std::size_t B = 1; B < Blocks.size(); ++B)
    Blocks[B].Entities.Dimensions.clear();
}

bool DrawingModel::MoveBlockDimensionsToModel() {
  // Run alone, the step gets a fresh full budget.
  int64_t Left = EntityBudget;
  return MoveBlockDimensionsToModel(Left);
}

bool DrawingModel::MoveBlockDimensionsToModel(int64_t& Left) {
  bool Whole = true;
  if (!Blocks.empty()) {
    // A copy: the scratch block below may move the lists.
    const std::vector<InsertEntity> Inserts = Blocks[0].Entities.Inserts;
    // Only inserts placed directly in model space bring dimensions over, and each adds its own
    // transformed copy, so a block inserted three times gives three sets.
    for (const InsertEntity& I : Inserts) {
      if (I.BlockIndex <= 0 || !IsBlock(I.BlockIndex) ||
          Blocks[static_cast<std::size_t>(I.BlockIndex)].Entities.Dimensions.empty())
        continue;
      // Own serves only for its size before AddBlock; the copy below indexes Blocks again, since
      // adding a block may move the records.
      const std::vector<DimensionEntity>& Own =
          Blocks[static_cast<std::size_t>(I.BlockIndex)].Entities.Dimensions;
      // The weight is one per dimension.
      if (!Grant(Left, static_cast<int64_t>(Own.size()))) {
        Whole = false;  // more than the budget allows: left out
        continue;
      }
      // The scratch block must stay the last block for pop_back to remove it; the transforms run
      // as scale, then rotation, then translation.
      const int32_t Scratch = AddBlock("temp");
      std::vector<DimensionEntity>& Placed = Blocks[static_cast<std::size_t>(Scratch)].Entities.Dimensions;
      Placed = Blocks[static_cast<std::size_t>(I.BlockIndex)].Entities.Dimensions;
      // Exact comparisons: only a scale of exactly 1 or a rotation of exactly 0 skips its
      // transform.
      if (I.ScaleX != 1 || I.ScaleY != 1)
        ScaleBlock(Scratch, I.ScaleX, I.ScaleY);
      if (I.Rotation != 0)
        RotateBlock(Scratch, I.Rotation);
      TranslateBlock(Scratch, -I.X, -I.Y);
      for (DimensionEntity& D : Placed) {
        // The text is scaled with the block and stands where the reader
        // puts it, at the middle of the dimension line; the measurement
        // stays what the block's dimension measures.
        D.TextHeight *= std::fabs(I.ScaleY);
        // Example: with P0 at (0,0) and P3 at (10,0), the text goes to (5,0).
        D.TextX = (D.P0.X + D.P3.X) / 2;
        D.TextY = (D.P0.Y + D.P3.Y) / 2;
      }
      std::vector<DimensionEntity>& Model = Blocks[0].Entities.Dimensions;
      Model.insert(Model.end(), Placed.begin(), Placed.end());
      Blocks.pop_back();
    }
  }
  // Clearing after the loop drops the dimensions of blocks with no model-space insert, and of
  // refused inserts, instead of leaving them in their blocks.
  ClearBlockDimensions();
  ForgetPointGrids();
  return Whole;
}

void DrawingModel::DeleteEmptyBlocks() {
  // From the top down, as in DeleteUnreachableBlocks; block 0 stays even when it is empty.
  for (int32_t B = Size(Blocks.size()) - 1; B >= 1; --B)
    if (BlockEntityCount(B) == 0)
      DeleteBlock(B);
}

bool DrawingModel::ExplodeNestedInserts() {
  // Run alone, the step gets a fresh full budget.
  int64_t Left = EntityBudget;
  return ExplodeNestedInserts(Left);
}

bool DrawingModel::ExplodeNestedInserts(int64_t& Left) {
  bool Whole = true;
  // Existing is fixed first, so scratch blocks appended below are never targets; model space is
  // not a target either, and its inserts stay as they are.
  const int32_t Existing = Size(Blocks.size());
  for (int32_t Target = 1; Target < Existing; ++Target) {
    // For every insert waiting in the target, the blocks it was carried
    // through; an insert of one of them would repeat the chain for ever.
    std::vector<std::vector<int32_t>> Chains(
        Blocks[static_cast<std::size_t>(Target)].Entities.Inserts.size(),
        std::vector<int32_t>{Target});
    // The target's insert list works as a stack: the last insert is taken off and the inserts it
    // carries are pushed on, so the loop ends only when the target holds no insert.
    while (!Blocks[static_cast<std::size_t>(Target)].Entities.Inserts.empty()) {
      // Copied by value, since the list is popped and later grown.
      const InsertEntity I = Blocks[static_cast<std::size_t>(Target)].Entities.Inserts.back();
      std::vector<int32_t> Chain = std::move(Chains.back());
      Chains.pop_back();
      Blocks[static_cast<std::size_t>(Target)].Entities.Inserts.pop_back();
      const int32_t Source = I.BlockIndex;
      // Example: block 2 inserts block 3, which inserts block 2; the insert of 3 is exploded with
      // chain {2, 3}, and the insert of 2 it carries is then found in its chain and dropped.
      if (!IsBlock(Source) || std::find(Chain.begin(), Chain.end(), Source) != Chain.end())
        continue;  // no block, or the insert closing a cycle: dropped
      // The whole source block is charged, its nested inserts included, before anything is copied.
      if (!Grant(Left, CopyWeight(Blocks[static_cast<std::size_t>(Source)].Entities))) {
        Whole = false;  // more than the budget allows: dropped as well
        continue;
      }

      // The scratch block is the last one, so the pop_back below removes exactly it.
      const int32_t Scratch = AddBlock("temp");
      MergeEntities(Blocks[static_cast<std::size_t>(Scratch)].Entities,
                    Blocks[static_cast<std::size_t>(Source)].Entities);
      std::vector<InsertEntity>& Carried = Blocks[static_cast<std::size_t>(Scratch)].Entities.Inserts;
      const bool Scaled = I.ScaleX != 1 || I.ScaleY != 1;
      const bool Rotated = I.Rotation != 0;
      if (Scaled) {
        ScaleBlock(Scratch, I.ScaleX, I.ScaleY);
        // Inserts brought along take the same scale; a mirror turns them back.
        const bool Mirror = (I.ScaleX < 0) != (I.ScaleY < 0);
        for (InsertEntity& C : Carried) {
          C.X *= I.ScaleX;
          C.Y *= I.ScaleY;
          C.ScaleX *= I.ScaleX;
          C.ScaleY *= I.ScaleY;
          if (Mirror)
            C.Rotation = -C.Rotation;
        }
      }
      if (Rotated) {
        RotateBlock(Scratch, I.Rotation);
        // Carried insert points turn by the same angle as the block's contents, and their own
        // rotations add that angle.
        for (InsertEntity& C : Carried) {
          RotatePoint(C.X, C.Y, I.Rotation);
          C.Rotation += I.Rotation;
        }
      }
      TranslateBlock(Scratch, -I.X, -I.Y);
      // Carried points get the insert point added last, after the scaling and rotation above.
      for (InsertEntity& C : Carried) {
        C.X += I.X;
        C.Y += I.Y;
      }

      // Each carried insert gets the chain extended by Source. Chains stays aligned with the
      // insert list only if MergeEntities appends the scratch inserts at the end in their order.
      Chain.push_back(Source);
      Chains.insert(Chains.end(), Carried.size(), Chain);
      MergeEntities(Blocks[static_cast<std::size_t>(Target)].Entities,
                    Blocks[static_cast<std::size_t>(Scratch)].Entities);
      Blocks.pop_back();
      ForgetPointGrids();
    }
  }
  return Whole;
}

void DrawingModel::SortInserts() {
  if (Blocks.empty())
    return;
  std::vector<InsertEntity>& Inserts = Blocks[0].Entities.Inserts;
  // Keys and Positions run in parallel; SortStrings orders Positions by the key strings, and the
  // list is rebuilt in that order.
  std::vector<std::string> Keys;
  std::vector<int32_t> Positions;
  Keys.reserve(Inserts.size());
  Positions.reserve(Inserts.size());
  // Inserts mostly share a few blocks, turns and scales: a key is made once.
  ShapeMemo<7, std::string> Made;
  for (std::size_t P = 0; P < Inserts.size(); ++P) {
    const InsertEntity& I = Inserts[P];
    ShapeMemo<7, std::string>::Key Bits;
    // The memo key is the raw bits of the block index and of the three values, so only bit-for-bit
    // equal inserts share one key string.
    Bits[0] = static_cast<uint32_t>(I.BlockIndex);
    PutBits(I.Rotation, Bits[1], Bits[2]);
    PutBits(I.ScaleX, Bits[3], Bits[4]);
    PutBits(I.ScaleY, Bits[5], Bits[6]);
    Keys.push_back(Made.Get(Bits, [&I] {
      // The block index is zero-padded to four digits, so block 12 gives "0012" and string order
      // matches number order there; the rotation field is not padded, and the scales pass through
      // WholeDegrees like the rotation.
      std::string Key = PadLeft(IntToText(I.BlockIndex), '0', 4);
      Key += ';';
      Key += IntToText(WholeDegrees(I.Rotation));
      Key += ';';
      Key += PadLeft(IntToText(WholeDegrees(I.ScaleX)), '0', 5);
      Key += ';';
      Key += PadLeft(IntToText(WholeDegrees(I.ScaleY)), '0', 5);
      return Key;
    }));
    Positions.push_back(static_cast<int32_t>(P));
  }
  // Keys begin with the block index, so sorting brings each block's inserts together;
  // PruneBlocksByInserts and MakeRotatedBlockCopies rely on that grouping.
  SortStrings(Keys, Positions);
  std::vector<InsertEntity> Sorted;
  Sorted.reserve(Inserts.size());
  for (const int32_t P : Positions)
    Sorted.push_back(Inserts[static_cast<std::size_t>(P)]);
  Inserts = std::move(Sorted);
}

void DrawingModel::PruneBlocksByInserts() {
  if (Blocks.empty())
    return;
  SortInserts();
  // After sorting, inserts of one block are adjacent, so a comparison with the last entry keeps
  // Used free of repeats.
  std::vector<int32_t> Used;
  for (const InsertEntity& I : Blocks[0].Entities.Inserts)
    if (Used.empty() || Used.back() != I.BlockIndex)
      Used.push_back(I.BlockIndex);
  // Downwards: deleting a block renumbers only references to higher blocks.
  for (int32_t B = Size(Blocks.size()) - 1; B >= 1; --B)
    if (std::find(Used.begin(), Used.end(), B) == Used.end())
      DeleteBlock(B);
}

namespace {

// The order of the passes in MakeRotatedBlockCopies: Y scale, then X scale, then rotation.
enum class ScalePass { ScaleY, ScaleX, Rotation };

long double PassScale(const InsertEntity& I, ScalePass Pass) {
  // The rotation pass also gets ScaleY here, but that pass compares whole degrees and never uses
  // this value.
  return Pass == ScalePass::ScaleX ? I.ScaleX : I.ScaleY;
}

}  // namespace

bool DrawingModel::MakeRotatedBlockCopies() {
  // Run alone, the step gets a fresh full budget.
  int64_t Left = EntityBudget;
  return MakeRotatedBlockCopies(Left);
}

bool DrawingModel::MakeRotatedBlockCopies(int64_t& Left) {
  // Without model space there is no insert to bake, which counts as whole.
  if (Blocks.empty())
    return true;
  // An insert whose copy the budget refuses; the inserts that would share
  // its copy take this mark from it, and all go before the value is applied.
  constexpr int32_t kRefused = std::numeric_limits<int32_t>::min();
  bool Whole = true;

  // 1. Anchors: the first group of each block whose inserts are all rotated
  //    must still leave the block itself unrotated.
  SortInserts();
  {
    std::vector<InsertEntity>& Inserts = Blocks[0].Entities.Inserts;
    // Count is fixed first, so the anchors appended here are not walked themselves.
    const std::size_t Count = Inserts.size();
    int32_t Previous = -1;
    for (std::size_t P = 0; P < Count; ++P) {
      // A copy, because push_back may reallocate the list a reference would point into.
      const InsertEntity I = Inserts[P];
      // Only each block's first insert in sorted order is tested; a block whose first insert is
      // unrotated needs no anchor.
      if (I.BlockIndex != Previous && WholeDegrees(I.Rotation) != 0) {
        InsertEntity Anchor;
        // The anchor takes the insert's scales, so the scale passes treat both alike. Its rotation
        // of 0 keeps its group on the original block in the rotation pass. It sits on kAnchorLayer
        // so the last step can find it.
        Anchor.Colour = 0;
        Anchor.BlockIndex = I.BlockIndex;
        Anchor.ScaleX = Anchor.ScaleXAsRead = I.ScaleX;
        Anchor.ScaleY = Anchor.ScaleYAsRead = I.ScaleY;
        Anchor.ScaleZ = I.ScaleZ;
        Anchor.Rotation = 0;
        Anchor.Layer = kAnchorLayer;
        Inserts.push_back(Anchor);
      }
      Previous = I.BlockIndex;
    }
  }

  // 2. One pass per value: copy blocks so that every distinct value gets a
  //    block of its own, then bake the value into that block.
  for (const ScalePass Pass : {ScalePass::ScaleY, ScalePass::ScaleX, ScalePass::Rotation}) {
    // Copy step.
    int32_t PreviousBlock = -1;
    // Starting values for the comparison with the insert before; the P > 0 test below also keeps
    // the first insert from matching them.
    int32_t PreviousDegrees = -999;
    long double PreviousScale = -1;
    SortInserts();
    // Indexed afresh on each use, since AddBlock below may move the block records and the insert
    // list with them.
    for (std::size_t P = 0; P < Blocks[0].Entities.Inserts.size(); ++P) {
      InsertEntity& I = Blocks[0].Entities.Inserts[P];
      const int32_t Degrees = WholeDegrees(I.Rotation);
      const bool SameValue = Pass == ScalePass::Rotation
                                 ? Degrees == PreviousDegrees
                                 : NearlyEqual(100, PreviousScale, PassScale(I, Pass));
      // Same block and same value as the insert before: this insert shares that insert's block,
      // which may already be a copy or the refusal mark.
      if (I.BlockIndex == PreviousBlock && SameValue && P > 0) {
        I.BlockIndex = Blocks[0].Entities.Inserts[P - 1].BlockIndex;
      } else if (I.BlockIndex == PreviousBlock && IsBlock(I.BlockIndex) &&
                 !Grant(Left,
                        CopyWeight(Blocks[static_cast<std::size_t>(I.BlockIndex)].Entities))) {
        I.BlockIndex = kRefused;
        Whole = false;
      } else if (I.BlockIndex == PreviousBlock && IsBlock(I.BlockIndex)) {
        const int32_t Original = I.BlockIndex;
        const std::string Name =
            Blocks[static_cast<std::size_t>(Original)].Name + IntToText(Size(Blocks.size()));
        const int32_t Copy = AddBlock(Name);
        Blocks[static_cast<std::size_t>(Copy)].Index =
            Blocks[static_cast<std::size_t>(Original)].Index;
        MergeEntities(Blocks[static_cast<std::size_t>(Copy)].Entities,
                      Blocks[static_cast<std::size_t>(Original)].Entities);
        SetEntitiesBlock(Copy, Copy);
        Blocks[0].Entities.Inserts[P].BlockIndex = Copy;
      } else {
        // A new block starts a group, and its first insert keeps the original block.
        PreviousBlock = I.BlockIndex;
      }
      PreviousDegrees = Degrees;
      PreviousScale = PassScale(Blocks[0].Entities.Inserts[P], Pass);
    }
    // Refused inserts are deleted at the end of each copy step, so later passes never meet
    // kRefused.
    if (!Whole) {
      std::vector<InsertEntity>& Inserts = Blocks[0].Entities.Inserts;
      Inserts.erase(std::remove_if(Inserts.begin(), Inserts.end(),
                                   [](const InsertEntity& I) { return I.BlockIndex == kRefused; }),
                    Inserts.end());
    }

    // Apply step.
    PreviousBlock = -1;
    PreviousDegrees = -999;
    PreviousScale = -1;
    // Sorting again groups the inserts by their new block indices.
    SortInserts();
    // Both scales are applied together, in the X pass, when every block
    // has one pair of them: a block scaled in two steps would look scaled
    // unevenly in between, and its circles would stop being circles.
    if (Pass == ScalePass::ScaleY)
      continue;
    long double PreviousScaleY = -1;
    for (InsertEntity& I : Blocks[0].Entities.Inserts) {
      const int32_t Degrees = WholeDegrees(I.Rotation);
      const long double Scale = PassScale(I, Pass);
      // In the X pass, Needed and Changed look at both scales, since the Y pass applied nothing.
      const bool Needed = Pass == ScalePass::Rotation
                              ? Degrees != 0
                              : !NearlyEqual(100, 1, Scale) || !NearlyEqual(100, 1, I.ScaleY);
      const bool Changed = Pass == ScalePass::Rotation
                               ? Degrees != PreviousDegrees
                               : !NearlyEqual(100, PreviousScale, Scale) ||
                                     !NearlyEqual(100, PreviousScaleY, I.ScaleY);
      // A block is changed once per group: at its first insert, or where the value differs from
      // the insert before. A scale NearlyEqual to 1 is passed as exactly 1, so that axis stays as
      // it is.
      if (Needed && (I.BlockIndex != PreviousBlock || Changed)) {
        switch (Pass) {
          case ScalePass::Rotation:
            RotateBlock(I.BlockIndex, I.Rotation);
            break;
          case ScalePass::ScaleX:
          case ScalePass::ScaleY:
            ScaleBlock(I.BlockIndex, NearlyEqual(100, 1, I.ScaleX) ? 1 : I.ScaleX,
                       NearlyEqual(100, 1, I.ScaleY) ? 1 : I.ScaleY);
            break;
        }
      }
      PreviousBlock = I.BlockIndex;
      PreviousDegrees = Degrees;
      PreviousScale = Scale;
      PreviousScaleY = I.ScaleY;
      // Every insert, whether applied or not, leaves the pass with its value reset: after the X
      // pass every scale is 1, and after the rotation pass every rotation is 0.
      switch (Pass) {
        case ScalePass::Rotation:
          I.Rotation = 0;
          break;
        case ScalePass::ScaleX:
        case ScalePass::ScaleY:
          I.ScaleX = 1;
          I.ScaleY = 1;
          break;
      }
    }
  }

  // 5. Block sizes, over every layer.
  for (int32_t B = 1; B < Size(Blocks.size()); ++B)
    MeasureBlock(B);

  // 6. The anchors go.
  std::vector<InsertEntity>& Inserts = Blocks[0].Entities.Inserts;
  // The anchors leave only after every pass, so they keep their blocks on the original value
  // throughout.
  Inserts.erase(std::remove_if(Inserts.begin(), Inserts.end(),
                               [](const InsertEntity& I) { return I.Layer == kAnchorLayer; }),
                Inserts.end());
  return Whole;
}

void DrawingModel::MeasureBlock(int32_t Block) {
  if (Block < 1 || !IsBlock(Block))
    return;
  // IgnoreLayerState is set for the call and then restored, so hidden layers count and the
  // caller's setting survives.
  const bool Ignore = IgnoreLayerState;
  IgnoreLayerState = true;
  long double MinX = kInf, MinY = kInf, MaxX = -kInf, MaxY = -kInf;
  BlockExtents(true, Block, MinX, MinY, MaxX, MaxY);
  IgnoreLayerState = Ignore;
  // A block with nothing to bound keeps the infinite starting values, and these become 0.
  if (std::isinf(MinX))
    MinX = 0;
  if (std::isinf(MinY))
    MinY = 0;
  if (std::isinf(MaxX))
    MaxX = 0;
  if (std::isinf(MaxY))
    MaxY = 0;
  BlockRecord& B = Blocks[static_cast<std::size_t>(Block)];
  B.Width = MaxX - MinX;
  B.Height = MaxY - MinY;
  // A zero span becomes 0.1: a block holding a single point is 0.1 by 0.1, and one holding a
  // horizontal line is 0.1 high.
  if (B.Width == 0)
    B.Width = 0.1L;
  if (B.Height == 0)
    B.Height = 0.1L;
}

void DrawingModel::SortByLength() {
  // Model space keeps its order; only the lines and polylines of other blocks are reordered,
  // longest first.
  for (std::size_t B = 1; B < Blocks.size(); ++B) {
    EntityLists& E = Blocks[B].Entities;
    {
      std::vector<int32_t> Keys, Positions;
      for (std::size_t P = 0; P < E.Lines.size(); ++P) {
        const LineEntity& L = E.Lines[P];
        // Example: a line from (0,0) to (3,4) is 5 long and gets key 500.
        const long double Length = PointDistanceAt(Precision, L.X1, L.Y1, L.X2, L.Y2);
        Keys.push_back(LengthKey(Length));
        Positions.push_back(static_cast<int32_t>(P));
      }
      SortIntegers(Keys, Positions);
      RebuildReversed(E.Lines, Positions);
    }
    {
      std::vector<int32_t> Keys, Positions;
      for (std::size_t P = 0; P < E.Polylines.size(); ++P) {
        const std::vector<PolylineVertex>& V = E.Polylines[P].Vertices;
        // A polyline's length sums the straight segments between consecutive vertices; bulges and
        // any closing segment are not counted, and a single vertex gives 0.
        long double Length = 0;
        for (std::size_t J = 1; J < V.size(); ++J)
          Length += PointDistanceAt(Precision, V[J - 1].X, V[J - 1].Y, V[J].X, V[J].Y);
        Keys.push_back(LengthKey(Length));
        Positions.push_back(static_cast<int32_t>(P));
      }
      SortIntegers(Keys, Positions);
      RebuildReversed(E.Polylines, Positions);
    }
  }
}

// ---------------------------------------------------------------------------
// Extents
// ---------------------------------------------------------------------------

void DrawingModel::ComputeExtents(bool AllLayers) {
  // ±1e18 start the box, and any side still beyond ±1e17 at the end counts as untouched.
  Xmax = -1e18L;
  Ymax = -1e18L;
  Xmin = 1e18L;
  Ymin = 1e18L;
  const auto Widen = [this](long double MinX, long double MinY, long double MaxX,
                            long double MaxY) {
    if (MinX < Xmin)
      Xmin = MinX;
    if (MinY < Ymin)
      Ymin = MinY;
    if (MaxX > Xmax)
      Xmax = MaxX;
    if (MaxY > Ymax)
      Ymax = MaxY;
  };
  // Only model space is measured directly; blocks count only through its inserts.
  if (!Blocks.empty() && BlockEntityCount(0) > 0) {
    long double MinX = kInf, MinY = kInf, MaxX = -kInf, MaxY = -kInf;
    BlockExtents(AllLayers, 0, MinX, MinY, MaxX, MaxY);
    Widen(MinX, MinY, MaxX, MaxY);
    // InsertBoxes measures each block once with all layers counting, then maps that box through
    // each insert.
    InsertBoxes Boxes(*this);
    for (const InsertEntity& In : Blocks[0].Entities.Inserts) {
      // An insert on a layer that is off is skipped even when AllLayers is set.
      if (!LayerIsOn(In.Layer))
        continue;
      MinX = kInf;
      MinY = kInf;
      MaxX = -kInf;
      MaxY = -kInf;
      Boxes.Place(In, MinX, MinY, MaxX, MaxY);
      Widen(MinX, MinY, MaxX, MaxY);
    }
  }
  // Nothing measured: each axis falls back to 0..10.
  if (Xmin > 1e17L)
    Xmin = 0;
  if (Ymin > 1e17L)
    Ymin = 0;
  if (Xmax < -1e17L)
    Xmax = 10;
  if (Ymax < -1e17L)
    Ymax = 10;
}

void DrawingModel::BlockExtents(bool AllLayers, int32_t Block, long double& MinX, long double& MinY,
                           long double& MaxX, long double& MaxY) const {
  // An invalid block leaves the box as the caller set it.
  if (!IsBlock(Block))
    return;
  const EntityLists& E = Blocks[static_cast<std::size_t>(Block)].Entities;
  // With AllLayers or IgnoreLayerState set, every entity counts.
  const auto Counts = [&](int32_t Layer) {
    return AllLayers || IgnoreLayerState || LayerIsOn(Layer);
  };
  const auto Add = [&](long double X, long double Y) { GrowBox(MinX, MinY, MaxX, MaxY, X, Y); };
  const auto F = [](long double V) { return static_cast<float>(V); };
  ShapeMemo<1, ArcEndAngles> ArcMemo;
  ShapeMemo<10, EllipseExtentOffsets> EllipseMemo;
  // Arc angles are memoized by the bit patterns of the two float angles.
  const auto AnglesOf = [&ArcMemo](float Start, float End) -> const ArcEndAngles& {
    uint32_t S, En;
    std::memcpy(&S, &Start, 4);
    std::memcpy(&En, &End, 4);
    return ArcMemo.Get({uint64_t{S} << 32 | En}, [&] { return ArcAngles(Start, End); });
  };

  for (const PointEntity& P : E.Points)
    if (Counts(P.Layer))
      Add(P.X, P.Y);
  for (const LineEntity& L : E.Lines)
    if (Counts(L.Layer)) {
      Add(L.X1, L.Y1);
      Add(L.X2, L.Y2);
    }
  for (const RectangleEntity& R : E.Rectangles)
    if (Counts(R.Layer)) {
      Add(R.X1, R.Y1);
      Add(R.X2, R.Y2);
    }
  for (const MultilineEntity& M : E.MLines)
    if (Counts(M.Layer))
      for (const MultilinePoint& V : M.Vertices)
        Add(V.X, V.Y);
  for (const PolylineEntity& P : E.Polylines) {
    if (!Counts(P.Layer))
      continue;
    const std::vector<PolylineVertex>& V = P.Vertices;
    for (std::size_t J = 0; J < V.size(); ++J) {
      // A bulge on the last vertex has no segment to bend, so that vertex counts as a plain point.
      if (V[J].Bulge != 0 && J + 1 < V.size()) {
        long double CX, CY, R, Start, End;
        ArcFromBulge(V[J].X, V[J].Y, V[J + 1].X, V[J + 1].Y, V[J].Bulge, CX, CY, R, Start, End,
                     Precision);
        GrowBoxByArcAngles(MinX, MinY, MaxX, MaxY, F(CX), F(CY), F(R), AnglesOf(F(Start), F(End)));
      } else {
        Add(V[J].X, V[J].Y);
      }
    }
  }
  for (const DimensionEntity& D : E.Dimensions)
    if (Counts(D.Layer)) {
      Add(D.P0.X, D.P0.Y);
      Add(D.P1.X, D.P1.Y);
      Add(D.P2.X, D.P2.Y);
      Add(D.P3.X, D.P3.Y);
    }
  for (const CircleEntity& C : E.Circles)
    if (Counts(C.Layer)) {
      // A circle is bounded by the square around it.
      Add(C.X - C.Radius, C.Y - C.Radius);
      Add(C.X + C.Radius, C.Y + C.Radius);
    }
  // Texts mostly share a few rotations: their sines and cosines are taken
  // again only when the angle changes.
  long double LastA = 0, CosA = 1, SinA = 0, CosDrop = std::cos(-kPi / 2),
              SinDrop = std::sin(-kPi / 2);
  for (const TextEntity& T : E.Texts) {
    if (!Counts(T.Layer))
      continue;
    const long double A = DegToRad(F(T.Rotation));
    // Comparing signbit too keeps a result cached for +0 from serving -0. A NaN angle never
    // matches and is recomputed each time. The starting values are those for an angle of +0.
    if (!(A == LastA && std::signbit(A) == std::signbit(LastA))) {
      const long double Drop = A - kPi / 2;
      LastA = A;
      CosA = std::cos(A);
      SinA = std::sin(A);
      CosDrop = std::cos(Drop);
      SinDrop = std::sin(Drop);
    }
    // Width is estimated as one text height per character. Example: "ABC" of height 2 at (0,0)
    // with rotation 0 gives corners (0,0), (6,0), (0,-2) and (6,-2).
    const long double W = static_cast<long double>(T.Text.size()) * T.Height;
    const long double EndX = T.X + W * CosA;
    const long double EndY = T.Y + W * SinA;
    const long double DownX = T.Height * CosDrop;
    const long double DownY = T.Height * SinDrop;
    Add(T.X, T.Y);
    Add(EndX, EndY);
    Add(T.X + DownX, T.Y + DownY);
    Add(EndX + DownX, EndY + DownY);
  }
  for (const ArcEntity& A : E.Arcs)
    if (Counts(A.Layer))
      GrowBoxByArcAngles(MinX, MinY, MaxX, MaxY, F(A.X), F(A.Y), F(A.Radius),
                         AnglesOf(F(A.StartAngle), F(A.EndAngle)));
  // Shapes that recur are worked out once: the memory answers with the very
  // values the computation gives.
  const auto Stretch = [](long double Low, long double High, long double& Min, long double& Max) {
    if (Low < Min)
      Min = Low;
    if (High > Max)
      Max = High;
  };
  for (const EllipseEntity& El : E.Ellipses) {
    if (!Counts(El.Layer))
      continue;
    // The key holds the five shape values but not the centre, so equal ellipses at different
    // places share one set of offsets, added to each centre.
    ShapeMemo<10, EllipseExtentOffsets>::Key Key;
    const long double Shape[] = {El.MajorRadius, El.MinorRadius, El.Rotation, El.StartAngle,
                                 El.EndAngle};
    for (std::size_t I = 0; I < 5; ++I)
      PutBits(Shape[I], Key[2 * I], Key[2 * I + 1]);
    const EllipseExtentOffsets& O = EllipseMemo.Get(Key, [&] { return EllipseOffsets(El); });
    for (int End = 0; End < 2; ++End)
      Add(El.X + O.EndDx[End], El.Y + O.EndDy[End]);
    if (O.WalkX)
      Stretch(El.X + O.LoX, El.X + O.HiX, MinX, MaxX);
    if (O.WalkY)
      Stretch(El.Y + O.LoY, El.Y + O.HiY, MinY, MaxY);
    for (int32_t Q = 0; Q < O.Quarters; ++Q)
      Add(El.X + O.QuarterDx[Q], El.Y + O.QuarterDy[Q]);
  }
}

// One box slot per block, sized to the block count at construction.
InsertBoxes::InsertBoxes(const DrawingModel& Model)
    : Model_(Model), Boxes_(Model.Blocks.size()), Known_(Model.Blocks.size(), false) {}

void InsertBoxes::Place(const InsertEntity& Insert, long double& MinX, long double& MinY,
                        long double& MaxX, long double& MaxY) {
  // A block without entities leaves the box as passed in.
  if (Model_.BlockEntityCount(Insert.BlockIndex) < 1)
    return;
  const auto B = static_cast<std::size_t>(Insert.BlockIndex);
  // Computed once per block with all layers counting, then copied out and mapped through each
  // insert.
  if (!Known_[B]) {
    Boxes_[B] = {kInf, kInf, -kInf, -kInf};
    Model_.BlockExtents(true, Insert.BlockIndex, Boxes_[B][0], Boxes_[B][1], Boxes_[B][2],
                        Boxes_[B][3]);
    Known_[B] = true;
  }
  MinX = Boxes_[B][0];
  MinY = Boxes_[B][1];
  MaxX = Boxes_[B][2];
  MaxY = Boxes_[B][3];
  Model_.PlaceBlockBox(Insert, MinX, MinY, MaxX, MaxY);
}

void DrawingModel::InsertExtents(int32_t Insert, long double& MinX, long double& MinY, long double& MaxX,
                            long double& MaxY) const {
  MinX = kInf;
  MinY = kInf;
  MaxX = -kInf;
  MaxY = -kInf;
  // Insert indexes model space's insert list; an out-of-range index or an empty block returns the
  // infinite box.
  if (Blocks.empty() || Insert < 0 || Insert >= Size(Blocks[0].Entities.Inserts.size()))
    return;
  const InsertEntity& I = Blocks[0].Entities.Inserts[static_cast<std::size_t>(Insert)];
  if (BlockEntityCount(I.BlockIndex) < 1)
    return;
  BlockExtents(true, I.BlockIndex, MinX, MinY, MaxX, MaxY);
  PlaceBlockBox(I, MinX, MinY, MaxX, MaxY);
}

void DrawingModel::PlaceBlockBox(const InsertEntity& I, long double& MinX, long double& MinY,
                            long double& MaxX, long double& MaxY) const {
  // An empty box, with MinX still infinite, is left as it is.
  if (MinX == kInf)
    return;
  // Only the two stored corners are mapped; OrderPair then restores min-max order on each axis,
  // since a rotation or a negative scale can swap them.
  TransformByInsert(MinX, MinY, I.X, I.Y, I.Rotation, I.ScaleX, I.ScaleY, Precision);
  TransformByInsert(MaxX, MaxY, I.X, I.Y, I.Rotation, I.ScaleX, I.ScaleY, Precision);
  OrderPair(MinX, MaxX);
  OrderPair(MinY, MaxY);
}

void DrawingModel::TransformByInsert(long double& X, long double& Y, long double InsertX,
                                long double InsertY, long double Rotation, long double ScaleX,
                                long double ScaleY, GeometryPrecision Precision) {
  // Scaling comes first; the scaled point is then turned by Rotation about the origin in polar
  // form, keeping its distance R, and moved to the insert point.
  X *= ScaleX;
  Y *= ScaleY;
  const long double A = LineAngle(0, 0, X, Y) + Rotation;
  const long double R = PointDistanceAt(Precision, 0, 0, X, std::fabs(Y));
  X = InsertX + R * std::cos(A);
  Y = InsertY + R * std::sin(A);
}

void DrawingModel::GrowBox(long double& MinX, long double& MinY, long double& MaxX, long double& MaxY,
                      long double X, long double Y) {
  // Four separate tests rather than else-if: against an empty box of ±infinity, the first point
  // must set both min and max.
  if (X < MinX)
    MinX = X;
  if (Y < MinY)
    MinY = Y;
  if (X > MaxX)
    MaxX = X;
  if (Y > MaxY)
    MaxY = Y;
}

void DrawingModel::GrowBoxByArc(long double& MinX, long double& MinY, long double& MaxX,
                           long double& MaxY, float CenterX, float CenterY, float Radius,
                           float Start, float End) {
  // Computes the arc angles directly, without the memo BlockExtents uses.
  GrowBoxByArcAngles(MinX, MinY, MaxX, MaxY, CenterX, CenterY, Radius, ArcAngles(Start, End));
}

long double DrawingModel::EllipsePointAt(long double& Dx, long double& Dy, long double Angle,
                                    long double Offset, long double K, long double Major,
                                    long double Minor) {
  // With K = Major²·Minor², R is the ellipse's radius at angle S from its major axis: Major 2,
  // Minor 1, K 4 and S 0 give A 0, B 1 and R 2. The offset is laid off along Angle, not S.
  const long double S = Angle + Offset;
  const long double A = Major * std::sin(S);
  const long double B = Minor * std::cos(S);
  const long double Den = A * A + B * B;
  const long double R = Den > 0 ? std::sqrt(K / Den) : 0;  // a degenerate ellipse is its centre
  Dx = R * std::cos(Angle);
  Dy = R * std::sin(Angle);
  return R;
}

}  // namespace tvx
