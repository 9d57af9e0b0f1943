// The road there and back, for the reader's fixtures of every release: a
// drawing converted into a table, the table written back as DXF (release
// 2000) through the template and converted again draws the same, apart from
// what a table does not hold; a second round changes nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/model/units.h"
#include "engine/palmdb/palmdb.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/drawing_table.h"
#include "engine/table/export.h"
#include "engine/table/row_writer.h"
#include "engine/table/side_file.h"
#include "engine/tests/test_files.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using Cells = TextRows::value_type;

const fs::path kReaderFixtures = fs::path(TVX_TEST_DATA) / "dxf";
const fs::path kTemplate = fs::path(TVX_SOURCE_DIR) / "resources" / "template" / "fontef.dxf";

class RoundTrip : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    dir_ = testing_files::FreshTestFolder("tvx-round-trip-");
    context_.SideFileFolder.clear();  // the database is what comes back
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The table of a DXF file, converted as the desktop does and read back
  // from its database. Every conversion names the drawing alike.
  TextRows Table(const fs::path& dxf, const std::string& step) {
    const fs::path pdb = dir_ / (step + ".pdb");
    const ConvertResult result =
        ConvertDxfToPdb(context_, true, true, kSplitSize, kBlockRowLimit, dxf.string(),
                        "drawing.dxf", pdb, "drawing.dxf", 1);
    EXPECT_EQ(result.Status, ConvertStatus::Ok) << step;
    TextRows rows;
    BoolList flags;
    std::vector<std::string> names(DrawingFieldNames.begin(), DrawingFieldNames.end());
    std::vector<int32_t> types(DrawingFieldTypes.begin(), DrawingFieldTypes.end());
    arrayTlistacampo fields = MakeFieldList(names, types);
    EXPECT_EQ(ReadPalmDatabase(false, pdb, rows, flags, fields), 0) << step;
    return rows;
  }
  // The table back as DXF.
  fs::path Back(const std::string& step) {
    const fs::path dxf = dir_ / (step + "_back.dxf");
    EXPECT_TRUE(ConvertPdbToDxf(context_, dir_ / (step + ".pdb"), dxf, kTemplate)) << step;
    return dxf;
  }

  fs::path dir_;
  ConversionContext context_;
};

// What a table draws, in a form that the way back keeps: the layer rows
// but the notes row, in order; the model-space entity rows as a sorted list
// (their order follows the quadrant index) without the text cell, which
// holds quadrant numbers, except for texts; the number of model-space
// inserts. Left out as the table's own losses: block rows and insert cells
// (an insert comes back unscaled, and a copy of a turned block comes back as
// a block of its own).
struct DrawnShapes {
  std::vector<Cells> Layers;
  std::vector<Cells> Entities;
  int Inserts = 0;
  bool operator==(const DrawnShapes&) const = default;
};

DrawnShapes Drawn(const TextRows& rows) {
  DrawnShapes d;
  const int64_t first = CellNumber(rows, FirstDirectoryRow, colE);
  for (std::size_t r = FirstBlockRow; r < rows.size(); ++r) {
    Cells row = rows[r];
    const std::string kind = row[colTipo];
    if (kind == "1" && row[colLayer] != "150")
      d.Layers.push_back(row);
    if (static_cast<int64_t>(r) < first || kind == "1" || kind == "2" || kind == "10")
      continue;
    if (kind == "3") {
      ++d.Inserts;
      continue;
    }
    if (kind != "4")
      row[colTexto].clear();
    d.Entities.push_back(row);
  }
  std::sort(d.Entities.begin(), d.Entities.end());
  return d;
}

// Rows alike but for numbers that differ by at most Tolerance: the way back
// decodes arcs and bulges in 32-bit floats and rounds a dimension's
// measurement to four decimals.
void ExpectAlike(const Cells& a, const Cells& b, int64_t Tolerance) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t c = 0; c < a.size(); ++c) {
    int64_t x = 0, y = 0;
    const bool numbers =
        std::from_chars(a[c].data(), a[c].data() + a[c].size(), x).ec == std::errc() &&
        std::from_chars(b[c].data(), b[c].data() + b[c].size(), y).ec == std::errc();
    if (numbers && !a[c].empty() && !b[c].empty())
      EXPECT_LE(std::llabs(x - y), Tolerance) << "cell " << c << ": " << a[c] << " / " << b[c];
    else
      EXPECT_EQ(a[c], b[c]) << "cell " << c;
  }
}

void ExpectSameDrawing(const DrawnShapes& a, const DrawnShapes& b, int64_t Tolerance) {
  EXPECT_EQ(a.Layers, b.Layers);
  EXPECT_EQ(a.Inserts, b.Inserts);
  ASSERT_EQ(a.Entities.size(), b.Entities.size());
  for (std::size_t i = 0; i < a.Entities.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectAlike(a.Entities[i], b.Entities[i], Tolerance);
  }
}

TEST_P(RoundTrip, BackAndAgainLosesOnlyWhatTheTableDoesNotHold) {
  const fs::path source = kReaderFixtures / GetParam();
  const TextRows first = Table(source, "first");
  const TextRows second = Table(Back("first"), "second");
  // A hundredth of a drawing unit: arcs keep whole degrees in a table, so
  // the vertex where a bulge meets a straight segment moves a little on
  // every way back.
  const int64_t tolerance = CellNumber(first, ExtentsRow, colLayer) / 100;
  ExpectSameDrawing(Drawn(first), Drawn(second), tolerance);

  // A second round changes nothing but that: the same fixed rows and the
  // same drawing. (Lines of one quadrant cell may swap places: the table
  // lists lines last to first and the way back reads them in table order.)
  const TextRows third = Table(Back("second"), "third");
  ASSERT_EQ(second.size(), third.size());
  for (std::size_t r = 0; r < FirstBlockRow; ++r)
    EXPECT_EQ(second[r], third[r]) << "row " << r;
  ExpectSameDrawing(Drawn(second), Drawn(third), tolerance);
}

INSTANTIATE_TEST_SUITE_P(Releases, RoundTrip,
                         ::testing::Values("generated_R12.dxf", "generated_R2000.dxf",
                                           "generated_R2004.dxf", "generated_R2010.dxf",
                                           "generated_R2018.dxf"));

}  // namespace
}  // namespace tvx
