#include "simulator/drawing/screen_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tvx::sim {
namespace {

constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kBlack = 0;

struct Rgb {
  int32_t R, G, B;
};

Rgb Channels(int32_t Colour) {
  return {Colour & 0xFF, (Colour >> 8) & 0xFF, (Colour >> 16) & 0xFF};
}

// Hue in degrees, 0 to 360, of a colour that is not grey.
double HueDegrees(const Rgb& C) {
  const int32_t Max = std::max({C.R, C.G, C.B});
  const int32_t Min = std::min({C.R, C.G, C.B});
  const double Span = Max - Min;
  double Hue = 0;
  if (Max == C.R)
    Hue = 60 * (C.G - C.B) / Span;
  else if (Max == C.G)
    Hue = 120 + 60 * (C.B - C.R) / Span;
  else
    Hue = 240 + 60 * (C.R - C.G) / Span;
  return Hue < 0 ? Hue + 360 : Hue;
}

// Rows worked out by hand from the palette's layout: the primaries, the two greys, each level
// of one hue, a pale row, the last hue and the grey ramp's ends.
TEST(ScreenColours, AnchorRows) {
  const struct {
    int32_t Index;
    Rgb Expected;
  } Cases[] = {
      {1, {255, 0, 0}},      {2, {255, 255, 0}},   {3, {0, 255, 0}},     {4, {0, 255, 255}},
      {5, {0, 0, 255}},      {6, {255, 0, 255}},   {8, {65, 65, 65}},    {9, {128, 128, 128}},
      {10, {255, 0, 0}},     {11, {255, 170, 170}}, {12, {189, 0, 0}},   {14, {129, 0, 0}},
      {16, {104, 0, 0}},     {18, {79, 0, 0}},     {19, {79, 53, 53}},   {20, {255, 63, 0}},
      {130, {0, 255, 255}},  {170, {0, 0, 255}},   {240, {255, 0, 63}},  {249, {79, 53, 59}},
      {250, {51, 51, 51}},   {254, {190, 190, 190}}, {255, {255, 255, 255}},
  };
  for (const auto& C : Cases)
    for (const int32_t Background : {kBlack, kWhite, 0x123456})
      EXPECT_EQ(AciToScreenColor(C.Index, Background),
                RgbColour(C.Expected.R, C.Expected.G, C.Expected.B))
          << C.Index;
}

// The hue rows 10 to 249 in families of ten: family k has the hue 15 * k degrees; its pairs of
// rows step down through the brightness levels, the first of a pair saturated and the second
// pale (the smallest channel two thirds of the brightest) and nowhere darker than the first.
TEST(ScreenColours, HueFamiliesFollowTheirLayout) {
  const int32_t Levels[] = {255, 189, 129, 104, 79};
  for (int32_t Index = 10; Index < 250; ++Index) {
    SCOPED_TRACE(Index);
    const int32_t Level = Levels[(Index % 10) / 2];
    const bool Pale = Index % 2 == 1;
    const Rgb C = Channels(AciToScreenColor(Index, kBlack));
    EXPECT_EQ(AciToScreenColor(Index, kWhite), AciToScreenColor(Index, kBlack));
    EXPECT_EQ(std::max({C.R, C.G, C.B}), Level);
    const int32_t Least = std::min({C.R, C.G, C.B});
    if (Pale) {
      EXPECT_NEAR(Least, 2.0 * Level / 3, 1.0);
      const Rgb Full = Channels(AciToScreenColor(Index - 1, kBlack));
      EXPECT_TRUE(C.R >= Full.R && C.G >= Full.G && C.B >= Full.B);
    } else {
      EXPECT_EQ(Least, 0);
    }
    const double Expected = 15.0 * (Index / 10 - 1);
    const double Off = std::fabs(HueDegrees(C) - Expected);
    EXPECT_LT(std::min(Off, 360 - Off), 2.0) << HueDegrees(C);
  }
}

TEST(ScreenColours, GreyRampRisesToWhite) {
  int32_t Previous = -1;
  for (int32_t Index = 250; Index <= 255; ++Index) {
    const Rgb C = Channels(AciToScreenColor(Index, kBlack));
    EXPECT_TRUE(C.R == C.G && C.G == C.B) << Index;
    EXPECT_GT(C.R, Previous) << Index;
    Previous = C.R;
  }
  EXPECT_EQ(Previous, 255);
}

TEST(ScreenColours, SevenFollowsTheBackground) {
  EXPECT_EQ(AciToScreenColor(7, kBlack), kWhite);
  EXPECT_EQ(AciToScreenColor(7, kWhite), kBlack);
  EXPECT_EQ(AciToScreenColor(7, 0xFEFFFF), kWhite);
}

TEST(ScreenColours, OutsideThePalette) {
  const struct {
    int32_t Index, Expected;
  } Cases[] = {{0, kWhite}, {255, kWhite}, {256, kWhite}, {1000, kWhite}, {-1, -1}, {-77, -77}};
  for (const auto& C : Cases)
    for (const int32_t Background : {kBlack, kWhite})
      EXPECT_EQ(AciToScreenColor(C.Index, Background), C.Expected) << C.Index;
}

TEST(ScreenColours, RgbColourIsNotMasked) {
  EXPECT_EQ(RgbColour(1, 2, 3), 1 + 2 * 256 + 3 * 65536);
  EXPECT_EQ(RgbColour(256, 0, 0), 256);
}

}  // namespace
}  // namespace tvx::sim
