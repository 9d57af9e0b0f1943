// Quicksorts of a key array that carry a companion integer array along, so
// callers learn the new order of their records. The order in which equal keys
// come out is the one these exact procedures produce, and callers rely on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvx {

// Middle pivot, range L..R.
void QuickSortStrings(std::vector<std::string>& Keys, std::vector<int32_t>& Companion, int32_t L,
                      int32_t R);
void SortStrings(std::vector<std::string>& Keys, std::vector<int32_t>& Companion);

// Last-element pivot, range L..R.
void QuickSortStringsFrom(std::vector<std::string>& Keys, std::vector<int32_t>& Companion,
                          int32_t L, int32_t R);
// Sorts from index 1 on; the first element stays where it is.
void SortStringsFromSecond(std::vector<std::string>& Keys, std::vector<int32_t>& Companion);

// Middle pivot, range L..R.
void QuickSortIntegers(std::vector<int32_t>& Keys, std::vector<int32_t>& Companion, int32_t L,
                       int32_t R);
void SortIntegers(std::vector<int32_t>& Keys, std::vector<int32_t>& Companion);

}  // namespace tvx
