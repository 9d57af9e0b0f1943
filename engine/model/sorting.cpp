#include "engine/model/sorting.h"

#include <algorithm>
#include <utility>

namespace tvx {

namespace {

// Last index both arrays have, or -1.
template <typename K>
int32_t LastCommonIndex(const std::vector<K>& Keys, const std::vector<int32_t>& Companion) {
  return static_cast<int32_t>(std::min(Keys.size(), Companion.size())) - 1;
}

// Middle-pivot partition exchange. The two parts left after a round are
// disjoint, so sorting the smaller one first (recursion) and the larger one
// in the loop gives the same order as the plain recursive form, with a
// bounded stack.
template <typename K>
void MiddlePivotSort(std::vector<K>& Keys, std::vector<int32_t>& Companion, int32_t L, int32_t R) {
  if (L < 0 || R > LastCommonIndex(Keys, Companion))
    return;
  while (L < R) {
    const K Pivot = Keys[static_cast<std::size_t>(L + (R - L) / 2)];
    int32_t I = L;
    int32_t J = R;
    do {
      while (Keys[I] < Pivot)
        ++I;
      while (Pivot < Keys[J])
        --J;
      if (I <= J) {
        std::swap(Keys[I], Keys[J]);
        std::swap(Companion[I], Companion[J]);
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < R - I) {
      if (L < J)
        MiddlePivotSort(Keys, Companion, L, J);
      L = I;
    } else {
      if (I < R)
        MiddlePivotSort(Keys, Companion, I, R);
      R = J;
    }
  }
}

}  // namespace

void QuickSortStrings(std::vector<std::string>& Keys, std::vector<int32_t>& Companion, int32_t L,
                      int32_t R) {
  MiddlePivotSort(Keys, Companion, L, R);
}

void SortStrings(std::vector<std::string>& Keys, std::vector<int32_t>& Companion) {
  QuickSortStrings(Keys, Companion, 0, LastCommonIndex(Keys, Companion));
}

void QuickSortIntegers(std::vector<int32_t>& Keys, std::vector<int32_t>& Companion, int32_t L,
                       int32_t R) {
  MiddlePivotSort(Keys, Companion, L, R);
}

void SortIntegers(std::vector<int32_t>& Keys, std::vector<int32_t>& Companion) {
  QuickSortIntegers(Keys, Companion, 0, LastCommonIndex(Keys, Companion));
}

void QuickSortStringsFrom(std::vector<std::string>& Keys, std::vector<int32_t>& Companion,
                          int32_t L, int32_t R) {
  if (L < 0 || R > LastCommonIndex(Keys, Companion))
    return;
  while (L < R) {
    const std::string Pivot = Keys[R];
    int32_t I = L;
    int32_t J = R;
    do {
      // The scans stay inside L..R.
      while (I < R && Keys[I] < Pivot)
        ++I;
      while (J > L && Keys[J] > Pivot)
        --J;
      if (I <= J) {
        std::swap(Keys[I], Keys[J]);
        std::swap(Companion[I], Companion[J]);
        ++I;
        --J;
      }
    } while (I <= J);
    // Parts L..J and I..R are disjoint: recurse into the smaller.
    if (J - L < R - I) {
      if (J > L)
        QuickSortStringsFrom(Keys, Companion, L, J);
      L = I;
    } else {
      if (I < R)
        QuickSortStringsFrom(Keys, Companion, I, R);
      R = J;
    }
  }
}

void SortStringsFromSecond(std::vector<std::string>& Keys, std::vector<int32_t>& Companion) {
  QuickSortStringsFrom(Keys, Companion, 1, LastCommonIndex(Keys, Companion));
}

}  // namespace tvx
