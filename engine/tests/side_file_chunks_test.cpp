// The side file goes out in chunks: many rows come back whole and in order,
// and a bad cell found after chunks were written still leaves nothing behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/table/side_file.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using Cells = TextRows::value_type;

// Row I of a table whose integer cells tell the row apart.
Cells NumberedRow(int I) {
  const std::string N = std::to_string(I);
  return {"5", N, std::to_string(-I), N, "7", "0", "0", "1", "2", "0", "0", "row " + N, "0", "1"};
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
  TextRows rows_;
};

TEST_F(SideFileChunks, ManyRowsComeBackWholeAndInOrder) {
  const fs::path P = dir_ / "plan.csx";
  ASSERT_EQ(WriteSideRecords(P.string(), rows_), SideFileStatus::Ok);
  EXPECT_EQ(fs::file_size(P), kRows * SideRecordSize);
  TextRows Back;
  ASSERT_EQ(ReadSideRecords(P.string(), Back), SideFileStatus::Ok);
  ASSERT_EQ(Back.size(), rows_.size());
  for (int I : {0, 255, 256, 257, 1999, kRows - 1}) {
    EXPECT_EQ(Back[I][colX], rows_[I][colX]) << I;
    EXPECT_EQ(Back[I][colY], rows_[I][colY]) << I;
    EXPECT_EQ(Back[I][colTexto], rows_[I][colTexto]) << I;
  }
  EXPECT_FALSE(fs::exists(dir_ / "plan.csx.tmp"));
}

TEST_F(SideFileChunks, BadCellAfterWrittenChunksLeavesNothing) {
  const fs::path P = dir_ / "plan.csx";
  ASSERT_EQ(WriteSideRecords(P.string(), rows_), SideFileStatus::Ok);
  rows_[kRows - 10][colY] = "1.5";
  EXPECT_EQ(WriteSideRecords(P.string(), rows_), SideFileStatus::BadCell);
  EXPECT_TRUE(fs::is_empty(dir_));  // neither the outdated file nor a partial one
}

TEST_F(SideFileChunks, BadCellIsTheAnswerEvenWhereNothingCanBeWritten) {
  rows_[kRows - 1][colX] = "x";
  EXPECT_EQ(WriteSideRecords((dir_ / "none" / "plan.csx").string(), rows_),
            SideFileStatus::BadCell);
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace tvx
