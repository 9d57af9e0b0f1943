#include "simulator/drawing/load_drawing.h"

#include <gtest/gtest.h>

#include "engine/table/load_table.h"
#include "sim_test_files.h"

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
    return (Dir.Path() / "Simfile" / User).string() + "/";
  }
  void PutSideFile(const std::string& User, const std::string& Fixture) const {
    fs::create_directories(Folder(User));
    fs::copy_file(FixturePath(Fixture), Folder(User) + "mixed.dxf.csx",
                  fs::copy_options::overwrite_existing);
  }
  std::string Loaded(const std::string& SideFolder) const {
    TObdDXF M;
    EXPECT_EQ(LoadSimDrawing(Pdb(), M, SideFolder), LoadOk);
    EXPECT_EQ(M.Precision, TDecodeGeometry::Extended);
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
  TObdDXF M;
  M.AddLayer("OLD", 1, true, true, 0);
  M.AddBlock("0");
  EXPECT_EQ(LoadSimDrawing(Dir.Path() / "Install" / "none.pdb", M, ""), LoadFailed);
  EXPECT_TRUE(M.Blocks.empty());
  EXPECT_TRUE(M.Layers.empty());

  const fs::path Cut = Dir.Path() / "Install" / "cut.pdb";
  fs::copy_file(Pdb(), Cut);
  fs::resize_file(Cut, fs::file_size(Cut) / 2);
  EXPECT_EQ(LoadSimDrawing(Cut, M, ""), LoadFailed);
}

}  // namespace
}  // namespace tvx::sim
