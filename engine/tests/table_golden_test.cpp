// Tables converted from the fixtures must stay what they were, byte for byte:
// the database (its dates aside) and the side file are compared with copies
// made once and committed. Set TVX_WRITE_GOLDEN=1 to write those copies again
// after a change that is meant to alter the tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/model/units.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/side_file.h"
#include "test_files.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using testing_files::Read;

const fs::path kData = TVX_TEST_DATA;
const fs::path kGolden = kData / "table_golden";

struct GoldenCase {
  const char* Drawing;  // below the test data folder
  const char* Table;    // name of the golden files
  bool LayersOnly;
  int32_t SplitSize;
};

const GoldenCase kCases[] = {
    {"table/one_line.dxf", "one_line", true, kSplitSize},
    {"table/vertical.dxf", "vertical", true, kSplitSize},
    {"table/blocks.dxf", "blocks_split", true, 20},
    {"table/many.dxf", "many", true, kSplitSize},
    {"table/many.dxf", "many_split", false, 25},
    {"table/mixed.dxf", "mixed_all_layers", false, 30},
    {"table/recurring.dxf", "recurring", true, kSplitSize},
    {"dxf/generated_R12.dxf", "generated_R12", false, kSplitSize},
    {"dxf/regressions/block_attributes.dxf", "block_attributes", true, kSplitSize},
    {"dxf/regressions/dimension_overrides.dxf", "dimension_overrides", true, kSplitSize},
    {"dxf/regressions/lwpolyline.dxf", "lwpolyline", true, kSplitSize},
    {"dxf/regressions/polyline_vertices.dxf", "polyline_vertices", true, kSplitSize},
};

// Creation, modification and backup dates of the database header: the day
// of the conversion.
constexpr std::size_t kDatesAt = 36, kDatesSize = 12;

std::string WithoutDates(std::string Pdb) {
  if (Pdb.size() >= kDatesAt + kDatesSize)
    Pdb.replace(kDatesAt, kDatesSize, kDatesSize, '\0');
  return Pdb;
}

class TableGolden : public ::testing::TestWithParam<GoldenCase> {
 protected:
  void SetUp() override {
    dir_ = testing_files::FreshTestFolder("tvx-golden-");
    context_.SideFileFolder = dir_.string() + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  ConversionContext context_;
};

TEST_P(TableGolden, SameBytesAsBefore) {
  const GoldenCase& c = GetParam();
  const fs::path pdb = dir_ / (std::string(c.Table) + ".pdb");
  const ConvertResult result = ConvertDxfToPdb(
      context_, c.LayersOnly, true, c.SplitSize, kBlockRowLimit, (kData / c.Drawing).string(),
      fs::path(c.Drawing).filename().string(), pdb, c.Table, 1);
  ASSERT_EQ(result.Status, ConvertStatus::Ok);
  const fs::path csx = dir_ / (std::string(c.Table) + ".csx");
  const fs::path goldenPdb = kGolden / (std::string(c.Table) + ".pdb");
  const fs::path goldenCsx = kGolden / (std::string(c.Table) + ".csx");
  if (std::getenv("TVX_WRITE_GOLDEN") != nullptr) {
    fs::create_directories(kGolden);
    testing_files::Write(goldenPdb, WithoutDates(Read(pdb)));
    fs::copy_file(csx, goldenCsx, fs::copy_options::overwrite_existing);
  }
  ASSERT_TRUE(fs::exists(goldenPdb)) << goldenPdb;
  EXPECT_TRUE(WithoutDates(Read(pdb)) == Read(goldenPdb)) << c.Table << ".pdb differs";
  EXPECT_TRUE(Read(csx) == Read(goldenCsx)) << c.Table << ".csx differs";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TableGolden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Table); });

}  // namespace
}  // namespace tvx
