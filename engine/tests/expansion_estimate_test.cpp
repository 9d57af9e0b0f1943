// The count of what expanding nested inserts makes, taken before anything is
// copied: exact on block graphs without cycles (checked against the
// expansion itself), never above it with cycles, and capped instead of
// overflowing.
#include "engine/model/expansion_estimate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/model.h"

namespace tvx {
namespace {

struct BlockGraph {
  // Visible and hidden lines of each block; block 0 is model space.
  std::vector<std::pair<int, int>> Lines;
  // Inserts: owner block, inserted block.
  std::vector<std::pair<int32_t, int32_t>> Inserts;
};

// A model with a visible layer 0 and a hidden layer 1.
void Build(DrawingModel& M, const BlockGraph& G) {
  M.Clear();
  M.AddLayer("0", 7, true, true, 0);
  M.AddLayer("HIDDEN", 7, false, true, 0);
  for (std::size_t B = 0; B < G.Lines.size(); ++B) {
    M.AddBlock(B == 0 ? "" : "B" + std::to_string(B));
    const int32_t Block = static_cast<int32_t>(B);
    for (int K = 0; K < G.Lines[B].first; ++K)
      M.AddLine(0, 0, K, B, 0, K + 0.5L, B, 0, 1, 0, Block);
    for (int K = 0; K < G.Lines[B].second; ++K)
      M.AddLine(0, 0, K, -1 - static_cast<int>(B), 0, K + 0.5L, -1 - static_cast<int>(B), 0, 1,
                1, Block);
  }
  for (const auto& [Owner, Target] : G.Inserts)
    M.AddInsert(1, Target + 1, 0, 0, 0, 1, 1, 1, 0, 0, Owner);
}

struct TestCase {
  const char* Name;
  BlockGraph Graph;
  int64_t VisibleRows;
  int64_t CopiedEntities;
};

const TestCase kCases[] = {
    {"NoInserts", {{{3, 1}}, {}}, 3, 0},
    {"ChainMultipliesPerInsert", {{{0, 0}, {2, 0}, {1, 0}}, {{0, 1}, {1, 2}, {1, 2}, {1, 2}}}, 5,
     3},
    {"DiamondCountsEveryPath",
     {{{0, 0}, {0, 0}, {1, 0}, {4, 0}}, {{0, 1}, {0, 2}, {1, 3}, {1, 3}, {2, 3}}},
     13,
     12},
    {"ModelSpaceStoresEachBlockOnce", {{{1, 0}, {2, 0}}, {{0, 1}, {0, 1}, {0, 1}, {0, 1}}}, 3, 0},
    {"HiddenRowsAreNoRowsButAreCopied", {{{0, 0}, {0, 0}, {1, 3}}, {{0, 1}, {1, 2}, {1, 2}}}, 2, 8},
    {"CycleClosingInsertLeftOut", {{{0, 0}, {1, 0}, {1, 0}}, {{0, 1}, {1, 2}, {2, 1}}}, 2, 1},
    {"BlockInsertingItself", {{{0, 0}, {2, 0}}, {{0, 1}, {1, 1}, {1, 1}}}, 2, 0},
    {"InsertOfModelSpaceFromABlock", {{{1, 0}, {1, 0}}, {{0, 1}, {1, 0}}}, 2, 0},
};

class Estimate : public ::testing::TestWithParam<TestCase> {};

TEST_P(Estimate, CountsTheCopies) {
  DrawingModel M;
  Build(M, GetParam().Graph);
  const ExpansionEstimate E = EstimateExpansion(M);
  EXPECT_EQ(E.VisibleRows, GetParam().VisibleRows);
  EXPECT_EQ(E.CopiedEntities, GetParam().CopiedEntities);
}

INSTANTIATE_TEST_SUITE_P(Graphs, Estimate, ::testing::ValuesIn(kCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Blocks inserting the next one twice, 70 deep: 2^70 copies.
TEST(EstimateExpansion, CapsInsteadOfOverflowing) {
  BlockGraph G;
  G.Lines.assign(71, {1, 0});
  G.Inserts.push_back({0, 1});
  for (int32_t B = 1; B < 70; ++B) {
    G.Inserts.push_back({B, B + 1});
    G.Inserts.push_back({B, B + 1});
  }
  DrawingModel M;
  Build(M, G);
  const ExpansionEstimate E = EstimateExpansion(M);
  EXPECT_EQ(E.VisibleRows, kExpansionCountCap);
  EXPECT_EQ(E.CopiedEntities, kExpansionCountCap);
}

// Against the expansion itself on random block graphs: equal without
// cycles, never above with them.
TEST(EstimateExpansion, AgreesWithTheExpansion) {
  std::mt19937 Random(20261214);
  for (int Round = 0; Round < 200; ++Round) {
    SCOPED_TRACE(Round);
    const bool Cycles = Round % 2 == 1;
    const int Blocks = 2 + static_cast<int>(Random() % 7);
    BlockGraph G;
    for (int B = 0; B < Blocks; ++B)
      G.Lines.push_back({static_cast<int>(Random() % 3), static_cast<int>(Random() % 2)});
    G.Lines[static_cast<std::size_t>(Blocks - 1)].first += 1;  // nothing empty at the bottom
    for (int K = 0; K < Blocks * 2; ++K) {
      const int32_t Owner = static_cast<int32_t>(Random() % static_cast<unsigned>(Blocks));
      int32_t Target = 1 + static_cast<int32_t>(Random() % static_cast<unsigned>(Blocks - 1));
      if (!Cycles && Target <= Owner) {
        if (Owner + 1 >= Blocks)
          continue;
        Target = Owner + 1 + static_cast<int32_t>(Random() % static_cast<unsigned>(Blocks - Owner - 1));
      }
      G.Inserts.push_back({Owner, Target});
    }
    G.Inserts.push_back({0, 1});
    DrawingModel M;
    Build(M, G);
    M.DeleteUnreachableBlocks();
    M.DeleteEmptyBlocks();
    const ExpansionEstimate E = EstimateExpansion(M);
    M.Normalize(false);
    const int64_t Rows = M.RowCount(true);
    if (Cycles)
      EXPECT_LE(E.VisibleRows, Rows);
    else
      EXPECT_EQ(E.VisibleRows, Rows);
  }
}

// A conversion's limit refuses before anything is copied; without one the
// model expands as before.
TEST(EstimateExpansion, NormalizeRefusesPastTheLimit) {
  BlockGraph G;
  G.Lines.assign(4, {0, 0});
  G.Lines[3] = {10, 0};
  G.Inserts = {{0, 1}};
  for (int K = 0; K < 10; ++K) {
    G.Inserts.push_back({1, 2});
    G.Inserts.push_back({2, 3});
  }
  for (const auto& [Limit, Refused] :
       std::vector<std::pair<int64_t, bool>>{{INT64_MAX, false}, {1000, false}, {999, true}}) {
    SCOPED_TRACE(Limit);
    DrawingModel M;
    Build(M, G);
    M.ExpansionRowLimit = Limit;
    EXPECT_EQ(M.Normalize(false), !Refused);
    EXPECT_EQ(M.ExpansionRefused, Refused);
    if (Refused) {
      EXPECT_EQ(M.Blocks[1].Entities.Lines.size(), 0u);  // nothing copied
    } else {
      EXPECT_EQ(M.RowCount(true), 1000);
    }
    M.Clear();
    EXPECT_FALSE(M.ExpansionRefused);
  }
  // More copies than the entity budget, all on a hidden layer: no row, still
  // refused before copying.
  G.Lines[3] = {0, 10};
  DrawingModel M;
  Build(M, G);
  M.ExpansionRowLimit = 65000;
  M.EntityBudget = 500;
  EXPECT_FALSE(M.Normalize(false));
  EXPECT_TRUE(M.ExpansionRefused);
}

}  // namespace
}  // namespace tvx
