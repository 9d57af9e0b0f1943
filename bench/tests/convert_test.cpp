// tvx-convert names its tables as the desktop does: the database name and the
// drawing name of the header row in Windows-1252, the table and side files
// under the UTF-8 name of the drawing. Runs the program on real files; the
// database name is read back with Palm::PDB.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "engine/palmdb/drawing_record.h"
#include "engine/table/drawing_table.h"
#include "engine/tests/script_runs.h"
#include "engine/tests/test_files.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using testing_files::Quoted;
using testing_files::RunCommand;

const fs::path kDrawing = fs::path(TVX_SOURCE_DIR) / "engine/tests/data/table/one_line.dxf";
const fs::path kPdbDump = fs::path(TVX_SOURCE_DIR) / "engine/tests/pdb_dump.pl";

// "图" in UTF-8; Windows-1252 holds no form of it.
const std::string kChinese = "\xE5\x9B\xBE";

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += text;
  return out;
}

class TvxConvert : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing_files::FreshTestFolder("tvx-convert-names-"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Converts a copy of the one-line drawing named `name` into dir_/out.
  void Convert(const std::string& name) {
    const fs::path drawing = dir_ / name;
    fs::copy_file(kDrawing, drawing);
    int status = 0;
    const std::string said = RunCommand(std::string(TVX_CONVERT_PROGRAM) + " --out " +
                                            Quoted(dir_ / "out") + " " + Quoted(drawing) + " 2>&1",
                                        status);
    ASSERT_EQ(status, 0) << said;
    EXPECT_NE(said.find("status=0"), std::string::npos) << said;
  }

  // The database name as Palm::PDB reads it.
  std::string DatabaseName(const fs::path& pdb) {
    int status = 0;
    const std::string dump = RunCommand("perl " + Quoted(kPdbDump) + " " + Quoted(pdb), status);
    EXPECT_EQ(status, 0) << dump;
    const std::size_t start = dump.find("name=");
    if (start == std::string::npos)
      return {};
    return dump.substr(start + 5, dump.find('\n', start) - start - 5);
  }

  fs::path dir_;
};

TEST_F(TvxConvert, NamesTheTableInWindows1252) {
  if (std::system("perl -MPalm::PDB -MPalm::Raw -e 1 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "perl's Palm::PDB is not installed";
  struct Case {
    std::string file;        // the drawing's file name (UTF-8)
    std::string table;       // the table's file name, without .pdb and .csx
    std::string database;    // the name inside the database
    std::string headerText;  // the drawing name of the header row
  };
  const Case cases[] = {
      {"Caf\xC3\xA9.dxf", "Caf\xC3\xA9.dxf", "Caf\xE9.dxf", "Caf\xE9.dxf"},
      {"plan one.dxf", "plan_one.dxf", "plan_one.dxf", "plan one.dxf"},
      // Longer than a database name holds: cut after whole characters.
      {Repeated(kChinese, 40) + ".dxf", Repeated(kChinese, 40) + ".dxf", std::string(31, '?'),
       std::string(40, '?') + ".dxf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.database);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Convert(c.file);
    const fs::path pdb = dir_ / "out" / (c.table + ".pdb");
    ASSERT_TRUE(fs::is_regular_file(pdb));
    EXPECT_EQ(DatabaseName(pdb), c.database);
    DrawingRows rows;
    ASSERT_EQ(ReadDrawingDatabase(pdb, rows), PdbStatus::Ok);
    ASSERT_GT(rows.size(), static_cast<std::size_t>(HeaderRow));
    EXPECT_EQ(rows[HeaderRow].Text, c.headerText);
    // The side file is where the readers look for it, and nowhere else.
    EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / (c.table + ".csx")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 2);
  }
}

}  // namespace
}  // namespace tvx
