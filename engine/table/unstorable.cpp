#include "engine/table/unstorable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/table/drawing_table.h"
#include "engine/table/row_emitters.h"
#include "engine/table/row_writer.h"

namespace tvx {

namespace {

constexpr long double kInf = std::numeric_limits<long double>::infinity();

// Checks values and rows at the coarsest scale with a writer of its own,
// so nothing of the real table is touched.
class FitCheck {
 public:
  FitCheck() : writer_(rows_, MaxTableRows) {
    writer_.AllLayers = true;
    writer_.Scale = CoarsestTableScale;
  }

  // Starts a check: an empty scratch table.
  TableWriter& Fresh() {
    writer_.NextRow = 0;
    writer_.OutOfRange = false;
    writer_.Overflow = false;
    return writer_;
  }
  bool Fits() const { return !writer_.OutOfRange; }

  // Every value times the scale fits a 32-bit cell.
  bool ValuesFit(std::initializer_list<long double> Values) {
    TableWriter& t = Fresh();
    if (rows_.empty())
      rows_.resize(1);
    for (const long double v : Values)
      t.SetScaled(0, DrawingColumn::X, v);
    return Fits();
  }

  // The box of a lone entity fits; an entity that widens no box fits.
  template <typename T>
  bool BoxFits(const T& Entity, std::vector<T> EntityLists::*List) {
    DrawingModel one;
    one.AddBlock("");
    (one.Blocks[0].Entities.*List).push_back(Entity);
    long double minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf;
    one.BlockExtents(true, 0, minX, minY, maxX, maxY);
    if (std::isinf(minX) && std::isinf(minY) && std::isinf(maxX) && std::isinf(maxY))
      return true;
    return ValuesFit({minX, minY, maxX, maxY});
  }

 private:
  BuiltRows rows_;
  TableWriter writer_;
};

// Removes the entities of List that fail Keep, keeping the order of the
// others; returns how many went.
template <typename T, typename Keep>
int32_t RemoveUnless(std::vector<T>& List, Keep keep) {
  const auto end = std::remove_if(List.begin(), List.end(), [&](const T& e) { return !keep(e); });
  const auto removed = static_cast<int32_t>(List.end() - end);
  List.erase(end, List.end());
  return removed;
}

// The entities of one list whose rows (written by Emit) or box do not fit.
template <typename T, typename Emit>
int32_t LeaveOutOf(FitCheck& Check, EntityLists& E, std::vector<T> EntityLists::*List, Emit emit) {
  // The emitters raise nothing of their own; memory running out goes on to
  // the conversion, which reports it.
  return RemoveUnless(E.*List, [&](const T& x) {
    emit(Check.Fresh(), x);
    return Check.Fits() && Check.BoxFits(x, List);
  });
}

// Shapes of one block whose rows or box do not fit.
int32_t LeaveOutShapes(FitCheck& Check, EntityLists& E, int32_t Block) {
  const auto rows = [Block](auto add) {
    return [Block, add](TableWriter& t, const auto& x) { add(t, x, Block); };
  };
  int32_t n = 0;
  n += LeaveOutOf(Check, E, &EntityLists::Lines, rows(AddLineRow));
  n += LeaveOutOf(Check, E, &EntityLists::Polylines, rows(AddPolylineRows));
  n += LeaveOutOf(Check, E, &EntityLists::MLines, rows(AddMultilineRows));
  n += LeaveOutOf(Check, E, &EntityLists::Rectangles, rows(AddRectangleRows));
  n += LeaveOutOf(Check, E, &EntityLists::Arcs, rows(AddArcRow));
  n += LeaveOutOf(Check, E, &EntityLists::Circles, rows(AddCircleRow));
  n += LeaveOutOf(Check, E, &EntityLists::Ellipses, rows(AddEllipseRow));
  n += LeaveOutOf(Check, E, &EntityLists::Texts, rows(AddTextRow));
  n += LeaveOutOf(Check, E, &EntityLists::Dimensions, rows(AddDimensionRows));
  n += LeaveOutOf(Check, E, &EntityLists::Points, rows(AddPointRow));
  return n;
}

}  // namespace

int32_t LeaveOutUnstorableEntities(DrawingModel& Model) {
  if (Model.Blocks.empty())
    return 0;
  FitCheck check;
  int32_t removed = 0;
  const auto blockCount = static_cast<int32_t>(Model.Blocks.size());
  for (int32_t b = 0; b < blockCount; ++b) {
    const int32_t n = LeaveOutShapes(check, Model.Blocks[static_cast<std::size_t>(b)].Entities, b);
    removed += n;
    if (n > 0)
      Model.MeasureBlock(b);
  }

  // A block whose definition row cannot describe it is left out whole.
  std::vector<bool> dropped(static_cast<std::size_t>(blockCount), false);
  for (int32_t b = 1; b < blockCount; ++b) {
    BlockRecord& block = Model.Blocks[static_cast<std::size_t>(b)];
    long double minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf;
    Model.BlockExtents(true, b, minX, minY, maxX, maxY);
    const auto finite = [](long double v) { return std::isinf(v) ? 0.0L : v; };
    if (check.ValuesFit({finite(minX), finite(minY), block.Width, block.Height}))
      continue;
    removed += Model.BlockEntityCount(b);
    block.Entities = EntityLists{};
    Model.MeasureBlock(b);
    dropped[static_cast<std::size_t>(b)] = true;
  }

  // A dropped block goes from the list unless copies still name it, so no
  // empty definition is left behind; its inserts go with it.
  for (int32_t b = blockCount - 1; b >= 1; --b) {
    if (!dropped[static_cast<std::size_t>(b)])
      continue;
    bool named = false;
    for (int32_t c = 1; c < static_cast<int32_t>(Model.Blocks.size()); ++c)
      named = named || (c != b && Model.Blocks[static_cast<std::size_t>(c)].Index == b);
    if (named)
      continue;
    for (const InsertEntity& insert : Model.Blocks[0].Entities.Inserts)
      removed += insert.BlockIndex == b ? 1 : 0;
    Model.DeleteBlock(b);
    dropped.erase(dropped.begin() + b);
    for (BlockRecord& block : Model.Blocks)
      if (block.Index > b)
        --block.Index;
  }

  // Model-space inserts: their position, scales and box.
  const auto blocksLeft = static_cast<int32_t>(Model.Blocks.size());
  std::vector<InsertEntity>& inserts = Model.Blocks[0].Entities.Inserts;
  std::vector<bool> keep(inserts.size(), true);
  for (std::size_t i = 0; i < inserts.size(); ++i) {
    const InsertEntity& insert = inserts[i];
    if (insert.BlockIndex >= 0 && insert.BlockIndex < blocksLeft &&
        dropped[static_cast<std::size_t>(insert.BlockIndex)]) {
      keep[i] = false;
      continue;
    }
    long double minX = kInf, minY = kInf, maxX = -kInf, maxY = -kInf;
    Model.InsertExtents(static_cast<int32_t>(i), minX, minY, maxX, maxY);
    const bool boxed = minX <= maxX && minY <= maxY;
    keep[i] = check.ValuesFit({insert.X, insert.Y, insert.ScaleXAsRead, insert.ScaleYAsRead}) &&
              (!boxed || check.ValuesFit({minX, minY, maxX, maxY}));
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < inserts.size(); ++i)
    if (keep[i])
      inserts[kept++] = inserts[i];
  removed += static_cast<int32_t>(inserts.size() - kept);
  inserts.resize(kept);

  return removed;
}

}  // namespace tvx
