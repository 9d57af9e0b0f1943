/*
 * Tests four sorts that put a key array in ascending order and move a companion array of int32
 * indices in step, so the companion shows where each key came from. Equal keys are not kept in
 * input order: their order follows the partition steps, and the tests pin it. Strings compare as
 * unsigned bytes, with a prefix before its extensions. SortStringsFromSecond leaves element 0 in
 * place. Other tests cover empty and one-element arrays, ranges past the end, arrays of different
 * length, and long equal or sorted inputs.
 */
#include "engine/model/sorting.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace tvx {
namespace {

// Gives 0..N-1, so each companion entry starts as its key's original index.
std::vector<int32_t> Identity(std::size_t N) {
  std::vector<int32_t> V(N);
  std::iota(V.begin(), V.end(), 0);
  return V;
}

TEST(Sorting, SortIntegersCarriesTheCompanion) {
  std::vector<int32_t> Keys{3, 1, 2};
  std::vector<int32_t> C{0, 1, 2};
  SortIntegers(Keys, C);
  EXPECT_EQ(Keys, (std::vector<int32_t>{1, 2, 3}));
  // Key 1 came from index 1, key 2 from index 2 and key 3 from index 0, which gives {1, 2, 0}.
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
  // The "a"s from indices 1 and 3 come out as 3, 1, and the "b"s from 0, 2 and 4 come out as 4, 0,
  // 2.
  EXPECT_EQ(CS, (std::vector<int32_t>{3, 1, 4, 0, 2}));
}

// Companions worked out by hand, following the partition steps: the middle
// key is the pivot of SortIntegers and SortStrings, the last one that of
// SortStringsFromSecond; equal keys come out in the order the swaps leave.
TEST(Sorting, EqualKeysFollowThePartitionSteps) {
  {
    std::vector<int32_t> Keys{2, 1, 2, 1};
    std::vector<int32_t> C = Identity(4);
    SortIntegers(Keys, C);
    EXPECT_EQ(Keys, (std::vector<int32_t>{1, 1, 2, 2}));
    EXPECT_EQ(C, (std::vector<int32_t>{3, 1, 0, 2}));
  }
  {
    std::vector<int32_t> Keys{3, 3, 1, 3, 2};
    std::vector<int32_t> C = Identity(5);
    SortIntegers(Keys, C);
    EXPECT_EQ(Keys, (std::vector<int32_t>{1, 2, 3, 3, 3}));
    EXPECT_EQ(C, (std::vector<int32_t>{2, 4, 3, 1, 0}));
  }
  {
    std::vector<std::string> Keys{"ab", "a", "b", "a"};
    std::vector<int32_t> C = Identity(4);
    SortStrings(Keys, C);
    EXPECT_EQ(Keys, (std::vector<std::string>{"a", "a", "ab", "b"}));
    EXPECT_EQ(C, (std::vector<int32_t>{3, 1, 0, 2}));
  }
  {
    std::vector<std::string> Keys{"z", "b", "a", "b"};
    std::vector<int32_t> C = Identity(4);
    SortStringsFromSecond(Keys, C);
    EXPECT_EQ(Keys, (std::vector<std::string>{"z", "a", "b", "b"}));
    // "z" stays at index 0 even though it is the largest key, and the two "b"s come out as 3 then
    // 1.
    EXPECT_EQ(C, (std::vector<int32_t>{0, 2, 3, 1}));
  }
}

TEST(Sorting, TextsCompareAsUnsignedBytesPrefixFirst) {
  // "Z" sorts before "a", and the byte above 127 sorts last, so bytes are compared unsigned.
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
  // Sorts indices 1 to 3 inclusive, so {4, 3, 2} becomes {2, 3, 4} while 5 and 1 stay put.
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
  // The five keys pair with a one-element companion, which is expected to come back unchanged.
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
  // The texts are already ascending, so every index, including 0, must stay where it was.
  EXPECT_EQ(CT, Identity(Texts.size()));
}

}  // namespace
}  // namespace tvx
