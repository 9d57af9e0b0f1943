#include "engine/model/sorting.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tvx {
namespace {

std::vector<int32_t> Identity(std::size_t N) {
  std::vector<int32_t> V(N);
  std::iota(V.begin(), V.end(), 0);
  return V;
}

// The procedures written out plainly, recursion and all: the order of equal
// keys must come out exactly as they leave it.
template <typename K>
void PlainMiddle(std::vector<K>& Keys, std::vector<int32_t>& C, int32_t L, int32_t R) {
  const K Pivot = Keys[(L + R) / 2];
  int32_t I = L, J = R;
  do {
    while (Keys[I] < Pivot)
      ++I;
    while (Pivot < Keys[J])
      --J;
    if (I <= J) {
      std::swap(Keys[I], Keys[J]);
      std::swap(C[I], C[J]);
      ++I;
      --J;
    }
  } while (I <= J);
  if (L < J)
    PlainMiddle(Keys, C, L, J);
  if (I < R)
    PlainMiddle(Keys, C, I, R);
}

void PlainLast(std::vector<std::string>& Keys, std::vector<int32_t>& C, int32_t L, int32_t R) {
  while (L < R) {
    const std::string Pivot = Keys[R];
    int32_t I = L, J = R;
    do {
      while (Keys[I] < Pivot)
        ++I;
      while (Keys[J] > Pivot)
        --J;
      if (I <= J) {
        std::swap(Keys[I], Keys[J]);
        std::swap(C[I], C[J]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (J > L)
      PlainLast(Keys, C, L, J);
    L = I;
  }
}

TEST(Sorting, SortIntegersCarriesTheCompanion) {
  std::vector<int32_t> Keys{3, 1, 2};
  std::vector<int32_t> C{0, 1, 2};
  SortIntegers(Keys, C);
  EXPECT_EQ(Keys, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(C, (std::vector<int32_t>{1, 2, 0}));
}

TEST(Sorting, EqualKeysComeOutInTheProceduresOrder) {
  // Three equal keys are reversed, two keep their order.
  std::vector<int32_t> Three{7, 7, 7};
  std::vector<int32_t> C3 = Identity(3);
  SortIntegers(Three, C3);
  EXPECT_EQ(C3, (std::vector<int32_t>{2, 1, 0}));
  std::vector<int32_t> Two{7, 7};
  std::vector<int32_t> C2 = Identity(2);
  SortIntegers(Two, C2);
  EXPECT_EQ(C2, (std::vector<int32_t>{1, 0}));

  std::vector<std::string> S{"b", "a", "b", "a", "b"};
  std::vector<int32_t> CS = Identity(5);
  SortStrings(S, CS);
  EXPECT_EQ(S, (std::vector<std::string>{"a", "a", "b", "b", "b"}));
  EXPECT_EQ(CS, (std::vector<int32_t>{3, 1, 4, 0, 2}));
}

TEST(Sorting, MatchesThePlainProcedureOnManyDuplicates) {
  std::mt19937 Random(12345);
  for (int Round = 0; Round < 200; ++Round) {
    const std::size_t N = 1 + Random() % 60;
    std::vector<int32_t> Keys(N);
    std::vector<std::string> Texts(N);
    for (std::size_t I = 0; I < N; ++I) {
      Keys[I] = static_cast<int32_t>(Random() % 5);
      Texts[I] = std::string(1 + Random() % 2, static_cast<char>('a' + Random() % 3));
    }
    {
      std::vector<int32_t> K1 = Keys, K2 = Keys, C1 = Identity(N), C2 = Identity(N);
      SortIntegers(K1, C1);
      PlainMiddle(K2, C2, 0, static_cast<int32_t>(N) - 1);
      ASSERT_EQ(C1, C2);
      ASSERT_EQ(K1, K2);
    }
    {
      std::vector<std::string> K1 = Texts, K2 = Texts;
      std::vector<int32_t> C1 = Identity(N), C2 = Identity(N);
      SortStrings(K1, C1);
      PlainMiddle(K2, C2, 0, static_cast<int32_t>(N) - 1);
      ASSERT_EQ(C1, C2);
    }
    {
      std::vector<std::string> K1 = Texts, K2 = Texts;
      std::vector<int32_t> C1 = Identity(N), C2 = Identity(N);
      SortStringsFromSecond(K1, C1);
      PlainLast(K2, C2, 1, static_cast<int32_t>(N) - 1);
      ASSERT_EQ(C1, C2);
      ASSERT_EQ(C1[0], 0);  // the first never moves
    }
  }
}

TEST(Sorting, TextsCompareAsUnsignedBytesPrefixFirst) {
  std::vector<std::string> S{"ab", "\xE9", "a", "Z", "abc"};
  std::vector<int32_t> C = Identity(S.size());
  SortStrings(S, C);
  EXPECT_EQ(S, (std::vector<std::string>{"Z", "a", "ab", "abc", "\xE9"}));
  EXPECT_EQ(C, (std::vector<int32_t>{3, 2, 0, 4, 1}));
}

TEST(Sorting, SortStringsFromSecondLeavesTheFirstAlone) {
  std::vector<std::string> S{"zzz", "c", "a", "b"};
  std::vector<int32_t> C = Identity(4);
  SortStringsFromSecond(S, C);
  EXPECT_EQ(S, (std::vector<std::string>{"zzz", "a", "b", "c"}));
  EXPECT_EQ(C, (std::vector<int32_t>{0, 2, 3, 1}));
}

TEST(Sorting, RangesAndEmptyArrays) {
  std::vector<int32_t> Keys{5, 4, 3, 2, 1};
  std::vector<int32_t> C = Identity(5);
  QuickSortIntegers(Keys, C, 1, 3);
  EXPECT_EQ(Keys, (std::vector<int32_t>{5, 2, 3, 4, 1}));

  std::vector<int32_t> NoKeys, NoC;
  SortIntegers(NoKeys, NoC);
  std::vector<std::string> NoTexts;
  SortStrings(NoTexts, NoC);
  SortStringsFromSecond(NoTexts, NoC);
  std::vector<std::string> One{"x"};
  std::vector<int32_t> OneC{0};
  SortStringsFromSecond(One, OneC);
  EXPECT_EQ(One[0], "x");

  // a range outside the arrays, or arrays of different length, read nothing
  // beyond their ends
  QuickSortIntegers(Keys, C, 0, 10);
  std::vector<int32_t> Short{1};
  SortIntegers(Keys, Short);
  EXPECT_EQ(Short, (std::vector<int32_t>{1}));
}

TEST(Sorting, LongSortedAndEqualRunsStayShallow) {
  // Large inputs of one key, or already in order, sort without deep recursion.
  std::vector<int32_t> Same(200000, 4);
  std::vector<int32_t> C = Identity(Same.size());
  SortIntegers(Same, C);
  std::vector<std::string> Texts(5000);
  for (std::size_t I = 0; I < Texts.size(); ++I)
    Texts[I] = std::to_string(100000 + I);
  std::vector<int32_t> CT = Identity(Texts.size());
  SortStringsFromSecond(Texts, CT);
  EXPECT_EQ(CT, Identity(Texts.size()));
}

}  // namespace
}  // namespace tvx
