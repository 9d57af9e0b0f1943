/*
 * Tests LoadSimDrawing against a temporary folder holding a copy of the mixed fixture database
 * under Install. Each user's side file sits in Simfile/<user>/ under the database's name with
 * .csx, and models are compared through their Describe text. Cases check that the side file and
 * database give the same model, and that a folder without a side file falls back to the database
 * and is created. They also check that missing or truncated databases fail and clear the model,
 * and that points and multilines converted from DXF are drawn.
 */
#include "simulator/drawing/load_drawing.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/load_table.h"
#include "engine/table/side_file.h"
#include "recording_surface.h"
#include "sim_test_files.h"
#include "simulator/drawing/traversal.h"

namespace tvx::sim {
namespace {

using test::Describe;
using test::FixturePath;
namespace fs = std::filesystem;

class LoadDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Dir.Path() / "Install");
    fs::copy_file(FixturePath("mixed.dxf.pdb"), Pdb());
  }
  fs::path Pdb() const { return Dir.Path() / "Install" / "mixed.dxf.pdb"; }
  std::string Folder(const std::string& User) const {
    // Ends with a slash because callers append file names directly.
    return (Dir.Path() / "Simfile" / User).string() + "/";
  }
  void PutSideFile(const std::string& User, const std::string& Fixture) const {
    fs::create_directories(Folder(User));
    fs::copy_file(FixturePath(Fixture), Folder(User) + "mixed.dxf.csx",
                  fs::copy_options::overwrite_existing);
  }
  // Every load must succeed and set extended precision. The model's text description is returned
  // for comparison.
  std::string Loaded(const std::string& SideFolder) const {
    DrawingModel M;
    EXPECT_EQ(LoadSimDrawing(Pdb(), M, SideFolder), LoadStatus::Ok);
    EXPECT_EQ(M.Precision, GeometryPrecision::Extended);
    return Describe(M);
  }

  test::TempFolder Dir;
};

TEST_F(LoadDrawing, SideFileAndDatabaseGiveTheSameModel) {
  PutSideFile("Handheld1", "mixed.dxf.csx");
  const std::string FromSide = Loaded(Folder("Handheld1"));
  const std::string FromDatabase = Loaded("");
  EXPECT_EQ(FromSide, FromDatabase);
  EXPECT_NE(FromSide.find("ellipse"), std::string::npos);
  EXPECT_NE(FromSide.find("polyline"), std::string::npos);
}

TEST_F(LoadDrawing, OneUsersSideFileIsNeverReadForAnother) {
  // Handheld1's side file holds other rows, so reading it shows.
  PutSideFile("Handheld1", "blocks.dxf.csx");
  const std::string Database = Loaded("");
  EXPECT_NE(Loaded(Folder("Handheld1")), Database);
  EXPECT_EQ(Loaded(Folder("Handheld2")), Database);
  EXPECT_TRUE(fs::is_directory(Folder("Handheld2")));  // made for later side files
}

TEST_F(LoadDrawing, NothingReadableLeavesAnEmptyModel) {
  DrawingModel M;
  M.AddLayer("OLD", 1, true, true, 0);
  M.AddBlock("0");
  // A missing database fails and leaves no blocks or layers, including those added before the
  // call.
  EXPECT_EQ(LoadSimDrawing(Dir.Path() / "Install" / "none.pdb", M, ""), LoadStatus::Failed);
  EXPECT_TRUE(M.Blocks.empty());
  EXPECT_TRUE(M.Layers.empty());

  const fs::path Cut = Dir.Path() / "Install" / "cut.pdb";
  fs::copy_file(Pdb(), Cut);
  // Keeping half the file's bytes is enough to make loading fail.
  fs::resize_file(Cut, fs::file_size(Cut) / 2);
  EXPECT_EQ(LoadSimDrawing(Cut, M, ""), LoadStatus::Failed);
}

// Points and multilines written to the table come back and are drawn as the
// rest: a pixel per point, a line per segment of a multiline's centre line.
TEST_F(LoadDrawing, PointsAndMultilinesOfATableAreDrawn) {
  const fs::path Dxf = Dir.Path() / "pm.dxf";
  {
    std::ofstream Out(Dxf, std::ios::binary);
    // Two POINTs and an MLINE whose three vertices (0,0), (100,0) and (100,100) give two
    // centre-line segments.
    Out << "0\nSECTION\n2\nENTITIES\n"
           "0\nPOINT\n8\n0\n10\n10\n20\n10\n"
           "0\nPOINT\n8\n0\n10\n90\n20\n50\n"
           "0\nMLINE\n8\n0\n40\n1\n71\n1\n72\n3\n"
           "11\n0\n21\n0\n31\n0\n11\n100\n21\n0\n31\n0\n11\n100\n21\n100\n31\n0\n"
           "0\nENDSEC\n0\nEOF\n";
  }
  ConversionContext Context;
  Context.SideFileFolder = (Dir.Path() / "side").string() + "/";
  const fs::path Table = Dir.Path() / "Install" / "pm_dxf.pdb";
  const ConvertResult R = ConvertDxfToPdb(Context, true, true, kSplitSize, kBlockRowLimit,
                                          Dxf.string(), "pm.dxf", Table, "pm_dxf", 1);
  ASSERT_EQ(R.Status, ConvertStatus::Ok);

  DrawingModel M;
  ASSERT_EQ(LoadSimDrawing(Table, M, ""), LoadStatus::Ok);
  ASSERT_FALSE(M.Blocks.empty());
  EXPECT_EQ(M.Blocks[0].Entities.Points.size(), 2u);
  // The three-vertex multiline comes back as two lines.
  EXPECT_EQ(M.Blocks[0].Entities.Lines.size(), 2u);

  DisplayWindow G;
  test::RecordingSurface S;
  G.Canvas = &S;
  // Window -10..110 keeps both points and the whole multiline on the default 200-pixel canvas.
  G.SetWindow(-10, -10, 110, 110);
  RedrawAll(M, G);
  EXPECT_EQ(S.Of("SetPixel").size(), 2u);
  EXPECT_EQ(S.Of("LineTo").size(), 2u);
}

}  // namespace
}  // namespace tvx::sim
