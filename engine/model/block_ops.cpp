/*
 * Transforms the entity lists held in the model's blocks in place and counts their entities and
 * table rows. Merge, delete, translate, rotate and scale call ForgetPointGrids once the lists have
 * changed, and an index that fails IsBlock makes them do nothing and makes the counts return 0.
 * Move, rotate and scale reach coordinates through ForEachPosition; rotate and scale then fix
 * angles, radii and heights list by list. Deleting a block renumbers the BlockIndex of the
 * remaining inserts so they keep naming the same blocks. Row counts weigh each entity by its
 * segments or a fixed number and skip splines; the visible counts also skip inserts and entities
 * on layers that are off.
 */
#include "engine/model/block_ops.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "engine/model/geometry.h"
#include "engine/model/scaled_shapes.h"

namespace tvx {

namespace {

// Narrows a container size to the int32_t that the count methods return.
int32_t Size(std::size_t N) {
  return static_cast<int32_t>(N);
}

// Every position the entities hold (inserts aside), for the block transforms.
template <typename Fn>
void ForEachPosition(EntityLists& E, Fn At) {
  for (PointEntity& P : E.Points)
    At(P.X, P.Y);
  for (LineEntity& L : E.Lines) {
    At(L.X1, L.Y1);
    At(L.X2, L.Y2);
  }
  for (RectangleEntity& R : E.Rectangles) {
    At(R.X1, R.Y1);
    At(R.X2, R.Y2);
  }
  for (PolylineEntity& P : E.Polylines)
    for (PolylineVertex& V : P.Vertices)
      At(V.X, V.Y);
  for (MultilineEntity& M : E.MLines)
    for (MultilinePoint& V : M.Vertices)
      At(V.X, V.Y);
  for (EllipseEntity& El : E.Ellipses)
    At(El.X, El.Y);
  for (ArcEntity& A : E.Arcs)
    At(A.X, A.Y);
  for (CircleEntity& C : E.Circles)
    At(C.X, C.Y);
  for (TextEntity& T : E.Texts)
    At(T.X, T.Y);
  for (AttributeEntity& A : E.Attributes)
    At(A.X, A.Y);
  for (DimensionEntity& D : E.Dimensions) {
    At(D.P0.X, D.P0.Y);
    At(D.P1.X, D.P1.Y);
    At(D.P2.X, D.P2.Y);
    At(D.P3.X, D.P3.Y);
  }
}

}  // namespace

void DrawingModel::MergeEntities(EntityLists& Target, const EntityLists& Source) {
  // std::vector::insert may not take a range from the vector itself, so a self-merge copies the
  // source first; the result doubles every list except splines.
  if (&Target == &Source) {
    const EntityLists Copy = Source;  // appending a list to itself
    MergeEntities(Target, Copy);
    return;
  }
  // Each Target list gets the matching Source list appended after its own entries, so the indexes
  // of existing entries do not change.
  ForEachEntityList(
      [](auto& To, const auto& From) {
        if constexpr (!std::is_same_v<EntityOf<decltype(To)>, SplineEntity>)  // splines stay behind
          To.insert(To.end(), From.begin(), From.end());
      },
      Target, Source);
  ForgetPointGrids();
}

void DrawingModel::DeleteBlock(int32_t Block) {
  if (!IsBlock(Block))
    return;
  // Erasing shifts every later block down one slot, so inserts must follow: deleting block 2
  // removes inserts of block 2 and turns inserts of block 3 into block 2.
  Blocks.erase(Blocks.begin() + Block);
  for (BlockRecord& B : Blocks) {
    std::vector<InsertEntity>& Inserts = B.Entities.Inserts;
    Inserts.erase(std::remove_if(Inserts.begin(), Inserts.end(),
                                 [Block](const InsertEntity& I) { return I.BlockIndex == Block; }),
                  Inserts.end());
    for (InsertEntity& I : Inserts)
      if (I.BlockIndex > Block)
        --I.BlockIndex;
  }
  ForgetPointGrids();
}

void DrawingModel::TranslateBlock(int32_t Block, long double Dx, long double Dy) {
  if (!IsBlock(Block))
    return;
  // Every position moves by (-Dx, -Dy): with Dx = 5, a point at X = 12 ends at X = 7.
  ForEachPosition(Blocks[static_cast<std::size_t>(Block)].Entities,
                  [Dx, Dy](long double& X, long double& Y) {
                    X -= Dx;
                    Y -= Dy;
                  });
  ForgetPointGrids();
}

void DrawingModel::RotatePoint(long double& X, long double& Y, long double Angle) {
  // Counterclockwise rotation about the origin by Angle in radians: (1, 0) turned by pi/2 becomes
  // (0, 1), up to rounding.
  const long double C = std::cos(Angle);
  const long double S = std::sin(Angle);
  const long double NX = X * C - Y * S;
  const long double NY = X * S + Y * C;
  X = NX;
  Y = NY;
}

void DrawingModel::RotateBlock(int32_t Block, long double Angle) {
  if (!IsBlock(Block))
    return;
  BlockRecord& B = Blocks[static_cast<std::size_t>(Block)];
  // The stored rotation is replaced by Angle, not added to; positions turn about the block's
  // origin.
  B.Rotation = Angle;
  EntityLists& E = B.Entities;
  ForEachPosition(E, [Angle](long double& X, long double& Y) { RotatePoint(X, Y, Angle); });
  // Centres of ellipses and arcs were turned with the other positions; these loops update the
  // orientation angles that ForEachPosition does not reach.
  for (EllipseEntity& El : E.Ellipses) {
    El.Rotation += Angle;
    El.StartAngle -= Angle;  // the mirrored form counts against the rotation
    El.EndAngle -= Angle;
  }
  for (ArcEntity& A : E.Arcs) {
    A.StartAngle += Angle;
    A.EndAngle += Angle;
  }
  // Text rotations are held in degrees, so the angle is converted once and reduced into [0, 360).
  const long double Degrees = RadToDeg360(static_cast<float>(Angle));
  for (TextEntity& T : E.Texts)
    T.Rotation += Degrees;
  for (AttributeEntity& A : E.Attributes)
    A.Rotation += Angle;
  ForgetPointGrids();
}

void DrawingModel::ScaleBlock(int32_t Block, long double Sx, long double Sy) {
  if (!IsBlock(Block))
    return;
  EntityLists& E = Blocks[static_cast<std::size_t>(Block)].Entities;
  // Radii and heights use the magnitudes; the signs matter only for the mirroring below.
  const long double AbsX = std::fabs(Sx);
  const long double AbsY = std::fabs(Sy);
  // Scaled unevenly, a round arc is round no more: polyline arcs become
  // straight segments first (their bulges describe the unscaled curve).
  const bool Uneven = std::fabs(AbsX - AbsY) > 1e-12L * std::max(AbsX, AbsY);
  // Uneven means the magnitudes differ by more than a relative 1e-12: Sx = 2, Sy = -2 is even (a
  // mirror), and Sx = 2, Sy = 3 is uneven.
  if (Uneven)
    for (PolylineEntity& P : E.Polylines)
      P.Vertices = FlattenedBulges(P.Vertices, P.Closed);
  ForEachPosition(E, [Sx, Sy](long double& X, long double& Y) {
    X *= Sx;
    Y *= Sy;
  });
  // ... and circles and arcs become ellipses (their centres moved above).
  if (Uneven) {
    // The centres were already scaled above, but the radii were not; the ellipse loop below scales
    // these new ellipses together with the existing ones.
    for (const CircleEntity& C : E.Circles)
      E.Ellipses.push_back(EllipseOfCircle(C));
    for (const ArcEntity& A : E.Arcs)
      E.Ellipses.push_back(EllipseOfArc(A));
    E.Circles.clear();
    E.Arcs.clear();
  }
  // A mirror in one axis turns every arc segment the other way.
  const bool Mirrored = (Sx < 0) != (Sy < 0);
  // Mirrored holds only when exactly one factor is negative; with both negative the figure is
  // turned a half turn and the bulges keep their sign.
  if (Mirrored)
    for (PolylineEntity& P : E.Polylines)
      for (PolylineVertex& V : P.Vertices)
        V.Bulge = -V.Bulge;
  for (EllipseEntity& El : E.Ellipses) {
    // Uneven or negative factors go through ScaledEllipse; a plain positive even scale only
    // multiplies the radii, and in that case AbsX equals AbsY.
    if (Uneven || Sx < 0 || Sy < 0) {
      El = ScaledEllipse(El, Sx, Sy);
    } else {
      El.MajorRadius *= AbsX;
      El.MinorRadius *= AbsY;
    }
  }
  // After an uneven scale the arc and circle lists are empty, so these loops run only for even
  // scales, where AbsX is the single factor.
  for (ArcEntity& A : E.Arcs) {
    if (Sx < 0 || Sy < 0) {
      // Direction gives the angle of the scaled radius vector: with Sx = -1 and Sy = 1, an arc
      // from 0 to pi/2 gets pi and pi/2, and the swap below makes it pi/2 to pi, the mirrored
      // quarter.
      const auto Direction = [&](long double Angle) -> long double {
        return ReduceAngle(static_cast<float>(
            LineAngle(0, 0, Sx * A.Radius * std::cos(Angle), Sy * A.Radius * std::sin(Angle))));
      };
      A.StartAngle = Direction(A.StartAngle);
      A.EndAngle = Direction(A.EndAngle);
      // Each negative factor reverses the sweep once, so with both negative the two swaps cancel,
      // as a half turn requires.
      if (Sx < 0)
        std::swap(A.StartAngle, A.EndAngle);
      if (Sy < 0)
        std::swap(A.StartAngle, A.EndAngle);
    }
    A.Radius *= AbsX;
  }
  for (CircleEntity& C : E.Circles)
    C.Radius *= AbsX;
  for (TextEntity& T : E.Texts) {
    // An even scale without a mirror keeps the rotation and the insertion point and changes only
    // the height.
    if (!Uneven && Sx >= 0 && Sy >= 0) {
      T.Height *= AbsX;
      continue;
    }
    // The baseline runs where the scale takes it, and the height is that of
    // the scaled upright. A text's point is the top of its first letter, a
    // height above the baseline: the baseline's start is what is moved.
    const long double R = T.Rotation * kPi / 180;
    // T.X and T.Y are already scaled, so adding the scaled height along the old upright gives the
    // scaled baseline start; at Rotation 0 with Sy = -1 the start is T.Y + Height.
    const long double StartX = T.X + Sx * std::sin(R) * T.Height;
    const long double StartY = T.Y - Sy * std::cos(R) * T.Height;
    // The height becomes the length of the scaled upright: at Rotation 0 with Sx = 2 and Sy = 3 it
    // is multiplied by hypot(0, 3) = 3.
    T.Height *= std::hypot(Sx * std::sin(R), Sy * std::cos(R));
    // The new rotation is the direction of the scaled baseline (Sx cos R, Sy sin R); atan2 keeps
    // its quadrant.
    const long double Turned = std::atan2(Sy * std::sin(R), Sx * std::cos(R));
    T.Rotation = Turned * 180 / kPi;
    // The point is set one new height above the baseline start, square to the new baseline.
    T.X = StartX - std::sin(Turned) * T.Height;
    T.Y = StartY + std::cos(Turned) * T.Height;
  }
  ForgetPointGrids();
}

void DrawingModel::SetEntitiesBlock(int32_t Block, int32_t Value) {
  if (!IsBlock(Block))
    return;
  // Only lists whose entity type has a Block member are written; the requires expression drops the
  // other lists at compile time.
  ForEachEntityList(
      [Value](auto& List) {
        if constexpr (requires(EntityOf<decltype(List)> X) { X.Block; })
          for (auto& X : List)
            X.Block = Value;
      },
      Blocks[static_cast<std::size_t>(Block)].Entities);
}

// ---------------------------------------------------------------------------
// Counts
// ---------------------------------------------------------------------------

int32_t DrawingModel::BlockShapeCount(int32_t Block) const {
  if (!IsBlock(Block))
    return 0;
  const EntityLists& E = Blocks[static_cast<std::size_t>(Block)].Entities;
  // Shapes are the entities KeptEntityCount counts, less the point entities.
  return Size(KeptEntityCount(E) - E.Points.size());
}

int32_t DrawingModel::BlockEntityCount(int32_t Block) const {
  if (!IsBlock(Block))
    return 0;
  return Size(KeptEntityCount(Blocks[static_cast<std::size_t>(Block)].Entities));
}

int32_t DrawingModel::TotalEntityCount() const {
  int32_t Total = 0;
  // Sums every block, model space at index 0 included.
  for (int32_t B = 0; B < Size(Blocks.size()); ++B)
    Total += BlockEntityCount(B);
  return Total;
}

namespace {

// Rows of one polyline: one per segment, the closing one included.
int32_t RowsOf(const PolylineEntity& P) {
  // An open polyline of N vertices has N - 1 segments and a closed one has N; with no vertices
  // there are 0 rows.
  const int32_t N = static_cast<int32_t>(P.Vertices.size());
  if (P.Closed)
    return N;
  return N > 0 ? N - 1 : 0;
}
// A multiline's centre line: one row per segment, the closing one included.
int32_t RowsOf(const MultilineEntity& M) {
  const int32_t N = static_cast<int32_t>(M.Vertices.size());
  // Closing adds a row only with three or more vertices, so a closed multiline of two vertices has
  // 1 row.
  if (N < 2)
    return 0;
  return M.Closed && N > 2 ? N : N - 1;
}
// Rectangles give 2 rows and dimensions 3; the generic overload, which gives 1, applies only where
// no overload for the type exists.
int32_t RowsOf(const RectangleEntity&) {
  return 2;
}
int32_t RowsOf(const DimensionEntity&) {
  return 3;
}
int32_t RowsOf(const auto&) {
  return 1;
}

// Table rows of the entities for which Counted(entity) holds; splines give none.
template <typename Pred>
int32_t RowsOf(const EntityLists& E, bool WithInserts, Pred Counted) {
  // The plain if compiles for every type because it only returns; returning leaves the lambda for
  // this one list, which skips inserts when WithInserts is false.
  int32_t Rows = 0;
  ForEachEntityList(
      [&](const auto& List) {
        using T = EntityOf<decltype(List)>;
        if constexpr (!std::is_same_v<T, SplineEntity>) {
          if (std::is_same_v<T, InsertEntity> && !WithInserts)
            return;
          for (const T& X : List)
            if (Counted(X))
              Rows += RowsOf(X);
        }
      },
      E);
  return Rows;
}

}  // namespace

int32_t DrawingModel::BlockRowCount(int32_t Block) const {
  if (!IsBlock(Block))
    return 0;
  // Every entity except splines counts, inserts included.
  return RowsOf(Blocks[static_cast<std::size_t>(Block)].Entities, true,
                [](const auto&) { return true; });
}

// Counts only entities whose Layer passes LayerIsOn, so every entity type counted here needs a
// Layer member.
int32_t DrawingModel::VisibleBlockRowCount(int32_t Block) const {
  if (!IsBlock(Block))
    return 0;
  // Inserts are left out of the visible count.
  return RowsOf(Blocks[static_cast<std::size_t>(Block)].Entities, false,
                [this](const auto& X) { return LayerIsOn(X.Layer); });
}

int32_t DrawingModel::RowCount(bool VisibleOnly) const {
  int32_t Rows = 0;
  // The visible mode leaves out, in every block, the inserts and the entities on layers that are
  // off.
  for (int32_t B = 0; B < Size(Blocks.size()); ++B)
    Rows += VisibleOnly ? VisibleBlockRowCount(B) : BlockRowCount(B);
  return Rows;
}

int32_t DrawingModel::UsedBlockCount() const {
  int32_t Used = 0;
  // Block 0 is skipped; a block counts as used when its Index field equals its own position, as a
  // block at position 4 with Index 4 does.
  for (int32_t B = 1; B < Size(Blocks.size()); ++B)
    if (Blocks[static_cast<std::size_t>(B)].Index == B)
      ++Used;
  return Used;
}

int32_t DrawingModel::UsedBlocksRowCount() const {
  int32_t Rows = 0;
  // Selects the same blocks as UsedBlockCount and sums their visible rows, without model space.
  for (int32_t B = 1; B < Size(Blocks.size()); ++B)
    if (Blocks[static_cast<std::size_t>(B)].Index == B)
      Rows += VisibleBlockRowCount(B);
  return Rows;
}

}  // namespace tvx
