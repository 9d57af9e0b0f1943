// The side file goes out in chunks: many rows come back whole and in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/table/side_file.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
// Row I of a table whose numbers tell the row apart.
DrawingRow NumberedRow(int I) {
  DrawingRow R;
  R.Kind = RowKind::Line;
  R.X = I;
  R.Y = -I;
  R.H = I;
  R.W = 7;
  R.E2 = static_cast<uint16_t>(I);
  R.Colour = 2;
  R.Text = "row " + std::to_string(I);
  R.Width = 1;
  return R;
}

class SideFileChunks : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           (std::string("tvx-side-chunks-") + info->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (int I = 0; I < kRows; ++I)
      rows_.push_back(NumberedRow(I));
  }
  void TearDown() override { fs::remove_all(dir_); }
  static constexpr int kRows = 3000;  // several chunks and a part of one
  fs::path dir_;
  DrawingRows rows_;
};

TEST_F(SideFileChunks, ManyRowsComeBackWholeAndInOrder) {
  const fs::path P = dir_ / "plan.csx";
  ASSERT_EQ(WriteSideRecords(P.string(), rows_), SideFileStatus::Ok);
  EXPECT_EQ(fs::file_size(P), kRows * SideRecordSize);
  DrawingRows Back;
  ASSERT_EQ(ReadSideRecords(P.string(), Back), SideFileStatus::Ok);
  EXPECT_EQ(Back, rows_);
  EXPECT_FALSE(fs::exists(dir_ / "plan.csx.tmp"));
}

}  // namespace
}  // namespace tvx
