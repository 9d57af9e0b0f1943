// Drawings made by ezdxf, through the table and back to DXF: MTEXT of
// release 2018 with columns and with paragraph codes, layer and block names
// outside Windows-1252, points and multilines, polyface and polygon meshes.
// ezdxf says what each drawing holds and reads what the export writes; its
// audit must find no error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/model.h"
#include "engine/model/units.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/export.h"
#include "engine/table/load_table.h"
#include "engine/table/side_file.h"
#include "engine/tests/test_files.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(TVX_SOURCE_DIR) / "engine" / "tests" / "ezdxf_drawings.py";
const fs::path kTemplate = fs::path(TVX_SOURCE_DIR) / "resources" / "template" / "fontef.dxf";
constexpr double kTol = 1e-3;

using Row = std::vector<std::string>;

bool HaveEzdxf() {
  static const bool Have = std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
  return Have;
}

std::vector<Row> ReadRows(const fs::path& File) {
  std::vector<Row> Rows;
  std::istringstream In(testing_files::Read(File));
  std::string Line;
  while (std::getline(In, Line)) {
    Row R;
    std::size_t At = 0;
    while (true) {
      const std::size_t Tab = Line.find('\t', At);
      R.push_back(Line.substr(At, Tab == std::string::npos ? std::string::npos : Tab - At));
      if (Tab == std::string::npos)
        break;
      At = Tab + 1;
    }
    Rows.push_back(std::move(R));
  }
  return Rows;
}

std::vector<Row> RowsOf(const std::vector<Row>& Rows, const std::string& Kind) {
  std::vector<Row> Out;
  for (const Row& R : Rows)
    if (!R.empty() && R[0] == Kind)
      Out.push_back(R);
  return Out;
}

double Num(const Row& R, std::size_t I) {
  return std::stod(R.at(I));
}

class EzdxfDrawings : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveEzdxf())
      GTEST_SKIP() << "ezdxf not installed";
    Dir = testing_files::FreshTestFolder("tvx-ezdxf-drawings-");
    Context.SideFileFolder = (Dir / "side").string() + "/";
  }
  void TearDown() override {
    if (!Dir.empty())
      fs::remove_all(Dir);
  }

  // The drawing of that kind and what ezdxf says it holds.
  fs::path Make(const std::string& Kind, std::vector<Row>& Expected) {
    const fs::path Dxf = Dir / (Kind + ".dxf");
    const fs::path Txt = Dir / (Kind + ".txt");
    const std::string Cmd = "/usr/bin/python3 '" + kScript.string() + "' make " + Kind + " '" +
                            Dxf.string() + "' '" + Txt.string() + "'";
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
    Expected = ReadRows(Txt);
    return Dxf;
  }

  // Converted as the desktop does, then loaded back as the export does.
  void ConvertAndLoad(const fs::path& Dxf, DrawingModel& Loaded) {
    const ConvertResult R =
        ConvertDxfToPdb(Context, true, true, kSplitSize, kBlockRowLimit, Dxf.string(), "plan.dxf",
                        Dir / "plan_dxf.pdb", "plan_dxf", 1);
    ASSERT_EQ(R.Status, ConvertStatus::Ok);
    EXPECT_EQ(R.LeftOut, 0);
    ASSERT_EQ(LoadHandheldDrawing(Dir / "plan_dxf.pdb", Context.SideFileFolder, Loaded),
              LoadStatus::Ok);
  }

  // What ezdxf says of a file: "describe" or "segments".
  std::vector<Row> Ask(const std::string& What, const fs::path& Dxf) {
    const fs::path Report = Dir / (Dxf.stem().string() + "_" + What + ".txt");
    const std::string Cmd = "/usr/bin/python3 '" + kScript.string() + "' " + What + " '" +
                            Dxf.string() + "' '" + Report.string() + "'";
    EXPECT_EQ(std::system(Cmd.c_str()), 0) << Cmd;
    return ReadRows(Report);
  }

  // The export of the loaded table as ezdxf reads it; no error may be found.
  std::vector<Row> Exported() {
    DrawingModel Model;
    EXPECT_TRUE(ConvertPdbToDxf(Dir / "plan_dxf.pdb", Back(), kTemplate, Context.SideFileFolder,
                                Model, Context.Units));
    std::vector<Row> Rows = Ask("describe", Back());
    for (const Row& R : Rows) {
      EXPECT_NE(R.at(0), "unreadable") << R.back();
      EXPECT_NE(R.at(0), "error") << R.back();
    }
    return Rows;
  }
  fs::path Back() const { return Dir / "back.dxf"; }

  fs::path Dir;
  ConversionContext Context;
};

TEST_F(EzdxfDrawings, MTextColumnsOfRelease2018StandWhereEzdxfLaysThemOut) {
  std::vector<Row> Expected;
  const fs::path Dxf = Make("mtext_columns", Expected);
  DrawingModel Loaded;
  ConvertAndLoad(Dxf, Loaded);
  const std::vector<TextEntity>& Texts = Loaded.Blocks.at(0).Entities.Texts;
  ASSERT_EQ(Texts.size(), Expected.size());
  for (const Row& E : Expected) {
    const double X = Num(E, 1);
    const auto It = std::find_if(Texts.begin(), Texts.end(), [&](const TextEntity& T) {
      return std::fabs(static_cast<double>(T.X) - X) < kTol;
    });
    ASSERT_NE(It, Texts.end()) << "no text at x " << X;
    // Top of the columns (a text's reference is its top-left corner), the
    // plain text at its own place; the height is the text's, not the column's.
    EXPECT_NEAR(static_cast<double>(It->Y), X == 5 ? 5 : 200, kTol) << It->Text;
    EXPECT_NEAR(static_cast<double>(It->Height), X == 5 ? 1 : 2.5, kTol) << It->Text;
    EXPECT_EQ(It->Text.substr(0, 6), X == 5 ? "Plain " : "Column") << It->Text;
  }
  EXPECT_EQ(RowsOf(Exported(), "MTEXT").size(), Expected.size());
}

TEST_F(EzdxfDrawings, NamesOutsideTheCodePageStayDistinctAndExportReadable) {
  for (const char* Kind : {"names_2013", "names_2000"}) {
    SCOPED_TRACE(Kind);
    std::vector<Row> Expected;
    const fs::path Dxf = Make(Kind, Expected);
    DrawingModel Loaded;
    ConvertAndLoad(Dxf, Loaded);
    const EntityLists& E = Loaded.Blocks.at(0).Entities;
    std::set<int32_t> LineLayers;
    for (const LineEntity& L : E.Lines)
      LineLayers.insert(L.Layer);
    EXPECT_EQ(E.Lines.size(), 5u);
    EXPECT_EQ(LineLayers.size(), 5u);
    std::set<std::string> Names;
    for (const LayerRecord& L : Loaded.Layers)
      Names.insert(L.Name);
    EXPECT_EQ(Names.size(), Loaded.Layers.size());
    std::set<int32_t> Blocks;
    for (const InsertEntity& I : E.Inserts)
      Blocks.insert(I.BlockIndex);
    EXPECT_EQ(Blocks.size(), 2u);

    const std::vector<Row> Back = Exported();
    std::set<std::string> Layers, Inserted;
    for (const Row& L : RowsOf(Back, "LINE"))
      Layers.insert(L.at(1));
    for (const Row& I : RowsOf(Back, "INSERT"))
      Inserted.insert(I.at(2));
    EXPECT_EQ(Layers.size(), 5u);
    EXPECT_EQ(Inserted.size(), 2u);
  }
}

TEST_F(EzdxfDrawings, PointsAndMultilinesComeBack) {
  std::vector<Row> Expected;
  const fs::path Dxf = Make("points_multilines", Expected);
  DrawingModel Loaded;
  ConvertAndLoad(Dxf, Loaded);
  const EntityLists& E = Loaded.Blocks.at(0).Entities;
  EXPECT_EQ(E.Points.size(), RowsOf(Expected, "POINT").size());
  EXPECT_EQ(E.Lines.size(), RowsOf(Expected, "LINE").size());

  // Every point and every segment of a centre line, both ways.
  const std::vector<Row> Back = Exported();
  const auto SamePoint = [](const Row& A, std::size_t I, const Row& B, std::size_t J) {
    return std::fabs(Num(A, I) - Num(B, J)) < kTol &&
           std::fabs(Num(A, I + 1) - Num(B, J + 1)) < kTol;
  };
  const std::vector<Row> Points = RowsOf(Back, "POINT"), Lines = RowsOf(Back, "LINE");
  EXPECT_EQ(Points.size(), RowsOf(Expected, "POINT").size());
  EXPECT_EQ(Lines.size(), RowsOf(Expected, "LINE").size());
  for (const Row& P : RowsOf(Expected, "POINT"))
    EXPECT_TRUE(std::any_of(Points.begin(), Points.end(),
                            [&](const Row& Q) { return SamePoint(P, 1, Q, 2); }))
        << "point " << P[1] << " " << P[2] << " lost";
  for (const Row& L : RowsOf(Expected, "LINE"))
    EXPECT_TRUE(std::any_of(Lines.begin(), Lines.end(),
                            [&](const Row& Q) {
                              return (SamePoint(L, 1, Q, 2) && SamePoint(L, 3, Q, 4)) ||
                                     (SamePoint(L, 1, Q, 4) && SamePoint(L, 3, Q, 2));
                            }))
        << "segment " << L[1] << " " << L[2] << " - " << L[3] << " " << L[4] << " lost";
}

// A mesh comes back as its visible edges seen from above, each once, as
// ezdxf's own faces of the mesh show them: no zigzag through its vertices,
// no face record as a point at the origin.
TEST_F(EzdxfDrawings, MeshesComeBackAsTheirEdgesEachOnce) {
  std::vector<Row> Expected;
  const fs::path Dxf = Make("meshes", Expected);
  ASSERT_FALSE(Expected.empty());
  DrawingModel Loaded;
  ConvertAndLoad(Dxf, Loaded);
  EXPECT_TRUE(Loaded.Blocks.at(0).Entities.Points.empty());
  Exported();

  std::vector<Row> Drawn;
  for (const Row& R : Ask("segments", Back())) {
    EXPECT_EQ(R.at(0), "SEGMENT") << "the meshes drew a " << R.at(0);
    if (R.at(0) == "SEGMENT")
      Drawn.push_back(R);
  }
  const auto Same = [](const Row& Edge, const Row& Segment) {
    const auto Near = [&](std::size_t I, std::size_t J) {
      return std::fabs(Num(Edge, I) - Num(Segment, J)) < kTol &&
             std::fabs(Num(Edge, I + 1) - Num(Segment, J + 1)) < kTol;
    };
    return (Near(1, 1) && Near(3, 3)) || (Near(1, 3) && Near(3, 1));
  };
  for (const Row& Edge : Expected)
    EXPECT_EQ(std::count_if(Drawn.begin(), Drawn.end(),
                            [&](const Row& Segment) { return Same(Edge, Segment); }),
              1)
        << "edge " << Edge[1] << " " << Edge[2] << " - " << Edge[3] << " " << Edge[4];
  for (const Row& Segment : Drawn)
    EXPECT_TRUE(std::any_of(Expected.begin(), Expected.end(),
                            [&](const Row& Edge) { return Same(Edge, Segment); }))
        << "stray segment " << Segment[1] << " " << Segment[2] << " - " << Segment[3] << " "
        << Segment[4];
}

// Paragraph codes and the other inline codes of current releases leave the
// text: the table and the export hold each line as ezdxf's plain text has it.
TEST_F(EzdxfDrawings, ParagraphCodesLeaveTheTexts) {
  std::vector<Row> Expected;
  const fs::path Dxf = Make("mtext_paragraphs", Expected);
  std::multiset<std::string> Lines;
  for (const Row& R : Expected)
    Lines.insert(R.at(1));
  ASSERT_FALSE(Lines.empty());
  DrawingModel Loaded;
  ConvertAndLoad(Dxf, Loaded);
  std::multiset<std::string> InTable;
  for (const TextEntity& T : Loaded.Blocks.at(0).Entities.Texts)
    InTable.insert(T.Text);
  EXPECT_EQ(InTable, Lines);
  std::multiset<std::string> InExport;
  for (const Row& R : RowsOf(Exported(), "MTEXT"))
    InExport.insert(R.at(4));
  EXPECT_EQ(InExport, Lines);
}

}  // namespace
}  // namespace tvx
