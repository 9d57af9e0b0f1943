#include "engine/model/expansion_estimate.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tvx {

namespace {

int64_t AddCapped(int64_t A, int64_t B) {
  return B > kExpansionCountCap - A ? kExpansionCountCap : A + B;
}

int64_t OwnEntities(const EntityLists& E) {
  return static_cast<int64_t>(KeptEntityCount(E) - E.Inserts.size());
}

}  // namespace

ExpansionEstimate EstimateExpansion(const DrawingModel& Model) {
  ExpansionEstimate Estimate;
  const std::size_t N = Model.Blocks.size();
  if (N == 0)
    return Estimate;
  // Depth first over the inserts, without recursion. An insert of a block
  // still being walked closes a cycle and is left out; what remains has no
  // cycle, and each of its chains of inserts names every block once, which
  // is a chain the expansion copies in full. A block's count is taken when
  // its walk ends: every block it inserts that counts has ended before.
  enum class VisitState : uint8_t { Unseen, Walking, Done };
  std::vector<VisitState> State(N, VisitState::Unseen);
  std::vector<int64_t> Rows(N, 0), Entities(N, 0);
  struct Frame {
    std::size_t Block;
    std::size_t Next;
  };
  std::vector<Frame> Walk;
  for (std::size_t Root = 0; Root < N; ++Root) {
    if (State[Root] != VisitState::Unseen)
      continue;
    State[Root] = VisitState::Walking;
    Walk.push_back({Root, 0});
    while (!Walk.empty()) {
      Frame& F = Walk.back();
      const std::vector<InsertEntity>& Inserts = Model.Blocks[F.Block].Entities.Inserts;
      if (F.Next < Inserts.size()) {
        const int32_t Target = Inserts[F.Next++].BlockIndex;
        if (Model.IsBlock(Target) &&
            State[static_cast<std::size_t>(Target)] == VisitState::Unseen) {
          State[static_cast<std::size_t>(Target)] = VisitState::Walking;
          Walk.push_back({static_cast<std::size_t>(Target), 0});
        }
        continue;
      }
      const std::size_t B = F.Block;
      const EntityLists& E = Model.Blocks[B].Entities;
      int64_t R = Model.VisibleBlockRowCount(static_cast<int32_t>(B));
      int64_t C = OwnEntities(E);
      for (const InsertEntity& I : Inserts) {
        if (!Model.IsBlock(I.BlockIndex))
          continue;
        const std::size_t T = static_cast<std::size_t>(I.BlockIndex);
        if (State[T] != VisitState::Done)
          continue;  // closes a cycle: the expansion may drop it
        R = AddCapped(R, Rows[T]);
        C = AddCapped(C, Entities[T]);
      }
      Rows[B] = R;
      Entities[B] = C;
      State[B] = VisitState::Done;
      // Every block but model space is expanded in place: what it gains is
      // copied.
      if (B > 0)
        Estimate.CopiedEntities = AddCapped(Estimate.CopiedEntities, C - OwnEntities(E));
      Walk.pop_back();
    }
  }

  // Model space keeps its inserts; each block it inserts holds its expanded
  // content once.
  std::vector<bool> Counted(N, false);
  Estimate.VisibleRows = Model.VisibleBlockRowCount(0);
  for (const InsertEntity& I : Model.Blocks[0].Entities.Inserts) {
    if (!Model.IsBlock(I.BlockIndex) || I.BlockIndex == 0)
      continue;
    const std::size_t T = static_cast<std::size_t>(I.BlockIndex);
    if (!Counted[T])
      Estimate.VisibleRows = AddCapped(Estimate.VisibleRows, Rows[T]);
    Counted[T] = true;
  }
  return Estimate;
}

}  // namespace tvx

namespace tvx {

bool DrawingModel::ExpansionFits() {
  ExpansionRefused = false;
  if (ExpansionRowLimit == INT64_MAX)
    return true;
  const ExpansionEstimate Estimate = EstimateExpansion(*this);
  ExpansionRefused =
      Estimate.VisibleRows > ExpansionRowLimit || Estimate.CopiedEntities > EntityBudget;
  return !ExpansionRefused;
}

}  // namespace tvx
