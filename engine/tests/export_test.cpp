// Export of received tables: table to DXF through the template, and the
// hand-over to the converter with the chosen kind and release.
#include "engine/table/export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/cad_converter.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/model/units.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/side_file.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

// Template that every successful export here passes in; MissingTemplateIsAFailure instead passes a
// path inside the test folder that is never created.
const fs::path kTemplate = fs::path(TVX_SOURCE_DIR) / "resources" / "template" / "fontef.dxf";

class Export : public ::testing::Test {
 protected:
  // Each test gets its own folder, named after the test and the process id, so tests running at
  // once in different processes do not share files; remove_all first clears what an interrupted
  // earlier run left behind.
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    Dir = fs::temp_directory_path() /
          (std::string("tvx-export-") + Info->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    // Backup holds the tables, temp the intermediate DXF, and export the converter's target
    // folder; ConverterGetsTheChosenKindAndRelease and FailedConversionIsSilent need these folders
    // to exist.
    fs::create_directories(Dir / "Backup");
    fs::create_directories(Dir / "temp");
    fs::create_directories(Dir / "export");
    // The side-file folder is given with a trailing slash and is not created here.
    Context.SideFileFolder = (Dir / "Simfile" / "user").string() + "/";
  }
  void TearDown() override { fs::remove_all(Dir); }

  // A received table: the conversion of a drawing of the table tests.
  fs::path Received(const std::string& Drawing) {
    const fs::path Pdb = Dir / "Backup" / "plan_dxf.pdb";
    const fs::path Source = fs::path(TVX_TEST_DATA) / "table" / Drawing;
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void; a failed conversion still returns the path, and the next load of it then
    // fails.
    const ConvertResult R = ConvertDxfToPdb(Context, false, true, 5740, 500, Source.string(),
                                            Drawing, Pdb, "plan_dxf", 1);
    EXPECT_EQ(R.Status, ConvertStatus::Ok);
    return Pdb;
  }

  fs::path Dir;
  ConversionContext Context;
};

TEST_F(Export, ReceivedTableBecomesADxfFileOfTheSameDrawing) {
  const fs::path Pdb = Received("mixed.dxf");
  const fs::path Dxf = Dir / "temp" / "plan.dxf";
  DrawingModel Loaded;
  // Loaded receives the model as read from the table, so the counts below compare the written DXF
  // with the table, not with the source drawing.
  ASSERT_TRUE(ConvertPdbToDxf(Pdb, Dxf, kTemplate, Context.SideFileFolder, Loaded, Context.Units));
  ASSERT_TRUE(fs::exists(Dxf));

  // The ezdxf audit runs only when python3 can import ezdxf; without it this part is left out and
  // the test goes on.
  if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0) {
    const std::string Cmd =
        "/usr/bin/python3 -c 'import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); a=d.audit(); "
        "sys.exit(1 if a.has_errors else 0)' '" +
        Dxf.string() + "'";
    EXPECT_EQ(std::system(Cmd.c_str()), 0);
  }

  DrawingModel Back;
  ASSERT_EQ(ReadDxfFile(Back, Dxf.string(), {.LengthUnitOverride = 1}), DxfReadStatus::Ok);
  const EntityLists& A = Loaded.Blocks.at(0).Entities;
  const EntityLists& B = Back.Blocks.at(0).Entities;
  EXPECT_EQ(B.Lines.size(), A.Lines.size());
  EXPECT_EQ(B.Circles.size(), A.Circles.size());
  EXPECT_EQ(B.Arcs.size(), A.Arcs.size());
  EXPECT_EQ(B.Ellipses.size(), A.Ellipses.size());
  EXPECT_EQ(B.Texts.size(), A.Texts.size());
  EXPECT_EQ(B.Dimensions.size(), A.Dimensions.size());
  // Rectangles are written as polylines, so the polylines read back are the table's polylines plus
  // its rectangles.
  EXPECT_EQ(B.Polylines.size(), A.Polylines.size() + A.Rectangles.size());
  EXPECT_EQ(B.Inserts.size(), A.Inserts.size());
  // Every insert read back must point at an existing block, and in this drawing each block name
  // starts with DOOR.
  for (const InsertEntity& I : B.Inserts) {
    ASSERT_TRUE(Back.IsBlock(I.BlockIndex));
    EXPECT_EQ(Back.Blocks[static_cast<std::size_t>(I.BlockIndex)].Name.substr(0, 4), "DOOR");
  }
  // The drawing holds exactly one circle; ASSERT stops the test before the index below could go
  // out of range.
  ASSERT_EQ(B.Circles.size(), 1u);
  EXPECT_NEAR(B.Circles[0].X, A.Circles[0].X, 1e-6);
  EXPECT_NEAR(B.Circles[0].Radius, A.Circles[0].Radius, 1e-6);
  // Passes only when the WALLS layer gets an index inside the layer list.
  EXPECT_EQ(Back.LayerIndex("WALLS") < static_cast<int32_t>(Back.Layers.size()), true);
}

TEST_F(Export, TableThatCannotBeLoadedWritesNothing) {
  const fs::path Dxf = Dir / "temp" / "plan.dxf";
  DrawingModel M;
  // A table that does not exist at all; the same DXF path and model are reused for the corrupt
  // table below.
  EXPECT_FALSE(ConvertPdbToDxf(Dir / "Backup" / "missing_dxf.pdb", Dxf, kTemplate,
                               Context.SideFileFolder, M, Context.Units));
  EXPECT_FALSE(fs::exists(Dxf));

  // A table of 100 'x' bytes, which cannot load as a table, must also leave no DXF behind.
  std::ofstream(Dir / "Backup" / "broken_dxf.pdb", std::ios::binary) << std::string(100, 'x');
  EXPECT_FALSE(ConvertPdbToDxf(Dir / "Backup" / "broken_dxf.pdb", Dxf, kTemplate,
                               Context.SideFileFolder, M, Context.Units));
  EXPECT_FALSE(fs::exists(Dxf));
}

TEST_F(Export, MissingTemplateIsAFailure) {
  const fs::path Pdb = Received("one_line.dxf");
  const fs::path Dxf = Dir / "temp" / "plan.dxf";
  // The overload taking the context; the template path does not exist, so the export must fail
  // without writing.
  EXPECT_FALSE(ConvertPdbToDxf(Context, Pdb, Dxf, Dir / "fontef.dxf"));
  EXPECT_FALSE(fs::exists(Dxf));
}

TEST(ExportVersions, SettingsListToReleaseCodes) {
  // Settings indices 0 to 8 map to these codes in order; the loop bound 9 is the array's length,
  // and any index outside that range falls back to 2000.
  const int32_t Codes[] = {25, 26, 9, 10, 11, 12, 13, 14, 2000};
  for (int32_t I = 0; I < 9; ++I)
    EXPECT_EQ(ExportVersionCode(I), Codes[I]) << I;
  EXPECT_EQ(ExportVersionCode(-1), 2000);
  EXPECT_EQ(ExportVersionCode(42), 2000);
}

// Arguments of one call to the fake converter, checked after each case.
struct RecordedCall {
  bool AsDxf = false;
  int32_t Code = 0;
  fs::path Source, Target;
};

// Converted says whether a converter call is expected; Code is the expected release code and
// Target the expected file name inside the export folder.
struct ExportCase {
  const char* Name;
  int32_t SourceKind, VersionIndex, DwgDxf;
  bool Converted;
  bool AsDxf;
  int32_t Code;
  const char* Target;
};

TEST_F(Export, ConverterGetsTheChosenKindAndRelease) {
  // Source kinds 2 and 3 with ExportAsSource lead to no call; kind 0 leads to DWG and kind 1 to
  // DXF; the codes follow ExportVersionCode, e.g. index 7 gives 14 and index 5 gives 12.
  const std::vector<ExportCase> Cases = {
      {"same kind as a DWT source: nothing", 2, 3, ExportAsSource, false, false, 0, ""},
      {"same kind as an unknown source: nothing", 3, 3, ExportAsSource, false, false, 0, ""},
      {"same kind as a DWG source", 0, 7, ExportAsSource, true, false, 14, "plan.dwg"},
      {"same kind as a DXF source", 1, 5, ExportAsSource, true, true, 12, "plan.dxf"},
      {"DWG, release 2000 and later", 1, 8, ExportAsDwg, true, false, 2000, "plan.dwg"},
      {"DXF, release 2.5", 0, 0, ExportAsDxf, true, true, 25, "plan.dxf"},
  };
  for (const ExportCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Dxf = Dir / "temp" / "plan.dxf";
    // Recreated for every case because ExportDxfAsVersion deletes it each time.
    std::ofstream(Dxf) << "0\nEOF\n";
    std::vector<RecordedCall> Calls;
    // Records the call and reports Done, so no converter library is needed.
    const CadConvertFunction Fake = [&](bool AsDxf, int32_t Code, const fs::path& S, const fs::path& T) {
      Calls.push_back({AsDxf, Code, S, T});
      return CadConvertStatus::Done;
    };
    ExportDxfAsVersion(Dxf, Dir / "export", C.SourceKind, C.VersionIndex, C.DwgDxf, Fake);
    EXPECT_FALSE(fs::exists(Dxf));  // the temporary file goes in every case
    ASSERT_EQ(Calls.size(), C.Converted ? 1u : 0u);
    if (!C.Converted)
      continue;
    EXPECT_EQ(Calls[0].AsDxf, C.AsDxf);
    EXPECT_EQ(Calls[0].Code, C.Code);
    EXPECT_EQ(Calls[0].Source, Dxf);
    EXPECT_EQ(Calls[0].Target, Dir / "export" / C.Target);
  }
}

TEST_F(Export, FailedConversionIsSilent) {
  // No converter library beside the test program: the binding fails.
  const fs::path Dxf = Dir / "temp" / "plan.dxf";
  std::ofstream(Dxf) << "0\nEOF\n";
  // No converter is passed, so the binding is used; ExportDxfAsVersion returns nothing, and only
  // its effects on disk can be checked.
  ExportDxfAsVersion(Dxf, Dir / "export", 1, 8, ExportAsDwg);
  EXPECT_FALSE(fs::exists(Dxf));
  EXPECT_TRUE(fs::is_empty(Dir / "export"));
  // A temporary file that was never written is no failure either.
  ExportDxfAsVersion(Dxf, Dir / "export", 2, 8, ExportAsSource);
}

}  // namespace
}  // namespace tvx
