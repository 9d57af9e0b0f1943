#include "desktop/conversion_run.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

// The step gauge follows the converter's work on a DWG until the drawing's
// reading starts, then the reading and the rows written.
TEST(GaugePosition, FollowsTheConverterThenTheReadingAndTheRows) {
  struct Case {
    const char* name;
    int cadTotal, cadCount, readTotal, readCount, rowTotal, rowIndex;
    int maximum, value;
  };
  const Case cases[] = {
      {"nothing yet", 0, 0, 0, 0, 0, 0, 1, 0},
      {"converter under way", 100, 40, 0, 0, 0, 0, 100, 40},
      {"converter past its total", 100, 130, 0, 0, 0, 0, 100, 100},
      {"reading after the converter", 100, 100, 1000, 300, 0, 0, 2000, 300},
      {"reading a DXF", 0, 0, 1000, 250, 0, 0, 2000, 250},
      {"writing a small table", 0, 0, 1000, 1000, 200, 50, 2000, 1050},
      {"writing a large table", 0, 0, 1000, 1000, 600, 100, 1600, 1100},
      {"a table larger than the drawing's share", 0, 0, 10, 10, 800, 799, 810, 809},
  };
  for (const Case& c : cases) {
    ConversionProgress progress;
    progress.Cad.Total = c.cadTotal;
    progress.Cad.Count = c.cadCount;
    progress.Read.Total = c.readTotal;
    progress.Read.Count = c.readCount;
    progress.Write.Total = c.rowTotal;
    progress.Write.Index = c.rowIndex;
    const GaugePosition at = CurrentGaugePosition(progress);
    EXPECT_EQ(at.Maximum, c.maximum) << c.name;
    EXPECT_EQ(at.Value, c.value) << c.name;
  }
}

// A new file's gauge starts from nothing, whatever the one before left.
TEST(GaugePosition, ResetStartsFromNothing) {
  ConversionProgress progress;
  progress.Cad.Total = 100;
  progress.Read.Total = 50;
  progress.Read.Count = 50;
  progress.Write.Total = 900;
  progress.Write.Index = 899;
  progress.Reset();
  const GaugePosition at = CurrentGaugePosition(progress);
  EXPECT_EQ(at.Maximum, 1);
  EXPECT_EQ(at.Value, 0);
}

}  // namespace
}  // namespace tvx
