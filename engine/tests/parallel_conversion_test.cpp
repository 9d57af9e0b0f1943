// Two conversions of different drawings on two threads at once: each table
// (database and side file) comes out byte for byte as when converted alone.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/table/conversion_context.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/tests/test_files.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using testing_files::FreshTestFolder;
using testing_files::Read;

// Header bytes of the creation, modification and backup dates.
constexpr std::size_t kDatesAt = 36, kDatesSize = 12;

struct StoredTable {
  std::string Database;  // dates blanked: a run may cross a second
  std::string SideFile;
  ConvertStatus Status = ConvertStatus::Failed;
  uint32_t TableScale = 0;
};

// A drawing far wider than the fixtures, with enough lines to split its
// table: it gets a coarser scale than they do and takes a while to convert.
std::string WideDrawing() {
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < 12000; ++i) {
    const int x = (i * 7919) % 400000;
    const int y = (i * 104729) % 300000;
    text += "0\nLINE\n8\n0\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n11\n" +
            std::to_string(x + 35) + "\n21\n" + std::to_string(y + 20) + "\n";
  }
  return text + "0\nENDSEC\n0\nEOF\n";
}

StoredTable Convert(const fs::path& dxf, const fs::path& folder) {
  fs::create_directories(folder);
  ConversionContext context;
  context.SideFileFolder = (folder / "side").string();
  const std::string name = dxf.filename().string();
  const ConvertResult result = ConvertDxfToPdb(context, false, true, kSplitSize, kBlockRowLimit,
                                               dxf.string(), name, folder / "plan.pdb", "plan", 1);
  StoredTable table;
  table.Status = result.Status;
  table.TableScale = result.TableScale;
  table.Database = Read(folder / "plan.pdb");
  if (table.Database.size() >= kDatesAt + kDatesSize)
    table.Database.replace(kDatesAt, kDatesSize, kDatesSize, '\0');
  table.SideFile = Read(folder / "side" / "plan.csx");
  return table;
}

class ParallelConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestFolder("tvx-parallel-");
    testing_files::Write(dir_ / "wide.dxf", WideDrawing());
    drawings_ = {fs::path(TVX_TEST_DATA) / "table" / "mixed.dxf", dir_ / "wide.dxf"};
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::array<fs::path, 2> drawings_;
};

TEST_F(ParallelConversion, TwoThreadsGiveTheTablesOfTwoLoneRuns) {
  std::array<StoredTable, 2> alone;
  for (std::size_t d = 0; d < 2; ++d) {
    alone[d] = Convert(drawings_[d], dir_ / ("alone" + std::to_string(d)));
    ASSERT_EQ(alone[d].Status, ConvertStatus::Ok) << drawings_[d];
    ASSERT_GT(alone[d].Database.size(), 100u);
    ASSERT_FALSE(alone[d].SideFile.empty());
  }
  // Different scales: a scale shared between the runs would show.
  ASSERT_NE(alone[0].TableScale, alone[1].TableScale);

  // Several rounds on each thread, started together, so the runs overlap
  // whatever their lengths.
  constexpr int kRounds = 3;
  std::array<std::vector<StoredTable>, 2> together;
  std::atomic<int> ready{0};
  auto work = [&](std::size_t d) {
    ready.fetch_add(1);
    while (ready.load() < 2) {
    }
    for (int round = 0; round < kRounds; ++round)
      together[d].push_back(Convert(
          drawings_[d], dir_ / ("thread" + std::to_string(d) + "_" + std::to_string(round))));
  };
  std::thread first(work, 0);
  std::thread second(work, 1);
  first.join();
  second.join();

  for (std::size_t d = 0; d < 2; ++d) {
    ASSERT_EQ(together[d].size(), static_cast<std::size_t>(kRounds));
    for (const StoredTable& table : together[d]) {
      EXPECT_EQ(table.Status, ConvertStatus::Ok) << drawings_[d];
      EXPECT_TRUE(table.Database == alone[d].Database) << drawings_[d] << ": database differs";
      EXPECT_TRUE(table.SideFile == alone[d].SideFile) << drawings_[d] << ": side file differs";
    }
  }
}

}  // namespace
}  // namespace tvx
