// The sample DWG drawings as the DWG step hands them to the engine (their
// DXF, committed): each converts with its layers as drawn, and its table
// loads back. The same drawings with every layer switched off, as an older
// DWG step wrote them, still convert: the boxes of their inserts ask for a
// coarser scale rather than a refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/model/model.h"
#include "engine/model/units.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/drawing_table.h"
#include "engine/table/load_table.h"
#include "engine/table/side_file.h"
#include "engine/tests/test_files.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

const fs::path kSamples = fs::path(TVX_TEST_DATA) / "dwg";
const char* const kNames[] = {"2013_Line", "example_r14", "example_2000", "example_2007",
                              "example_2018"};

// Every LAYER entry's colour made negative: the layer switched off.
std::string AllLayersOff(const std::string& dxf) {
  std::string out;
  bool inLayer = false;
  std::size_t at = 0;
  std::string previous;
  while (at < dxf.size()) {
    std::size_t end = dxf.find('\n', at);
    if (end == std::string::npos)
      end = dxf.size();
    std::string line = dxf.substr(at, end - at);
    std::string trimmed = line;
    trimmed.erase(0, trimmed.find_first_not_of(" \r"));
    trimmed.erase(trimmed.find_last_not_of(" \r") + 1);
    if (previous == "0")
      inLayer = trimmed == "LAYER";
    if (inLayer && previous == "62" && !trimmed.empty() && trimmed[0] != '-')
      line = "-" + trimmed + (line.back() == '\r' ? "\r" : "");
    previous = trimmed;
    out += line;
    if (end < dxf.size())
      out += '\n';
    at = end + 1;
  }
  return out;
}

class DwgSamples : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDrawingModel();
    dir_ = testing_files::FreshTestFolder("tvx-dwg-samples-");
    savedFolder_ = SideFileFolder;
    SideFileFolder = (dir_ / "side").string();
  }
  void TearDown() override {
    SideFileFolder = savedFolder_;
    fs::remove_all(dir_);
  }
  // Converted as the desktop does: layers that are on only.
  TConvertResult Convert(const fs::path& dxf, const std::string& name) {
    return ConvertDxfToPdb(true, true, kSplitSize, kBlockRowLimit, dxf.string(), name,
                           dir_ / (name + ".pdb"), name, 0);
  }
  fs::path dir_;
  std::string savedFolder_;
};

TEST_F(DwgSamples, EachConvertsWithItsLayersOnAndLoadsBack) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const TConvertResult result = Convert(kSamples / (std::string(name) + ".dxf"), name);
    ASSERT_EQ(result.Status, ConvertOk);
    EXPECT_EQ(result.MessageId, 0);
    EXPECT_EQ(result.LeftOut, 0);
    TObdDXF model;
    ASSERT_EQ(LoadHandheldDrawing(dir_ / (std::string(name) + ".pdb"), model), LoadOk);
    ASSERT_FALSE(model.Layers.empty());
    for (const RLayer& layer : model.Layers)
      EXPECT_TRUE(layer.On) << layer.Name;
    EXPECT_GE(model.RowCount(false), 1);
  }
}

TEST_F(DwgSamples, TheOneLineDrawingGivesItsLine) {
  ASSERT_EQ(Convert(kSamples / "2013_Line.dxf", "line").Status, ConvertOk);
  TObdDXF model;
  ASSERT_EQ(LoadHandheldDrawing(dir_ / "line.pdb", model), LoadOk);
  ASSERT_FALSE(model.Blocks.empty());
  EXPECT_EQ(model.Blocks[0].Entities.Lines.size(), 1u);
}

TEST_F(DwgSamples, WithEveryLayerOffTheyStillConvert) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const fs::path off = dir_ / (std::string(name) + "_off.dxf");
    testing_files::Write(
        off, AllLayersOff(testing_files::Read(kSamples / (std::string(name) + ".dxf"))));
    const TConvertResult result = Convert(off, name);
    EXPECT_EQ(result.Status, ConvertOk);
    EXPECT_NE(result.MessageId, MessageTooLarge);
  }
}

}  // namespace
}  // namespace tvx
