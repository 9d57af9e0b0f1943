/*
 * Checks the two colour maps between drawing colour numbers and palette indexes: the forward map
 * on special values, samples and inputs outside 0..256, the reverse map on samples and
 * out-of-range inputs, and that the reverse map undoes the forward map on every index the forward
 * map gives for colours 1 to 255.
 */
#include "engine/model/colours.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>

namespace tvx {
namespace {

// Each pair is an input and its expected index; streaming the input names the failing case.
TEST(AciToPaletteIndex, SpecialValuesAndSamples) {
  const std::pair<std::int32_t, std::uint16_t> cases[] = {
      {-5, 65535}, {-1, 65535}, {0, 65534}, {256, 65535}, {1, 125}, {2, 120},
      {3, 210},    {4, 90},     {5, 95},    {6, 5},       {7, 0},   {10, 125},
      {100, 204},  {200, 23},   {250, 190}, {254, 225},   {255, 0}};
  for (const auto& [aci, palette] : cases)
    EXPECT_EQ(AciToPaletteIndex(aci), palette) << aci;
}

// Values the reader never produces must not read past the map.
TEST(AciToPaletteIndex, OutOfRangeIsByLayer) {
  for (std::int32_t c : {257, 300, 65535, INT_MAX, INT_MIN})
    EXPECT_EQ(AciToPaletteIndex(c), ColourByLayer) << c;
}

TEST(PaletteIndexToAci, SpecialValuesAndSamples) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {-1, 256},  {INT_MIN, 256}, {0, 7},       {1, 255},     {125, 1},      {120, 2},
      {210, 3},   {90, 4},        {95, 5},      {5, 6},       {190, 250},    {255, 255},
      {256, 255}, {300, 255},     {65534, 255}, {65535, 255}, {INT_MAX, 255}};
  for (const auto& [palette, aci] : cases)
    EXPECT_EQ(PaletteIndexToAci(palette), aci) << palette;
}

TEST(ColourMaps, ReverseMapIsExactOnProducedIndexes) {
  std::set<std::uint16_t> produced;
  for (std::int32_t c = 1; c <= 255; ++c) {
    const std::uint16_t p = AciToPaletteIndex(c);
    // Every produced index fits in 0..255, so the later scan of 0..255 covers all of them.
    ASSERT_LE(p, 255) << c;
    produced.insert(p);
    // Several colours share one index (1 and 10 both give 125, and 125 answers 1), so only the
    // index can round-trip, not the colour.
    EXPECT_EQ(AciToPaletteIndex(PaletteIndexToAci(p)), p) << c;
  }
  // The 255 colours land on 119 distinct indexes.
  EXPECT_EQ(produced.size(), 119u);
  // Every other palette index answers 255.
  for (std::int32_t p = 0; p <= 255; ++p)
    if (!produced.count(static_cast<std::uint16_t>(p))) {
      EXPECT_EQ(PaletteIndexToAci(p), 255) << p;
    }
}

}  // namespace
}  // namespace tvx
