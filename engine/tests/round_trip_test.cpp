// The road there and back, for the reader's fixtures of every release: a
// drawing converted into a table, the table written back as DXF (release
// 2000) through the template and converted again draws the same, apart from
// what a table does not hold; a second round changes nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/model/units.h"
#include "engine/palmdb/drawing_record.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/drawing_table.h"
#include "engine/table/export.h"
#include "engine/table/row_writer.h"
#include "engine/table/side_file.h"
#include "engine/tests/test_files.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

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
  DrawingRows Table(const fs::path& dxf, const std::string& step) {
    const fs::path pdb = dir_ / (step + ".pdb");
    const ConvertResult result =
        ConvertDxfToPdb(context_, true, true, kSplitSize, kBlockRowLimit, dxf.string(),
                        "drawing.dxf", pdb, "drawing.dxf", 1);
    EXPECT_EQ(result.Status, ConvertStatus::Ok) << step;
    DrawingRows rows;
    EXPECT_EQ(ReadDrawingDatabase(pdb, rows), PdbStatus::Ok) << step;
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
  DrawingRows Layers;
  DrawingRows Entities;
  int Inserts = 0;
  bool operator==(const DrawnShapes&) const = default;
};

bool RowBefore(const DrawingRow& a, const DrawingRow& b) {
  const auto key = [](const DrawingRow& r) {
    return std::tie(r.Kind, r.X, r.Y, r.H, r.W, r.Z, r.E, r.E2, r.Colour, r.Layer, r.Block, r.Text,
                    r.Style, r.Width);
  };
  return key(a) < key(b);
}

DrawnShapes Drawn(const DrawingRows& rows) {
  DrawnShapes d;
  const std::size_t first = rows.size() > FirstDirectoryRow ? rows[FirstDirectoryRow].E : 0;
  for (std::size_t r = FirstBlockRow; r < rows.size(); ++r) {
    DrawingRow row = rows[r];
    const RowKind kind = row.Kind;
    if (kind == RowKind::Layer && row.Layer != BlockLayerMarker)
      d.Layers.push_back(row);
    if (r < first || kind == RowKind::Layer || kind == RowKind::Final || kind == RowKind::End)
      continue;
    if (kind == RowKind::Insert) {
      ++d.Inserts;
      continue;
    }
    if (kind != RowKind::Text)
      row.Text.clear();
    d.Entities.push_back(row);
  }
  std::sort(d.Entities.begin(), d.Entities.end(), RowBefore);
  return d;
}

// Rows alike but for numbers that differ by at most Tolerance: the way back
// decodes arcs and bulges in 32-bit floats and rounds a dimension's
// measurement to four decimals.
void ExpectAlike(const DrawingRow& a, const DrawingRow& b, int64_t Tolerance) {
  EXPECT_EQ(a.Text, b.Text);
  for (int c = 0; c < DrawingColumnCount; ++c) {
    const auto column = static_cast<DrawingColumn>(c);
    const int64_t x = FieldNumber(a, column), y = FieldNumber(b, column);
    EXPECT_LE(std::llabs(x - y), Tolerance)
        << "field " << DrawingFieldNames[ColumnIndex(column)] << ": " << x << " / " << y;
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
  const DrawingRows first = Table(source, "first");
  const DrawingRows second = Table(Back("first"), "second");
  // A hundredth of a drawing unit: arcs keep whole degrees in a table, so
  // the vertex where a bulge meets a straight segment moves a little on
  // every way back.
  ASSERT_FALSE(first.empty());
  const int64_t tolerance = first[ExtentsRow].Layer / 100;
  ExpectSameDrawing(Drawn(first), Drawn(second), tolerance);

  // A second round changes nothing but that: the same fixed rows and the
  // same drawing. (Lines of one quadrant cell may swap places: the table
  // lists lines last to first and the way back reads them in table order.)
  const DrawingRows third = Table(Back("second"), "third");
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
