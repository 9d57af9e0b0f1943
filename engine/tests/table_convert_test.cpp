// The drawing-to-table conversion: whole tables from fixture drawings
// checked against the table's invariants and cell by cell, the database and
// side file agreeing row for row, refusals that leave no files behind.
#include "engine/message_numbers.h"
#include "engine/table/convert_dxf_to_pdb.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/model/units.h"
#include "engine/palmdb/palmdb.h"
#include "engine/table/drawing_table.h"
#include "engine/table/side_file.h"
#include "engine/tests/table_rows.h"
#include "test_files.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TVX_TEST_DATA) / "table";

// A number field of row r; 0 for rows outside the table.
int64_t N(const DrawingRows& rows, int64_t r, DrawingColumn c) {
  if (r < 0 || static_cast<std::size_t>(r) >= rows.size())
    return 0;
  return FieldNumber(rows[static_cast<std::size_t>(r)], c);
}

// First-last/relative of a block definition or insert row.
std::string RangeOf(const DrawingRow& r) {
  return std::to_string(r.E) + "-" + std::to_string(r.E2) + "/" + std::to_string(r.Width);
}

int64_t K(RowKind kind) {
  return static_cast<uint8_t>(kind);
}

// A stored row from its 13 numbers in field order and its text.
DrawingRow Expected(const test_rows::RowNumbers& numbers, const std::string& text) {
  return ClampedDrawingRow(test_rows::Built(numbers, text));
}

// Checks every rule of the table layout that holds whatever the drawing.
void ExpectTableInvariants(const DrawingRows& rows, int32_t blockRowLimit) {
  const int64_t count = static_cast<int64_t>(rows.size());
  ASSERT_GE(count, 28);
  ASSERT_LT(count, MaxTableRows);

  // Fixed rows.
  EXPECT_EQ(N(rows, 0, DrawingColumn::Kind), K(RowKind::Extents));
  EXPECT_EQ(N(rows, 1, DrawingColumn::Kind), K(RowKind::Header));
  EXPECT_EQ(rows[0].Y, rows[1].X);
  EXPECT_EQ(rows[0].H, rows[1].Y);
  EXPECT_EQ(rows[0].W, rows[1].H);
  EXPECT_EQ(rows[0].Z, rows[1].W);
  for (const DrawingColumn c :
       {DrawingColumn::X, DrawingColumn::Y, DrawingColumn::H, DrawingColumn::W})
    EXPECT_EQ(N(rows, 2, c), N(rows, 1, c));
  const int64_t scale = N(rows, 0, DrawingColumn::Layer);
  EXPECT_TRUE(scale == 10 || scale == 100 || scale == 1000 || scale == 10000) << scale;
  for (int r = FirstDirectoryRow; r <= LastAreaRow; ++r)
    EXPECT_EQ(N(rows, r, DrawingColumn::Kind), K(RowKind::Directory));
  const int64_t end = count - 1;
  EXPECT_EQ(N(rows, end, DrawingColumn::Kind), K(RowKind::End));
  for (int64_t r = 0; r < end; ++r)
    ASSERT_NE(N(rows, r, DrawingColumn::Kind), K(RowKind::End)) << r;
  EXPECT_EQ(N(rows, 1, DrawingColumn::Block), end);
  EXPECT_EQ(N(rows, 1, DrawingColumn::Colour), HeaderColourMarker);

  // Blocks: definitions, then entity rows block after block.
  const int64_t base = N(rows, 0, DrawingColumn::E2);
  const int64_t layerRows = N(rows, 1, DrawingColumn::Width);
  const int64_t m = N(rows, 2, DrawingColumn::E);
  EXPECT_GE(layerRows, 2);
  for (int64_t r = FirstBlockRow; r < base; ++r) {
    EXPECT_EQ(N(rows, r, DrawingColumn::Kind), K(RowKind::Block)) << r;
    EXPECT_EQ(N(rows, r, DrawingColumn::Layer), BlockLayerMarker) << r;
    EXPECT_EQ(N(rows, r, DrawingColumn::Colour), N(rows, r, DrawingColumn::Block)) << r;
  }
  std::map<int64_t, std::pair<int64_t, int64_t>> blockRows;  // block -> first, last (absolute)
  for (int64_t r = base; r < m - layerRows; ++r) {
    const int64_t b = N(rows, r, DrawingColumn::Block);
    EXPECT_GE(b, 1) << r;
    auto [it, added] = blockRows.try_emplace(b, r, r);
    if (!added) {
      EXPECT_EQ(it->second.second, r - 1) << "rows of block " << b << " are not together";
      it->second.second = r;
    }
  }
  bool absolute = false;
  int64_t relativeEnd = 1;
  auto resolve = [&](int64_t r) {
    const int64_t shift = N(rows, r, DrawingColumn::Width) == 1 ? base : 0;
    return std::pair{N(rows, r, DrawingColumn::E) + shift, N(rows, r, DrawingColumn::E2) + shift};
  };
  for (int64_t r = FirstBlockRow; r < base; ++r) {
    const int64_t b = N(rows, r, DrawingColumn::Block);
    const auto range = resolve(r);
    const auto found = blockRows.find(b);
    if (found == blockRows.end()) {
      EXPECT_EQ(range.second, range.first - 1) << "block " << b << " without rows";
    } else {
      EXPECT_EQ(range, found->second) << "block " << b;
    }
    if (N(rows, r, DrawingColumn::Width) == 0)
      absolute = true;
    else {
      EXPECT_FALSE(absolute) << "a relative block after an absolute one";
      EXPECT_LE(N(rows, r, DrawingColumn::E2), blockRowLimit);
      relativeEnd = std::max(relativeEnd, N(rows, r, DrawingColumn::E2) + 1);
    }
  }
  // Block copies have no definition row: their inserts tell their range.
  for (int64_t r = N(rows, 2, DrawingColumn::E); r < count; ++r)
    if (N(rows, r, DrawingColumn::Kind) == K(RowKind::Insert) &&
        N(rows, r, DrawingColumn::Width) == 1)
      relativeEnd = std::max(relativeEnd, N(rows, r, DrawingColumn::E2) + 1);

  // Layer rows end with the notes row.
  for (int64_t r = m - layerRows; r < m; ++r)
    EXPECT_EQ(N(rows, r, DrawingColumn::Kind), K(RowKind::Layer)) << r;
  EXPECT_EQ(N(rows, m - layerRows, DrawingColumn::Layer), 0);
  EXPECT_EQ(N(rows, m - 1, DrawingColumn::Layer), BlockLayerMarker);
  EXPECT_EQ(N(rows, m - 1, DrawingColumn::Colour), HeaderColourMarker);

  // The drawing area: the final row, or the split row inside it.
  const bool split = N(rows, 1, DrawingColumn::E2) != end;
  int64_t splitRow = -1;
  if (split) {
    splitRow = N(rows, 1, DrawingColumn::E2) - 1;
    EXPECT_EQ(N(rows, splitRow, DrawingColumn::Kind), K(RowKind::Split));
    EXPECT_EQ(N(rows, splitRow, DrawingColumn::E), relativeEnd);
    EXPECT_EQ(splitRow - m, N(rows, 1, DrawingColumn::Z));
    EXPECT_EQ(N(rows, LastAreaRow, DrawingColumn::E), end);
  } else {
    EXPECT_EQ(N(rows, end - 1, DrawingColumn::Kind), K(RowKind::Final));
    EXPECT_EQ(N(rows, end - 1, DrawingColumn::E), relativeEnd);
    EXPECT_EQ(N(rows, LastAreaRow, DrawingColumn::E), end - 1);
    EXPECT_EQ(N(rows, 1, DrawingColumn::Z), end - 1 - m);
  }
  const int64_t areaEnd = split ? end : end - 1;

  // Directory: nodes follow each other from M and hold exactly the model rows.
  int64_t next = m;
  for (int node = 0; node < DirectoryNodeCount; ++node) {
    const int64_t dir = FirstDirectoryRow + node;
    if (node > 0) {
      EXPECT_EQ(N(rows, dir, DrawingColumn::W), node == 0 ? 0 : node <= 4 ? 1 : 2) << node;
    }
    EXPECT_EQ(N(rows, dir, DrawingColumn::E), next) << "node " << node;
    const int64_t nodeEnd = next + N(rows, dir, DrawingColumn::E2);
    for (int64_t r = next; r < nodeEnd; ++r) {
      const int64_t kind = N(rows, r, DrawingColumn::Kind);
      if (r == splitRow)
        continue;
      if (kind == K(RowKind::Insert) || kind == K(RowKind::Ellipse) ||
          (kind == K(RowKind::Dimension) && N(rows, r, DrawingColumn::E) < 2)) {
        EXPECT_EQ(rows[static_cast<std::size_t>(r)].Text, std::to_string(node)) << "row " << r;
      } else if (kind != K(RowKind::Dimension)) {
        EXPECT_EQ(N(rows, r, DrawingColumn::E2), node) << "row " << r;
      }
    }
    next = nodeEnd;
  }
  EXPECT_EQ(next, areaEnd);
  EXPECT_EQ(N(rows, SpareDirectoryRow, DrawingColumn::E), areaEnd);

  // Rectangles and dimensions stay whole; runs count up from 25.
  for (int64_t r = m; r < areaEnd; ++r) {
    const int64_t kind = N(rows, r, DrawingColumn::Kind);
    const int64_t e = N(rows, r, DrawingColumn::E);
    if (kind == K(RowKind::Rectangle2) && e == 0) {
      EXPECT_EQ(N(rows, r + 1, DrawingColumn::Kind), K(RowKind::Rectangle2));
      EXPECT_EQ(N(rows, r + 1, DrawingColumn::E), 1);
    }
    if (kind == K(RowKind::Dimension) && e == 0) {
      for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(N(rows, r + k, DrawingColumn::Kind), K(RowKind::Dimension)) << r;
        EXPECT_EQ(N(rows, r + k, DrawingColumn::E), k) << r;
      }
    }
    if ((kind == K(RowKind::Line) || kind == K(RowKind::Arc)) && e > FirstRunNumber &&
        r - 1 != splitRow) {
      EXPECT_EQ(N(rows, r - 1, DrawingColumn::E), e - 1) << "run broken at row " << r;
    }
    if (kind == K(RowKind::Insert)) {
      const auto range = resolve(r);
      EXPECT_GE(range.first, base) << r;
      EXPECT_LT(range.second, m - layerRows) << r;
      if (range.second >= range.first) {
        const int64_t copy = N(rows, range.first, DrawingColumn::Block);
        EXPECT_EQ(blockRows[copy], range) << "insert row " << r;
      }
    }
  }
}

class Convert : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    std::replace(name.begin(), name.end(), '/', '-');  // parameterised tests
    dir_ = fs::temp_directory_path() /
           (std::string("tvx-table-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    context_.SideFileFolder = (dir_ / "side").string() + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  ConvertResult Run(const fs::path& dxf, bool layersOnly = false, int32_t split = 5740,
                     int32_t limit = 500, const std::string& name = "plan.dxf") {
    return ConvertDxfToPdb(context_, layersOnly, true, split, limit, dxf.string(),
                           dxf.filename().string(), Pdb(name), name, 1);
  }
  fs::path Pdb(const std::string& name = "plan.dxf") const { return dir_ / (name + ".pdb"); }
  fs::path Csx(const std::string& name = "plan.dxf") const {
    return dir_ / "side" / (name + ".csx");
  }

  // The table as the database holds it, after checking that the side file
  // holds the same rows.
  DrawingRows ReadBack(const std::string& name = "plan.dxf") const {
    DrawingRows fromPdb, fromCsx;
    EXPECT_EQ(ReadDrawingDatabase(Pdb(name), fromPdb), PdbStatus::Ok);
    EXPECT_EQ(ReadSideRecords(Csx(name).string(), fromCsx), SideFileStatus::Ok);
    EXPECT_EQ(fromPdb.size(), fromCsx.size());
    for (std::size_t r = 0; r < std::min(fromPdb.size(), fromCsx.size()); ++r)
      EXPECT_EQ(fromPdb[r], fromCsx[r]) << "row " << r;
    return fromPdb;
  }

  void ExpectNoFiles(const std::string& name = "plan.dxf") const {
    EXPECT_FALSE(fs::exists(Pdb(name)));
    EXPECT_FALSE(fs::exists(Csx(name)));
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_TRUE(entry.is_directory()) << "left behind: " << entry.path();
  }

  fs::path dir_;
  ConversionContext context_;
};

TEST_F(Convert, OneLine) {
  const ConvertResult result = Run(kData / "one_line.dxf");
  ASSERT_EQ(result.Status, ConvertStatus::Ok);
  EXPECT_EQ(result.MessageId, 0);
  const DrawingRows rows = ReadBack();
  ASSERT_EQ(result.RowCount, static_cast<int32_t>(rows.size()));
  ExpectTableInvariants(rows, 500);
  // Fixed rows, layers 0 and Defpoints and the notes row, the line, final and end rows.
  ASSERT_EQ(rows.size(), 25u + 3 + 1 + 2);
  // Extents (0, 0) to (10, 5): 10 units give the scale 10000.
  EXPECT_EQ(rows[0], Expected({2, 0, 0, 100000, 0, 50000, 0, 25, 0, 10000, 0, 0, 0}, ""));
  EXPECT_EQ(rows[1],
            Expected({0, 0, 100000, 0, 50000, 1, 0, 30, 250, 0, 30, 0, 3}, "one_line.dxf"));
  EXPECT_EQ(rows[2], Expected({200, 0, 100000, 0, 50000, 0, 28, 1, 0, 0, 0, 0, 0}, ""));
  EXPECT_EQ(rows[6], Expected({200, 0, 0, 0, 1, 3, 29, 0, 0, 0, 0, 0, 0}, ""));
  EXPECT_EQ(rows[7], Expected({200, 0, 0, 0, 2, 0, 29, 0, 0, 0, 0, 0, 0}, ""));
  EXPECT_EQ(rows[23], Expected({200, 0, 0, 0, 0, 0, 29, 0, 0, 0, 0, 0, 0}, ""));
  EXPECT_EQ(rows[24], Expected({200, 0, 0, 0, 0, 0, 29, 0, 0, 0, 0, 0, 0}, ""));
  EXPECT_EQ(rows[25], Expected({1, 10000, 1000000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "0"));
  EXPECT_EQ(rows[26], Expected({1, 10000, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, "Defpoints"));
  EXPECT_EQ(N(rows, 27, DrawingColumn::Layer), 150);
  EXPECT_EQ(N(rows, 27, DrawingColumn::Colour), 250);
  // The line covers the whole drawing: node 0.
  EXPECT_EQ(rows[28], Expected({5, 0, 0, 100000, 50000, 0, 0, 0, 65535, 0, 0, 0, 1}, ""));
  EXPECT_EQ(rows[29], Expected({2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, ""));
  EXPECT_EQ(rows[30], Expected({10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""));
  // The one model stays empty between conversions.
  EXPECT_TRUE(context_.Model.Blocks.empty());
  EXPECT_TRUE(context_.Rows.empty());
}

TEST_F(Convert, EveryFixtureKeepsTheTableLayout) {
  struct Case {
    const char* file;
    bool layersOnly;
    int32_t split, limit;
  } cases[] = {
      {"one_line.dxf", false, 5740, 500}, {"mixed.dxf", false, 5740, 500},
      {"mixed.dxf", true, 5740, 500},     {"mixed.dxf", false, 5, 3},
      {"blocks.dxf", false, 5740, 500},   {"blocks.dxf", false, 5740, 4},
      {"blocks.dxf", false, 5740, 0},     {"many.dxf", false, 10, 500},
      {"many.dxf", false, 40, 500},       {"many.dxf", false, 0, 500},
      {"vertical.dxf", false, 5740, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " split " + std::to_string(c.split) + " limit " +
                 std::to_string(c.limit) + (c.layersOnly ? " layers only" : ""));
    const ConvertResult result = Run(kData / c.file, c.layersOnly, c.split, c.limit);
    ASSERT_EQ(result.Status, ConvertStatus::Ok);
    const DrawingRows rows = ReadBack();
    EXPECT_EQ(result.RowCount, static_cast<int32_t>(rows.size()));
    ExpectTableInvariants(rows, c.limit);
  }
}

TEST_F(Convert, MixedDrawing) {
  ASSERT_EQ(Run(kData / "mixed.dxf").Status, ConvertStatus::Ok);
  const DrawingRows all = ReadBack();
  std::multiset<RowKind> kinds;
  for (std::size_t r = static_cast<std::size_t>(N(all, 2, DrawingColumn::E)); r + 2 < all.size();
       ++r)
    kinds.insert(all[r].Kind);
  EXPECT_EQ(kinds.count(RowKind::Dimension), 3u);
  EXPECT_EQ(kinds.count(RowKind::Insert), 3u);   // every insert, also the one on the off layer
  EXPECT_EQ(kinds.count(RowKind::Ellipse), 2u);  // the full ellipse and the arc off its major axis
  EXPECT_EQ(kinds.count(RowKind::Circle), 1u);
  EXPECT_EQ(kinds.count(RowKind::Text), 1u);
  EXPECT_EQ(kinds.count(RowKind::Point), 1u);
  // Layers 0, Defpoints, HIDDEN (off: X 0), WALLS, and the notes row.
  const int64_t m = N(all, 2, DrawingColumn::E);
  EXPECT_EQ(N(all, 1, DrawingColumn::Width), 5);
  std::map<std::string, int64_t> on;
  for (int64_t r = m - 5; r < m - 1; ++r)
    on[all[static_cast<std::size_t>(r)].Text] = N(all, r, DrawingColumn::X);
  EXPECT_EQ(on["HIDDEN"], 0);
  EXPECT_EQ(on["WALLS"], N(all, 0, DrawingColumn::Layer));
  EXPECT_EQ(on.size(), 4u);

  // With the layers-only flag the line on the off layer gives no row.
  ASSERT_EQ(Run(kData / "mixed.dxf", true).Status, ConvertStatus::Ok);
  const DrawingRows visible = ReadBack();
  EXPECT_EQ(visible.size() + 1, all.size());
}

TEST_F(Convert, BlockRowLimitMakesLaterBlocksAbsolute) {
  // Blocks A, B, C hold 4, 3 and 2 lines: relative rows 0-3, 4-6, 7-8.
  ASSERT_EQ(Run(kData / "blocks.dxf", false, 5740, 6).Status, ConvertStatus::Ok);
  const DrawingRows rows = ReadBack();
  ASSERT_EQ(N(rows, 0, DrawingColumn::E2), 28);  // three definition rows
  EXPECT_EQ(rows[25].Text, "A");
  EXPECT_EQ(RangeOf(rows[25]), "0-3/1");
  EXPECT_EQ(RangeOf(rows[26]), "4-6/1");  // ends exactly at the limit
  EXPECT_EQ(RangeOf(rows[27]), "35-36/0");
  const std::size_t final = rows.size() - 2;
  EXPECT_EQ(N(rows, final, DrawingColumn::E), 7);
  // The insert rows carry their block's range, position and scale.
  std::vector<DrawingRow> inserts;
  for (const DrawingRow& r : rows)
    if (r.Kind == RowKind::Insert && r.Layer != BlockLayerMarker)
      inserts.push_back(r);
  ASSERT_EQ(inserts.size(), 3u);
  const auto third = std::find_if(inserts.begin(), inserts.end(),
                                  [](const DrawingRow& r) { return r.Block == 3; });
  ASSERT_NE(third, inserts.end()) << "no insert of block 3";
  EXPECT_EQ(RangeOf(*third), "35-36/0");
  EXPECT_EQ(third->X, 20 * N(rows, 0, DrawingColumn::Layer));
  EXPECT_EQ(third->H, N(rows, 0, DrawingColumn::Layer));  // scale 1
  ExpectTableInvariants(rows, 6);
}

TEST_F(Convert, SplitTableRenumbersTheCutRun) {
  // 40 lines and a polyline of 29 segments: split after 50 model rows.
  ASSERT_EQ(Run(kData / "many.dxf", false, 50).Status, ConvertStatus::Ok);
  const DrawingRows rows = ReadBack();
  const int64_t m = N(rows, 2, DrawingColumn::E);
  const int64_t split = m + 50;
  EXPECT_EQ(N(rows, 1, DrawingColumn::Z), 50);
  EXPECT_EQ(N(rows, 1, DrawingColumn::E2), split + 1);
  EXPECT_EQ(rows[static_cast<std::size_t>(split)],
            Expected({2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, "0"));
  EXPECT_EQ(static_cast<int64_t>(rows.size()), m + 40 + 29 + 1 + 1);
  // Behind the split row no run goes on with its old numbers: a row there
  // is a lone segment or a run starting again at 25.
  const int64_t behind = N(rows, split + 1, DrawingColumn::E);
  EXPECT_TRUE(behind == 0 || behind == 25) << behind;
  ExpectTableInvariants(rows, 500);

  // Exactly the split size: no split.
  ASSERT_EQ(Run(kData / "many.dxf", false, 69).Status, ConvertStatus::Ok);
  const DrawingRows whole = ReadBack();
  EXPECT_EQ(N(whole, 1, DrawingColumn::E2), static_cast<int64_t>(whole.size()) - 1);
  EXPECT_EQ(N(whole, 1, DrawingColumn::Z), 69);
  ASSERT_EQ(Run(kData / "many.dxf", false, 68).Status, ConvertStatus::Ok);
  EXPECT_NE(N(ReadBack(), 1, DrawingColumn::E2), N(ReadBack(), 1, DrawingColumn::Block));
}

// A line reaching 3e9 units fits no table: it is left out and counted, the
// rest of the drawing is stored.
TEST_F(Convert, EntityBeyondEveryScaleIsLeftOut) {
  const ConvertResult result = Run(kData / "too_wide.dxf");
  ASSERT_EQ(result.Status, ConvertStatus::Ok);
  EXPECT_EQ(result.LeftOut, 1);
  EXPECT_EQ(result.MessageId, message::kEntitiesLeftOut);
  const DrawingRows rows = ReadBack();
  ExpectTableInvariants(rows, 500);
  for (const DrawingRow& r : rows)
    EXPECT_NE(r.Kind, RowKind::Line);
}

TEST_F(Convert, MalformedFilesFailWithoutFiles) {
  std::ifstream in(kData / "mixed.dxf", std::ios::binary);
  const std::string mixed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case {
    std::string name, bytes;
  } cases[] = {
      {"empty.dxf", ""},
      {"garbage.dxf", std::string("\x00\xff\x13garbage\n\n\n", 13)},
      {"cut.dxf", mixed.substr(0, mixed.size() / 2)},
      {"header_only.dxf", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n"},
      {"nan.dxf",
       "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\nnan\n20\n0\n11\ninf\n21\n1\n0\nENDSEC\n0\nEOF"
       "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / c.name;
    {
      std::ofstream out(file, std::ios::binary);
      out << c.bytes;
    }
    const ConvertResult result = Run(file, false, 5740, 500, c.name);
    fs::remove(file);
    if (result.Status == ConvertStatus::Ok) {
      // What could be read is stored as a whole, valid table.
      ExpectTableInvariants(ReadBack(c.name), 500);
      fs::remove(Pdb(c.name));
    } else {
      EXPECT_TRUE(result.Status == ConvertStatus::NoDrawing ||
                  result.Status == ConvertStatus::OutOfRange)
          << static_cast<int>(result.Status);
      ExpectNoFiles(c.name);
    }
  }
  const ConvertResult missing = Run(dir_ / "missing.dxf", false, 5740, 500, "missing.dxf");
  EXPECT_EQ(missing.Status, ConvertStatus::NoDrawing);
  ExpectNoFiles("missing.dxf");
}

TEST_F(Convert, DrawingAboveTheRowEstimateLeavesNoFiles) {
  const fs::path file = dir_ / "big.dxf";
  {
    std::ofstream out(file, std::ios::binary);
    out << "0\nSECTION\n2\nENTITIES\n";
    for (int k = 0; k < 65001; ++k)
      out << "0\nLINE\n8\n0\n10\n"
          << k % 300 << "\n20\n"
          << k / 300 << "\n11\n"
          << k % 300 << ".5\n21\n"
          << k / 300 << "\n";
    out << "0\nENDSEC\n0\nEOF\n";
  }
  const ConvertResult result = Run(file, false, 5740, 500, "big.dxf");
  fs::remove(file);
  EXPECT_EQ(result.Status, ConvertStatus::TooLarge);
  EXPECT_EQ(result.MessageId, message::kTableTooLarge);
  ExpectNoFiles("big.dxf");
  EXPECT_TRUE(context_.Rows.empty());
}

// Nested blocks that each insert the next ten times describe up to 10^10
// copies in a few kilobytes. They are counted before anything is copied: the
// conversion is refused with the row-limit message, writes nothing, and
// stays small (run in a child process so its peak memory is its own).
struct FanOutCase {
  const char* name;
  bool hiddenLayer;  // no row at all, only copies
  bool cycle;        // the deepest block inserts the first again
};

class FanOut : public Convert, public ::testing::WithParamInterface<FanOutCase> {};

TEST_P(FanOut, RefusedBeforeCopyingWithTheRowLimitMessage) {
  constexpr int kLevels = 11;
  const FanOutCase& c = GetParam();
  std::string blocks;
  for (int level = 1; level <= kLevels; ++level) {
    blocks += "0\nBLOCK\n8\n0\n2\nL" + std::to_string(level) + "\n70\n0\n10\n0\n20\n0\n";
    if (level < kLevels) {
      for (int k = 0; k < 10; ++k)
        blocks += "0\nINSERT\n8\n0\n2\nL" + std::to_string(level + 1) + "\n10\n" +
                  std::to_string(k) + "\n20\n0\n";
    } else {
      blocks += std::string("0\nLINE\n8\n") + (c.hiddenLayer ? "HIDDEN" : "0") +
                "\n10\n0\n20\n0\n11\n1\n21\n1\n";
      if (c.cycle)
        blocks += "0\nINSERT\n8\n0\n2\nL1\n10\n0\n20\n0\n";
    }
    blocks += "0\nENDBLK\n";
  }
  const fs::path file = dir_ / "fanout.dxf";
  std::ofstream(file, std::ios::binary)
      << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n2\n"
      << "0\nLAYER\n2\n0\n70\n0\n62\n7\n0\nLAYER\n2\nHIDDEN\n70\n0\n62\n-7\n"
      << "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n"
      << blocks << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
      << "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n5\n"
      << "0\nINSERT\n8\n0\n2\nL1\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";

  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const ConvertResult result = Run(file, false, 5740, 500, "fanout.dxf");
    // The limit is the conversion's own: the model's other readers have none.
    const int32_t sent[3] = {static_cast<int32_t>(result.Status), result.MessageId,
                             context_.Model.ExpansionRowLimit == INT64_MAX ? 1 : 0};
    const bool ok = ::write(answer[1], sent, sizeof sent) == static_cast<ssize_t>(sizeof sent);
    ::_exit(ok ? 0 : 1);
  }
  ::close(answer[1]);
  int32_t got[3] = {-1, -1, -1};
  const ssize_t n = ::read(answer[0], got, sizeof got);
  ::close(answer[0]);
  int status = 0;
  struct rusage usage {};
  ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
  fs::remove(file);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(n, static_cast<ssize_t>(sizeof got));
  EXPECT_EQ(static_cast<ConvertStatus>(got[0]), ConvertStatus::TooLarge);
  EXPECT_EQ(got[1], message::kTableTooLarge);
  EXPECT_EQ(got[2], 1);
  EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "peak kilobytes";
  ExpectNoFiles("fanout.dxf");
}

INSTANTIATE_TEST_SUITE_P(Drawings, FanOut,
                         ::testing::Values(FanOutCase{"Visible", false, false},
                                           FanOutCase{"OnAHiddenLayer", true, false},
                                           FanOutCase{"BehindACycle", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Convert, FailedDatabaseWriteIsAFailure) {
  // The table's folder does not exist and cannot be made by the writer.
  const fs::path blocked = dir_ / "file";
  std::ofstream(blocked) << "x";
  const ConvertResult result =
      ConvertDxfToPdb(context_, false, true, 5740, 500, (kData / "one_line.dxf").string(),
                      "one_line.dxf", blocked / "plan.dxf.pdb", "plan.dxf", 1);
  EXPECT_EQ(result.Status, ConvertStatus::WriteFailed);
  EXPECT_FALSE(fs::exists(Csx()));
}

// A run stopped while its files are written (the pump throws) keeps the
// table and side file of the run before and leaves no temporary behind.
TEST_F(Convert, StoppedWhileWritingKeepsTheEarlierFiles) {
  ASSERT_EQ(Run(kData / "one_line.dxf").Status, ConvertStatus::Ok);
  using testing_files::Read;
  const std::string pdb = Read(Pdb()), csx = Read(Csx());
  ConvertHooks hooks;
  bool writing = false;
  hooks.OnStep = [&](std::string_view s) { writing = s == "Final da Leitura"; };
  hooks.Pump = [&] {
    if (writing)
      throw std::runtime_error("stopped");
  };
  const ConvertResult result =
      ConvertDxfToPdb(context_, false, true, 5740, 500, (kData / "mixed.dxf").string(), "mixed.dxf",
                      Pdb(), "plan.dxf", 1, hooks);
  EXPECT_EQ(result.Status, ConvertStatus::Failed);
  EXPECT_EQ(result.Failure, "stopped");  // what stopped it is told, not swallowed
  EXPECT_TRUE(context_.Rows.empty());
  EXPECT_EQ(Read(Pdb()), pdb);
  EXPECT_EQ(Read(Csx()), csx);
  for (const fs::path& folder : {dir_, dir_ / "side"})
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_TRUE(entry.is_directory() || entry.path() == Pdb() || entry.path() == Csx())
          << "left behind: " << entry.path();
}

TEST_F(Convert, OptimiseFlagOffIsRejected) {
  const ConvertResult result =
      ConvertDxfToPdb(context_, false, false, 5740, 500, (kData / "one_line.dxf").string(),
                      "one_line.dxf", Pdb(), "plan.dxf", 1);
  EXPECT_EQ(result.Status, ConvertStatus::NotOptimised);
  ExpectNoFiles();
}

TEST_F(Convert, StepsComeInOrder) {
  std::vector<std::string> steps;
  ConvertHooks hooks;
  hooks.OnStep = [&](std::string_view s) { steps.emplace_back(s); };
  int pumps = 0;
  hooks.Pump = [&] { ++pumps; };
  const ConvertResult result =
      ConvertDxfToPdb(context_, false, true, 5740, 500, (kData / "mixed.dxf").string(), "mixed.dxf",
                      Pdb(), "plan.dxf", 1, hooks);
  ASSERT_EQ(result.Status, ConvertStatus::Ok);
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "Inicio0", "Inicio", "Cria\xE7\xE3o dos Campos", "Leitura", "Vetor",
                       "Defini\xE7\xE3o Inicial", "Bloco", "Basico Desenho", "Desenho", "Insert",
                       "Quadrante 1", "Quadrante Otimiza\xE7\xE3o", "Otimiza", "Posiciona",
                       "Desenho e Otimiza\xE7\xE3o", "Final da Leitura", "Gravar", "Finalizar"}));
  EXPECT_GT(pumps, 10);
}

// ---- tables built straight from a model ----

class FromModel : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.AddBlock("");
    model_.AddLayer("0", 7, true, true, 0);
  }
  ConvertResult Build(int32_t split = 5740, int32_t limit = 500) {
    TableOptions options;
    options.AllLayers = true;
    options.SplitSize = split;
    options.BlockRowLimit = limit;
    options.DrawingName = "model";
    model_.Normalize(true);
    return BuildTableFromModel(model_, options, rows_);
  }
  DrawingModel model_;
  DrawingRows rows_;
};

TEST_F(FromModel, MultilinesDoNotShiftLaterBlocks) {
  const int32_t a = model_.AddBlock("A");
  model_.AddMLine({{0, 0, 0}, {1, 1, 0}}, 1, 0, 0, 0, 0, a, false);
  model_.AddLine(0, 0, 0, 0, 0, 2, 0, 0, 0, 0, a);
  const int32_t b = model_.AddBlock("B");
  model_.AddLine(0, 0, 0, 0, 0, 0, 3, 0, 0, 0, b);
  model_.AddInsert(0, a + 1, 0, 0, 0, 1, 1, 1, 0, 0, 0);
  model_.AddInsert(0, b + 1, 5, 5, 0, 1, 1, 1, 0, 0, 0);
  ASSERT_EQ(Build().Status, ConvertStatus::Ok);
  // A's multiline writes its centre line as a line row after A's line, and
  // B's rows start right after it.
  EXPECT_EQ(RangeOf(rows_[25]), "0-1/1");
  EXPECT_EQ(RangeOf(rows_[26]), "2-2/1");
  EXPECT_EQ(rows_[28].Kind, RowKind::Line);
  EXPECT_EQ(rows_[28].Block, 1);
  EXPECT_EQ(N(rows_, 29, DrawingColumn::Block), 2);
  ExpectTableInvariants(rows_, 500);
}

TEST_F(FromModel, RunCutBySplitStartsAgainAt25) {
  std::vector<PolylineVertex> v;
  for (int k = 0; k < 7; ++k)
    v.push_back({static_cast<long double>(k), static_cast<long double>(k % 2), 0});
  model_.AddPolyline(v, 0, 0, 0, 0, 0, false);
  model_.AddLine(0, 0, 0, 0, 0, 100, 100, 0, 0, 0, 0);
  ASSERT_EQ(Build(4).Status, ConvertStatus::Ok);
  const int64_t m = N(rows_, 2, DrawingColumn::E);
  std::vector<int64_t> e;
  for (int64_t r = m; r < m + 8; ++r)
    e.push_back(N(rows_, r, DrawingColumn::E));
  // The line covers the drawing (node 0) and comes first; the run is cut
  // after its third segment.
  EXPECT_EQ(e, (std::vector<int64_t>{0, 25, 26, 27, 1, 25, 26, 27}));
  EXPECT_EQ(N(rows_, m + 4, DrawingColumn::Kind), K(RowKind::Split));
  EXPECT_EQ(N(rows_, 1, DrawingColumn::E2), m + 5);
  EXPECT_EQ(N(rows_, LastAreaRow, DrawingColumn::E), static_cast<int64_t>(rows_.size()) - 1);
  ExpectTableInvariants(rows_, 500);
}

TEST_F(FromModel, SplitDoesNotCutADimension) {
  model_.AddLine(0, 0, 0, 0, 0, 100, 100, 0, 0, 0, 0);
  model_.AddDimension("3", "", 2e17L, 0, 1, 2, 0, 1, 1, 0, 4, 1, 0, 4, 2, 0, 0.2L, 0.1L, 1, 2, 3,
                      256, 0, 0);
  ASSERT_EQ(Build(2).Status, ConvertStatus::Ok);
  const int64_t m = N(rows_, 2, DrawingColumn::E);
  EXPECT_EQ(N(rows_, m + 1, DrawingColumn::Kind), K(RowKind::Split));
  EXPECT_EQ(N(rows_, 1, DrawingColumn::Z), 1);
  EXPECT_EQ(N(rows_, 1, DrawingColumn::E2), m + 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(N(rows_, m + 2 + k, DrawingColumn::Kind), K(RowKind::Dimension));
    EXPECT_EQ(N(rows_, m + 2 + k, DrawingColumn::E), k);
  }
  ExpectTableInvariants(rows_, 500);
}

TEST_F(FromModel, LayersAppendedWhileConvertingAreCountedInTheHeader) {
  model_.AddLine(0, 0, 0, 0, 0, 4, 4, 0, 0, 1, 0);  // layer 1: one past the list
  model_.AddLine(0, 0, 1, 0, 0, 4, 1, 0, 0, 2, 0);
  ASSERT_EQ(Build().Status, ConvertStatus::Ok);
  EXPECT_EQ(N(rows_, 1, DrawingColumn::Width), 4);
  const int64_t m = N(rows_, 2, DrawingColumn::E);
  EXPECT_EQ(rows_[static_cast<std::size_t>(m - 3)].Text, "1");
  EXPECT_EQ(rows_[static_cast<std::size_t>(m - 2)].Text, "2");
  ExpectTableInvariants(rows_, 500);
}

// An insert on a layer that is off does not widen the extents, but its row
// carries its box: the scale the extents ask for is too fine for it, and a
// coarser one is taken rather than refusing the drawing.
TEST_F(FromModel, BoxWiderThanTheExtentsTakesACoarserScale) {
  model_.AddLayer("OFF", 7, false, true, 0);
  model_.AddLine(0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0);
  const int32_t a = model_.AddBlock("A");
  model_.AddLine(0, 0, 0, 0, 0, 1e6L, 0, 0, 0, 0, a);
  model_.AddInsert(0, a + 1, 0, 0, 0, 1, 1, 1, 0, 1, 0);
  model_.Normalize(true);
  TableOptions options;
  options.AllLayers = false;
  const ConvertResult result = BuildTableFromModel(model_, options, rows_);
  ASSERT_EQ(result.Status, ConvertStatus::Ok);
  EXPECT_EQ(result.LeftOut, 0);
  EXPECT_EQ(result.MessageId, 0);
  // 1e6 at 10000 is beyond 32 bits; at 1000 it fits.
  EXPECT_EQ(N(rows_, 0, DrawingColumn::Layer), 1000);
  ExpectTableInvariants(rows_, 500);
}

// What fits no scale is left out and counted: a line too long for any
// table, and a block whose own box cannot be described, with its insert.
TEST_F(FromModel, WhatFitsNoScaleIsLeftOutAndCounted) {
  model_.AddLine(0, 0, 0, 0, 0, 10, 10, 0, 0, 0, 0);
  model_.AddLine(0, 0, 0, 0, 0, 3e8L, 0, 0, 0, 0, 0);
  const int32_t a = model_.AddBlock("A");
  model_.AddLine(0, 0, -2e8L, 0, 0, -2e8L + 1, 0, 0, 0, 0, a);
  model_.AddLine(0, 0, 2e8L, 0, 0, 2e8L - 1, 0, 0, 0, 0, a);
  model_.AddInsert(0, a + 1, 0, 0, 0, 1, 1, 1, 0, 0, 0);
  const ConvertResult result = Build();
  ASSERT_EQ(result.Status, ConvertStatus::Ok);
  EXPECT_EQ(result.LeftOut, 4);
  EXPECT_EQ(result.MessageId, message::kEntitiesLeftOut);
  ExpectTableInvariants(rows_, 500);
  int lines = 0, inserts = 0;
  for (std::size_t r = static_cast<std::size_t>(N(rows_, 2, DrawingColumn::E)); r < rows_.size();
       ++r) {
    lines += N(rows_, r, DrawingColumn::Kind) == K(RowKind::Line);
    inserts += N(rows_, r, DrawingColumn::Kind) == K(RowKind::Insert);
  }
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(inserts, 0);
  // The short line alone sets the extents: 10 units give the scale 10000.
  EXPECT_EQ(N(rows_, 0, DrawingColumn::Layer), 10000);
}

TEST_F(FromModel, FirstLayerRowKeepsItsOwnName) {
  DrawingModel model;
  model.AddBlock("");
  model.AddLayer("WALLS", 1, true, true, 0);
  model.AddLayer("0", 7, true, true, 0);
  model.AddLine(0, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0);
  model.Normalize(true);
  TableOptions options;
  options.AllLayers = true;
  ASSERT_EQ(BuildTableFromModel(model, options, rows_).Status, ConvertStatus::Ok);
  const int64_t m = N(rows_, 2, DrawingColumn::E);
  const int64_t layerRows = N(rows_, 1, DrawingColumn::Width);
  EXPECT_EQ(rows_[static_cast<std::size_t>(m - layerRows)].Text, "WALLS");
  EXPECT_EQ(rows_[static_cast<std::size_t>(m - layerRows + 1)].Text, "0");
}

TEST_F(FromModel, DimensionWithATextThatIsNoNumber) {
  model_.AddDimension("approx. 4", "", 2e17L, 0, 0, 0, 0, 0, -1, 0, 4, -1, 0, 4, 0, 0, 0.2, 0.1, 1,
                      2, 3, 256, 0, 0);
  model_.AddLine(0, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0);
  ASSERT_EQ(Build().Status, ConvertStatus::Ok);
  const int64_t m = N(rows_, 2, DrawingColumn::E);
  std::vector<int64_t> values;
  for (std::size_t r = static_cast<std::size_t>(m); r < rows_.size(); ++r)
    if (N(rows_, r, DrawingColumn::Kind) == K(RowKind::Dimension))
      values.push_back(N(rows_, static_cast<int64_t>(r), DrawingColumn::Z));
  const int64_t four = 4 * N(rows_, 0, DrawingColumn::Layer);
  EXPECT_EQ(values, (std::vector<int64_t>{four, four, four}));
  ExpectTableInvariants(rows_, 500);
}

TEST_F(FromModel, TablesOfTooManyRowsAreRefused) {
  // The estimate counts entity rows only; layers, fixed and closing rows
  // push the table past what it may hold.
  for (int k = 0; k < 700; ++k)
    model_.AddLayer("L" + std::to_string(k), 1, true, true, 0);
  for (int k = 0; k < 64900; ++k)
    model_.AddLine(0, 0, k % 250, k / 250, 0, k % 250 + 0.5L, k / 250, 0, 0, 0, 0);
  ConvertResult result = Build();
  EXPECT_EQ(result.Status, ConvertStatus::TooLarge);
  EXPECT_EQ(result.MessageId, message::kTableTooLarge);
  EXPECT_TRUE(rows_.empty());

  // Above the estimate: refused before any row.
  for (int k = 0; k < 200; ++k)
    model_.AddLine(0, 0, -1 - k, 0, 0, -1.5L - k, 0, 0, 0, 0, 0);
  result = Build();
  EXPECT_EQ(result.Status, ConvertStatus::TooLarge);
  EXPECT_EQ(result.MessageId, message::kTableTooLarge);
}

TEST_F(FromModel, InsertOfNoBlockGetsNoRow) {
  const int32_t a = model_.AddBlock("A");
  model_.AddLine(0, 0, 0, 0, 0, 1, 0, 0, 0, 0, a);
  model_.AddInsert(0, a + 1, 2, 2, 0, 1, 1, 1, 0, 0, 0);
  model_.AddLine(0, 0, 0, 0, 0, 10, 10, 0, 0, 0, 0);
  model_.Normalize(true);
  // A reference the model could not resolve, and one to model space itself.
  InsertEntity stray;
  stray.BlockIndex = 7;
  stray.ScaleX = stray.ScaleY = stray.ScaleXAsRead = stray.ScaleYAsRead = 1;
  model_.Blocks[0].Entities.Inserts.push_back(stray);
  stray.BlockIndex = 0;
  model_.Blocks[0].Entities.Inserts.push_back(stray);
  TableOptions options;
  options.AllLayers = true;
  ASSERT_EQ(BuildTableFromModel(model_, options, rows_).Status, ConvertStatus::Ok);
  int inserts = 0;
  for (std::size_t r = static_cast<std::size_t>(N(rows_, 2, DrawingColumn::E)); r < rows_.size();
       ++r)
    if (N(rows_, r, DrawingColumn::Kind) == K(RowKind::Insert))
      ++inserts;
  EXPECT_EQ(inserts, 1);
  ExpectTableInvariants(rows_, 500);
}

TEST_F(FromModel, EmptyModelSpaceWithBlocksIsScaledTo10000) {
  ASSERT_EQ(Build().Status, ConvertStatus::Ok);
  EXPECT_EQ(N(rows_, 0, DrawingColumn::Layer), 10000);
  ExpectTableInvariants(rows_, 500);
  DrawingModel none;
  EXPECT_EQ(BuildTableFromModel(none, TableOptions{}, rows_).Status, ConvertStatus::NoDrawing);
}

TEST(TableScale, PowerOfTenForTheLargestExtent) {
  // 25000 x 1000 is still below 2e8, so the loop goes on to its last step.
  EXPECT_EQ(ChooseTableScale(0, 25000, 0, 10), 10000u);
  EXPECT_EQ(ChooseTableScale(0, 250000, 0, 10), 1000u);
  EXPECT_EQ(ChooseTableScale(0, 0.5L, 0, 0.5L), 10000u);
  EXPECT_EQ(ChooseTableScale(-3e8L, 0, 0, 0), 10u);
  EXPECT_EQ(ChooseTableScale(0, 10, 0, 10), 10000u);
  EXPECT_EQ(ChooseTableScale(0, 2e7L, 0, 0), 10u);
}

TEST(BlockDirectory, RelativeUpToTheLimitThenAbsolute) {
  int32_t end = 0;
  // Blocks 1 to 4 with 3, 2, 0 and 1 rows.
  BlockDirectory d = BuildBlockDirectory({0, 0, 3, 5, 5}, {0, 3, 2, 0, 1}, 4, 29, end);
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(d[1].FirstRow, 0);
  EXPECT_EQ(d[1].LastRow, 2);
  EXPECT_EQ(d[1].Relative, 1);
  EXPECT_EQ(d[2].LastRow, 4);
  EXPECT_EQ(d[2].Relative, 1);
  EXPECT_EQ(d[3].FirstRow, 5);  // no rows: still relative, ends before it starts
  EXPECT_EQ(d[3].LastRow, 4);
  EXPECT_EQ(d[3].Relative, 1);
  EXPECT_EQ(d[4].FirstRow, 34);
  EXPECT_EQ(d[4].Relative, 0);
  EXPECT_EQ(end, 5);
  BuildBlockDirectory({0, 0}, {0, 3}, -5, 26, end);
  EXPECT_EQ(end, 1);
  BuildBlockDirectory({0}, {0}, 500, 25, end);
  EXPECT_EQ(end, 1);
}

}  // namespace
}  // namespace tvx
