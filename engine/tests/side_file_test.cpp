#include "engine/table/side_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/palmdb/drawing_record.h"
#include "engine/palmdb/palmdb.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A row as the table builder holds it: numbers wide, each then clamped to
// its field on the way to the files.
struct WideRow {
  std::array<std::int64_t, DrawingColumnCount> Numbers;
  std::string Text;
};

DrawingRow Stored(const WideRow& wide) {
  BuiltRow row;
  row.Numbers = wide.Numbers;
  row.Text = wide.Text;
  return ClampedDrawingRow(row);
}

// The rows of data/side_file/golden.csx: fixed rows, an ellipse, a text in
// Windows-1252, values the database clamps, an over-long text, the end row.
const WideRow kGolden[] = {
    {{2, 0, -1500, 250000, -20, 9000, 0, 31, 0, 10000, 0, 0, 0, 0}, ""},
    {{0, -1500, 250000, -20, 9000, 1, 0, 33, 250, 0, 33, 0, 0, 17}, "plan.dxf"},
    {{6, 100, -200, 50, 25, 0, 36000, 9000, 65535, 3, 0, 0, 2, 0}, "12"},
    {{4, 5, 6, 7, 7, 9000, 0, 4, 65534, 1, 0, 0, 0, 1}, "Caf\xe9"},
    {{300, 3000000000, -3000000000, -1, 0, 0, 70000, -1, -1, 65536, 99999, 0, -7, 256}, ""},
    {{4, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 1}, std::string(300, 'x')},
    {{10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
};

DrawingRows GoldenRows() {
  DrawingRows rows;
  for (const WideRow& wide : kGolden)
    rows.push_back(Stored(wide));
  return rows;
}

DrawingRows RowsOfKind(std::size_t count, RowKind kind) {
  DrawingRow row;
  row.Kind = kind;
  return DrawingRows(count, row);
}

class SideFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           (std::string("tvx-side-") + info->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    folder_ = (dir_ / "Simfile" / "Ann").string() + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string folder_;  // the user's side files
  DrawingRows rows_;    // the table to write
};

TEST_F(SideFile, WritesTheGoldenFileByteForByte) {
  rows_ = GoldenRows();
  ASSERT_EQ(WriteSideFile(folder_, "C:\\temp\\plan.dxf", rows_), SideFileStatus::Ok);
  const fs::path written = fs::path(folder_) / "plan.dxf.csx";
  const std::string bytes = ReadBytes(written);
  EXPECT_EQ(bytes, ReadBytes(fs::path(TVX_TEST_DATA) / "side_file" / "golden.csx"));

  ASSERT_EQ(bytes.size(), 7 * SideRecordSize);
  // The drawing name of row 1 from byte 292 + 30 on, length first.
  EXPECT_EQ(bytes[292 + 30], 8);
  EXPECT_EQ(bytes.substr(292 + 31, 8), "plan.dxf");
  // By-layer colour FF FF, a full turn 36000 as A0 8C (row 2).
  EXPECT_EQ(bytes.substr(2 * 292 + 24, 2), "\xff\xff");
  EXPECT_EQ(bytes.substr(2 * 292 + 20, 2), "\xa0\x8c");
  // Nothing but the side file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(SideFile, OneRecordPerRowAndOverwrittenOnTheNextConversion) {
  rows_ = RowsOfKind(1218, RowKind::Header);
  ASSERT_EQ(WriteSideFile(folder_, "plan.dwg", rows_), SideFileStatus::Ok);
  const fs::path p = fs::path(folder_) / "plan.dwg.csx";
  EXPECT_EQ(fs::file_size(p), 1218 * SideRecordSize);
  rows_ = RowsOfKind(3, RowKind::Layer);
  ASSERT_EQ(WriteSideFile(folder_, "plan.dwg", rows_), SideFileStatus::Ok);
  EXPECT_EQ(fs::file_size(p), 3 * SideRecordSize);

  // Another HotSync user gets the file in that user's folder.
  folder_ = (dir_ / "Simfile" / "Bob").string();
  ASSERT_EQ(WriteSideFile(folder_, "plan.dwg", rows_), SideFileStatus::Ok);
  EXPECT_TRUE(fs::exists(dir_ / "Simfile" / "Bob" / "plan.dwg.csx"));
  EXPECT_EQ(fs::file_size(p), 3 * SideRecordSize);
}

TEST_F(SideFile, ReadsBackWhatTheDatabaseHolds) {
  const DrawingRows rows = GoldenRows();
  const fs::path csx = dir_ / "t.csx";
  fs::create_directories(dir_);
  ASSERT_EQ(WriteSideRecords(csx.string(), rows), SideFileStatus::Ok);

  DrawingRows fromSide;
  ASSERT_EQ(ReadSideRecords(csx.string(), fromSide), SideFileStatus::Ok);

  // The generic database writer, given the wide numbers as decimal text,
  // clamps them to the same fields, so the simulator and the handheld see
  // one drawing.
  std::vector<std::string> names(DrawingFieldNames.begin(), DrawingFieldNames.end());
  std::vector<std::int32_t> types(DrawingFieldTypes.begin(), DrawingFieldTypes.end());
  PdbFieldList fields = MakeFieldList(names, types);
  TextRows cells;
  for (const WideRow& wide : kGolden) {
    std::vector<std::string> row;
    for (int c = 0; c < DrawingColumnCount; ++c)
      row.push_back(c == static_cast<int>(DrawingColumn::Text)
                        ? wide.Text
                        : std::to_string(wide.Numbers[static_cast<std::size_t>(c)]));
    cells.push_back(std::move(row));
  }
  const fs::path pdb = dir_ / "t.pdb";
  ASSERT_TRUE(WritePalmDatabase(pdb, "t", false, 0, "1", TodayText(), TodayText(), TodayText(),
                                "DATA", "CADv", fields, cells));
  DrawingRows fromDb;
  ASSERT_EQ(ReadDrawingDatabase(pdb, fromDb), PdbStatus::Ok);
  ASSERT_EQ(fromDb.size(), fromSide.size());
  for (std::size_t r = 0; r < fromDb.size(); ++r) {
    DrawingRow side = fromSide[r];
    side.Text = fromDb[r].Text;  // the database keeps the whole text
    EXPECT_EQ(side, fromDb[r]) << "row " << r;
  }
  EXPECT_EQ(fromSide[3].Text, "Caf\xe9");
  EXPECT_EQ(fromSide[5].Text, std::string(255, 'x'));
  EXPECT_EQ(fromDb[5].Text, std::string(300, 'x'));
  EXPECT_EQ(fromSide[4].Kind, static_cast<RowKind>(255));
  EXPECT_EQ(fromSide[4].H, -1);
  EXPECT_EQ(fromSide[4].Colour, 0);
}

TEST_F(SideFile, FailedWriteLeavesNoPartialOrOutdatedFile) {
  rows_ = RowsOfKind(5, RowKind::Header);
  ASSERT_EQ(WriteSideFile(folder_, "plan.dwg", rows_), SideFileStatus::Ok);
  const fs::path p = fs::path(folder_) / "plan.dwg.csx";
  ASSERT_TRUE(fs::exists(p));

  // The temporary cannot be made (a folder holds its name): the outdated
  // file goes too, so readers take the database instead.
  const fs::path temp = fs::path(folder_) / "plan.dwg.csx.tmp";
  fs::create_directories(temp);
  EXPECT_EQ(WriteSideFile(folder_, "plan.dwg", rows_), SideFileStatus::WriteFailed);
  EXPECT_FALSE(fs::exists(p));
  EXPECT_TRUE(fs::is_directory(temp));
}

TEST_F(SideFile, UnwritablePlacesAreReported) {
  rows_ = RowsOfKind(2, RowKind::Header);
  // The folder cannot be made: a file stands where a parent should be.
  fs::create_directories(dir_);
  WriteBytes(dir_ / "blocker", "x");
  folder_ = (dir_ / "blocker" / "Ann").string();
  EXPECT_EQ(WriteSideFile(folder_, "plan.dwg", rows_), SideFileStatus::FolderNotCreatable);

  // The target name is taken by a folder: the rename fails, the folder stays.
  const fs::path target = dir_ / "plan.csx";
  fs::create_directories(target);
  EXPECT_EQ(WriteSideRecords(target.string(), rows_), SideFileStatus::WriteFailed);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_FALSE(fs::exists(dir_ / "plan.csx.tmp"));

  // No user's folder set: nothing lands in the working folder.
  folder_.clear();
  EXPECT_EQ(WriteSideFile(folder_, "plan.dwg", rows_), SideFileStatus::NoFolder);
  EXPECT_FALSE(fs::exists("plan.dwg.csx"));

  // More rows than a table can index.
  const DrawingRows tooMany = RowsOfKind(MaxSideRecords + 1, RowKind::Header);
  const fs::path big = dir_ / "big.csx";
  WriteBytes(big, "old");
  EXPECT_EQ(WriteSideRecords(big.string(), tooMany), SideFileStatus::TooLarge);
  EXPECT_FALSE(fs::exists(big));

  // A folder that does not exist.
  EXPECT_EQ(WriteSideRecords((dir_ / "none" / "plan.csx").string(), rows_),
            SideFileStatus::WriteFailed);
}

struct BadFile {
  const char* name;
  std::size_t size;
  SideFileStatus status;
};

TEST_F(SideFile, BadFilesGiveAClearStatusAndKeepTheRows) {
  fs::create_directories(dir_);
  const std::string record(SideRecordSize, '\0');
  const BadFile cases[] = {
      {"empty", 0, SideFileStatus::Empty},
      {"one byte short", SideRecordSize - 1, SideFileStatus::PartialRecord},
      {"one byte over", SideRecordSize + 1, SideFileStatus::PartialRecord},
      {"two and a bit", 2 * SideRecordSize + 100, SideFileStatus::PartialRecord},
  };
  for (const auto& c : cases) {
    const fs::path p = dir_ / "bad.csx";
    std::string bytes;
    while (bytes.size() < c.size)
      bytes += record;
    bytes.resize(c.size, '\x7f');
    WriteBytes(p, bytes);
    DrawingRows rows = RowsOfKind(1, RowKind::End);
    EXPECT_EQ(ReadSideRecords(p.string(), rows), c.status) << c.name;
    ASSERT_EQ(rows.size(), 1u) << c.name;
    EXPECT_EQ(rows[0].Kind, RowKind::End) << c.name;
  }
  DrawingRows rows = RowsOfKind(1, RowKind::End);
  EXPECT_EQ(ReadSideRecords((dir_ / "missing.csx").string(), rows), SideFileStatus::Missing);
  EXPECT_EQ(ReadSideRecords(dir_.string(), rows), SideFileStatus::Missing);  // a folder
  EXPECT_EQ(rows[0].Kind, RowKind::End);

  // More records than 16-bit row indexes can name (sparse, nothing written).
  const fs::path huge = dir_ / "huge.csx";
  WriteBytes(huge, "");
  fs::resize_file(huge, (MaxSideRecords + 1) * SideRecordSize);
  EXPECT_EQ(ReadSideRecords(huge.string(), rows), SideFileStatus::TooLarge);
}

// Bytes behind the text and in the filler are ignored; the length byte can
// never lead outside the text field.
TEST_F(SideFile, FillerIsIgnoredAndTextStaysInItsField) {
  SideRecordBytes b{};
  b.fill(0xEE);
  b[SideOffsetText] = 255;
  const SideRecord r = DecodeSideRecord(b);
  EXPECT_EQ(r.Text, std::string(255, '\xee'));
  EXPECT_EQ(r.X, -286331154);  // EE EE EE EE
  EXPECT_EQ(r.E, 0xEEEE);
  EXPECT_EQ(r.Kind, static_cast<RowKind>(0xEE));
  const SideRecordBytes again = EncodeSideRecord(r);
  EXPECT_EQ(again[289], 0);  // our filler is zero
  EXPECT_EQ(DecodeSideRecord(again), r);
}

TEST_F(SideFile, FoundByTheTableName) {
  rows_ = GoldenRows();
  ASSERT_EQ(WriteSideFile(folder_, "plan.dwg", rows_), SideFileStatus::Ok);
  EXPECT_EQ(SideFilePathForTable(folder_, "/home/ann/Install/plan.dwg.pdb"),
            SideFilePathForDatabase(folder_, "plan.dwg"));
  EXPECT_EQ(SideFilePathForTable(folder_, "C:\\Palm\\Ann\\Install\\plan.dwg.pdb"),
            SideFilePathForDatabase(folder_, "plan.dwg"));

  DrawingRows rows;
  ASSERT_EQ(ReadSideFile(folder_, "Install/plan.dwg.pdb", rows), SideFileStatus::Ok);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[1].Text, "plan.dxf");
  EXPECT_EQ(rows[2].E, 36000);
  EXPECT_EQ(rows[0].Y, -1500);

  // A table received back carries "_" for the dot: no side file for it.
  EXPECT_EQ(ReadSideFile(folder_, "Backup/plan_dwg.pdb", rows), SideFileStatus::Missing);
  EXPECT_EQ(rows.size(), 7u);

  EXPECT_EQ(ReadSideFile("", "plan.dwg.pdb", rows), SideFileStatus::NoFolder);

  // Reading makes the user's folder when it is missing.
  folder_ = (dir_ / "Simfile" / "Carl").string();
  EXPECT_EQ(ReadSideFile(folder_, "plan.dwg.pdb", rows), SideFileStatus::Missing);
  EXPECT_TRUE(fs::is_directory(dir_ / "Simfile" / "Carl"));
}

}  // namespace
}  // namespace tvx
