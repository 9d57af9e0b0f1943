// DIMENSION entities: points, measurement text, styles and overrides.
#include <gtest/gtest.h>

#include "engine/tests/dxf_test_support.h"

namespace tvx {
namespace {

using testing_dxf::Drawing;
using testing_dxf::DxfTest;
using testing_dxf::Pairs;

double D(long double v) {
  return static_cast<double>(v);
}

const std::string kPoints = "10 10|20 5|13 0|23 0|14 10|24 0";

TEST_F(DxfTest, RotatedAndAlignedDimensions) {
  Read(Drawing(Pairs("0 DIMENSION|8 0|100 AcDbEntity|100 AcDbDimension|" + kPoints +
                     "|42 10|100 AcDbAlignedDimension|50 0|100 AcDbRotatedDimension")));
  ASSERT_EQ(E().Dimensions.size(), 1u);
  const DimensionEntity& d = E().Dimensions[0];
  EXPECT_NEAR(D(d.P3.X), 0, 1e-5);
  EXPECT_NEAR(D(d.P3.Y), 5, 1e-5);
  EXPECT_NEAR(D(d.TextX), 5, 1e-5);
  EXPECT_NEAR(D(d.TextY), 5, 1e-5);
  EXPECT_EQ(d.Text, "10.0000");
  EXPECT_NEAR(D(d.TextHeight), 0.2, 1e-9);
  EXPECT_NEAR(D(d.ArrowSize), 0.15, 1e-7);
  EXPECT_EQ(d.DimLineColour, -1);

  Read(Drawing(Pairs("0 DIMENSION|8 0|" + kPoints + "|42 10|100 AcDbAlignedDimension")));
  ASSERT_EQ(E().Dimensions.size(), 1u);
  EXPECT_NEAR(D(E().Dimensions[0].P3.X), 0, 1e-9);
  EXPECT_NEAR(D(E().Dimensions[0].P3.Y), 5, 1e-9);
}

TEST_F(DxfTest, DimensionTypeDecidesWhatIsKept) {
  struct Case {
    const char* type;
    bool kept;
  };
  const Case cases[] = {{"70 0", true},  {"70 32", true}, {"70 161", true}, {"70 2", false},
                        {"70 3", false}, {"70 4", false}, {"70 5", false},  {"70 70", false}};
  for (const Case& c : cases) {
    Read(Drawing(Pairs("0 DIMENSION|8 0|" + kPoints + "|42 10|" + c.type)));
    EXPECT_EQ(E().Dimensions.size(), c.kept ? 1u : 0u) << c.type;
  }
  // A horizontal dimension of a file without subclass markers (type 0, no
  // rotation written) is rotated by 0, not aligned.
  Read(Drawing(Pairs("0 DIMENSION|8 0|70 0|10 10|20 5|13 0|23 2|14 10|24 0|42 10")));
  ASSERT_EQ(E().Dimensions.size(), 1u);
  EXPECT_NEAR(D(E().Dimensions[0].P3.X), 0, 1e-5);
  EXPECT_NEAR(D(E().Dimensions[0].P3.Y), 5, 1e-5);
}

TEST_F(DxfTest, MeasurementText) {
  struct Case {
    const char* extra;
    const char* text;
  };
  const Case cases[] = {
      {"42 12.5", "12.5000"},
      {"42 10", "10.0000"},
      {"42 12.345|1000 DSTYLE|1002 {|1070 271|1070 2|1002 }", "12.3400"},
      {"42 12.5|1000 DSTYLE|1002 {|1070 78|1070 8|1002 }", "12.5"},
      {"42 12.7|1000 DSTYLE|1002 {|1070 271|1070 0|1002 }", "12"},
      {"42 0", "10.0000"},  // no measurement: the distance P0-P3
      {"", "10.0000"},      // none written at all
      {"42 1.5|1000 DSTYLE|1002 {|1070 271|1070 99|1002 }", "1.5000"},  // decimals bounded
      {"42 1.5|1000 DSTYLE|1002 {|1070 271|1070 -3|1002 }", "1"},       // as 0 decimals
  };
  for (const Case& c : cases) {
    std::string e = "0 DIMENSION|8 0|" + kPoints + "|100 AcDbAlignedDimension";
    if (*c.extra)
      e += std::string("|") + c.extra;
    Read(Drawing(Pairs(e)));
    ASSERT_EQ(E().Dimensions.size(), 1u) << c.extra;
    EXPECT_EQ(E().Dimensions[0].Text, c.text) << c.extra;
  }
  Read(Drawing(
      Pairs("0 DIMENSION|8 0|10 0|20 0|13 0|23 0|14 3|24 4|42 0|100 AcDbAlignedDimension")));
  ASSERT_EQ(E().Dimensions.size(), 1u);
  EXPECT_EQ(E().Dimensions[0].Text, "5.0000");
  Read(Drawing(Pairs("0 DIMENSION|8 0|" + kPoints + "|42 ten")));
  EXPECT_TRUE(E().Dimensions.empty());
}

// "<>" in a dimension's own text is its measurement; the text kept is the
// one the drawing shows, none when that is the measurement alone.
TEST_F(DxfTest, OwnTextShowsTheMeasurementForItsMark) {
  struct Case {
    const char* own;
    const char* kept;
  };
  const Case cases[] = {
      {"<>", ""},
      {"<> mm", "10.0000 mm"},
      {"W=<>", "W=10.0000"},
      {"<> <>", "10.0000 <>"},  // only the first mark is the measurement
      {"10.0000", ""},
      {"ABOUT 10", "ABOUT 10"},
      {"<", "<"},
  };
  for (const Case& c : cases) {
    Read(Drawing(Pairs("0 DIMENSION|8 0|" + kPoints + "|42 10|1 " + c.own)));
    ASSERT_EQ(E().Dimensions.size(), 1u) << c.own;
    EXPECT_EQ(E().Dimensions[0].OverrideText, c.kept) << c.own;
    EXPECT_EQ(E().Dimensions[0].Text, "10.0000") << c.own;
  }
}

TEST_F(DxfTest, DimensionStyleAndOverrides) {
  const std::string tables = Pairs(
      "0 TABLE|2 STYLE|0 STYLE|2 S|5 2A|40 4.5|3 txt.shx|0 ENDTAB|"
      "0 TABLE|2 DIMSTYLE|0 DIMSTYLE|2 ISO|140 2.5|41 0.25|176 1|177 2|178 3|271 2|0 ENDTAB");
  Read(Drawing(Pairs("0 DIMENSION|8 0|3 ISO|" + kPoints +
                     "|42 10|1000 DSTYLE|1002 {|1070 140|1040 3.5|1002 }"),
               tables));
  ASSERT_EQ(E().Dimensions.size(), 1u);
  const DimensionEntity& d = E().Dimensions[0];
  EXPECT_DOUBLE_EQ(D(d.TextHeight), 3.5);
  EXPECT_DOUBLE_EQ(D(d.ArrowSize), 0.25);
  EXPECT_EQ(d.DimLineColour, 1);
  EXPECT_EQ(d.ExtLineColour, 2);
  EXPECT_EQ(d.TextColour, 3);
  EXPECT_EQ(d.Text, "10.0000");  // the style's decimals are not taken

  Read(Drawing(Pairs("0 DIMENSION|8 0|3 NOSUCH|" + kPoints + "|42 10"), tables));
  ASSERT_EQ(E().Dimensions.size(), 1u);
  EXPECT_NEAR(D(E().Dimensions[0].TextHeight), 0.2, 1e-9);
  EXPECT_EQ(E().Dimensions[0].TextColour, -1);

  // Overrides: colours not set take the entity's; a text style handle gives
  // its height; arrow size.
  Read(Drawing(
      Pairs("0 DIMENSION|8 0|62 5|" + kPoints +
            "|42 10|1000 DSTYLE|1002 {|1070 340|1005 2A|1070 41|1040 0.4|1070 177|1070 6|1002 }"),
      tables));
  ASSERT_EQ(E().Dimensions.size(), 1u);
  EXPECT_DOUBLE_EQ(D(E().Dimensions[0].TextHeight), 4.5);
  EXPECT_DOUBLE_EQ(D(E().Dimensions[0].ArrowSize), 0.4);
  EXPECT_EQ(E().Dimensions[0].ExtLineColour, 6);
  EXPECT_EQ(E().Dimensions[0].DimLineColour, 5);
  EXPECT_EQ(E().Dimensions[0].Colour, 5);
}

TEST_F(DxfTest, OverrideListWithoutItsBraceEndsWithTheEntity) {
  Read(Drawing(Pairs("0 DIMENSION|8 0|" + kPoints +
                     "|42 10|1000 DSTYLE|1002 {|1070 271|1070 2|"
                     "0 LINE|8 0|10 0|20 0|11 9|21 0|0 CIRCLE|8 0|10 0|20 0|40 1")));
  EXPECT_EQ(E().Dimensions.size(), 1u);
  EXPECT_EQ(E().Lines.size(), 1u);
  EXPECT_EQ(E().Circles.size(), 1u);
  // A brace as a string value is no end of the list.
  Read(Drawing(Pairs("0 DIMENSION|8 0|" + kPoints +
                     "|42 12.5|1000 DSTYLE|1002 {|1000 }|1070 78|1070 8|1002 }")));
  ASSERT_EQ(E().Dimensions.size(), 1u);
  EXPECT_EQ(E().Dimensions[0].Text, "12.5");
}

TEST_F(DxfTest, DefinitionPointAnywhereOnTheDimensionLine) {
  // Some writers put the definition point at the first extension line, or
  // anywhere on the dimension line: the ends are where the extension lines
  // meet it.
  Read(Drawing(Pairs("0 DIMENSION|8 0|70 32|10 0|20 65|13 0|23 60|14 10|24 60|50 0")));
  ASSERT_EQ(E().Dimensions.size(), 1u);
  const DimensionEntity& d = E().Dimensions[0];
  EXPECT_NEAR(D(d.P0.X), 10, 1e-9);
  EXPECT_NEAR(D(d.P0.Y), 65, 1e-9);
  EXPECT_NEAR(D(d.P3.X), 0, 1e-5);
  EXPECT_NEAR(D(d.P3.Y), 65, 1e-5);
  EXPECT_EQ(d.Text, "10.0000");
  Read(Drawing(Pairs("0 DIMENSION|8 0|70 33|10 -1|20 1|13 0|23 0|14 3|24 3")));
  ASSERT_EQ(E().Dimensions.size(), 1u);
  EXPECT_NEAR(D(E().Dimensions[0].P0.X), 2, 1e-9);
  EXPECT_NEAR(D(E().Dimensions[0].P0.Y), 4, 1e-9);
  EXPECT_NEAR(D(E().Dimensions[0].P3.X), -1, 1e-9);
  EXPECT_NEAR(D(E().Dimensions[0].P3.Y), 1, 1e-9);
  // An obliqued dimension keeps its points as written.
  Read(Drawing(Pairs("0 DIMENSION|8 0|70 32|10 12|20 5|13 0|23 0|14 10|24 0|50 0|52 30|42 10")));
  ASSERT_EQ(E().Dimensions.size(), 1u);
  EXPECT_NEAR(D(E().Dimensions[0].P0.X), 12, 1e-9);
}

TEST(DxfDimensionLineEnd, ParallelLinesFallBackToTheAlignedForm) {
  long double x = 0, y = 0;
  // Extension lines vertical (P0 above P2) and a rotation of 90 degrees.
  DimensionLineEnd(10, 5, 0, 0, 10, 0, 1.5707963267948966L, x, y);
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
  EXPECT_NEAR(static_cast<double>(x), 0, 1e-9);
  EXPECT_NEAR(static_cast<double>(y), 5, 1e-9);
  DimensionLineEnd(10, 5, 0, 0, 10, 0, 0, x, y);
  EXPECT_NEAR(static_cast<double>(x), 0, 1e-5);
  EXPECT_NEAR(static_cast<double>(y), 5, 1e-5);
}

}  // namespace
}  // namespace tvx
