// The sample DWG drawings as the DWG step hands them to the engine (their
// DXF, committed): each converts with its layers as drawn, and its table
// loads back. The same drawings with every layer switched off, as an older
// DWG step wrote them, still convert: the boxes of their inserts ask for a
// coarser scale rather than a refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/message_numbers.h"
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

// The drawing's head up to its entities, then only the first entity of the
// kind, as a drawing holding that one entity.
std::string OnlyFirstEntity(const std::string& dxf, const std::string& kind) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= dxf.size()) {
    std::size_t end = dxf.find('\n', at);
    if (end == std::string::npos)
      end = dxf.size();
    std::string line = dxf.substr(at, end - at);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  const auto trimmed = [&](std::size_t i) {
    std::string t = lines[i];
    t.erase(0, t.find_first_not_of(' '));
    return t;
  };
  std::string out;
  std::size_t i = 0;
  for (; i + 1 < lines.size(); i += 2) {
    out += lines[i] + "\n" + lines[i + 1] + "\n";
    if (trimmed(i) == "2" && trimmed(i + 1) == "ENTITIES")
      break;
  }
  for (i += 2; i + 1 < lines.size(); i += 2)
    if (trimmed(i) == "0" && trimmed(i + 1) == kind)
      break;
  for (bool first = true; i + 1 < lines.size(); i += 2, first = false) {
    if (!first && trimmed(i) == "0")
      break;
    out += lines[i] + "\n" + lines[i + 1] + "\n";
  }
  return out + "0\nENDSEC\n0\nEOF\n";
}

class DwgSamples : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_files::FreshTestFolder("tvx-dwg-samples-");
    context_.SideFileFolder = (dir_ / "side").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Converted as the desktop does: layers that are on only.
  ConvertResult Convert(const fs::path& dxf, const std::string& name) {
    return ConvertDxfToPdb(context_, true, true, kSplitSize, kBlockRowLimit, dxf.string(), name,
                           dir_ / (name + ".pdb"), name, 0);
  }
  fs::path dir_;
  ConversionContext context_;
};

TEST_F(DwgSamples, EachConvertsWithItsLayersOnAndLoadsBack) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const ConvertResult result = Convert(kSamples / (std::string(name) + ".dxf"), name);
    ASSERT_EQ(result.Status, ConvertStatus::Ok);
    EXPECT_EQ(result.MessageId, 0);
    EXPECT_EQ(result.LeftOut, 0);
    DrawingModel model;
    ASSERT_EQ(
        LoadHandheldDrawing(dir_ / (std::string(name) + ".pdb"), context_.SideFileFolder, model),
        LoadStatus::Ok);
    ASSERT_FALSE(model.Layers.empty());
    for (const LayerRecord& layer : model.Layers)
      EXPECT_TRUE(layer.On) << layer.Name;
    EXPECT_GE(model.RowCount(false), 1);
  }
}

TEST_F(DwgSamples, TheOneLineDrawingGivesItsLine) {
  ASSERT_EQ(Convert(kSamples / "2013_Line.dxf", "line").Status, ConvertStatus::Ok);
  DrawingModel model;
  ASSERT_EQ(LoadHandheldDrawing(dir_ / "line.pdb", context_.SideFileFolder, model), LoadStatus::Ok);
  ASSERT_FALSE(model.Blocks.empty());
  EXPECT_EQ(model.Blocks[0].Entities.Lines.size(), 1u);
}

// Release 2018 writes an MTEXT's embedded object after the text's own
// groups: the one text of such a drawing keeps its place and height.
TEST_F(DwgSamples, TheOneMTextOfARelease2018DrawingIsKept) {
  const fs::path one = dir_ / "one_mtext.dxf";
  testing_files::Write(
      one, OnlyFirstEntity(testing_files::Read(kSamples / "example_2018.dxf"), "MTEXT"));
  ASSERT_EQ(Convert(one, "one").Status, ConvertStatus::Ok);
  DrawingModel model;
  ASSERT_EQ(LoadHandheldDrawing(dir_ / "one.pdb", context_.SideFileFolder, model), LoadStatus::Ok);
  const std::vector<TextEntity>& texts = model.Blocks.at(0).Entities.Texts;
  // Its three lines, the first at the text's point with the text's height
  // (the embedded object repeats the point and gives a width in group 40).
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].Text, "Teksto granda nur por testi.");
  EXPECT_NEAR(static_cast<double>(texts[0].X), 6909.3235, 1e-2);
  EXPECT_NEAR(static_cast<double>(texts[0].Y), 4954.1178, 1e-2);
  EXPECT_NEAR(static_cast<double>(texts[0].Height), 50, 1e-3);
}

TEST_F(DwgSamples, WithEveryLayerOffTheyStillConvert) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const fs::path off = dir_ / (std::string(name) + "_off.dxf");
    testing_files::Write(
        off, AllLayersOff(testing_files::Read(kSamples / (std::string(name) + ".dxf"))));
    const ConvertResult result = Convert(off, name);
    EXPECT_EQ(result.Status, ConvertStatus::Ok);
    EXPECT_NE(result.MessageId, message::kTableTooLarge);
  }
}

}  // namespace
}  // namespace tvx
