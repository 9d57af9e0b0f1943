// The DXF writer: what it puts into the template, the entity groups, the
// template keywords it reacts to, failures, and files that an independent
// checker accepts and our reader reads back.
#include "engine/dxf/dxf_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/dxf/dxf_pairs.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/model/geometry.h"
#include "engine/model/text_routines.h"
#include "engine/model/units.h"
#include "engine/tests/writer_sample.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

using testing_writer::kTemplate;
using testing_writer::PairsOf;
using testing_writer::SampleModel;

// Reads the file as raw bytes, with no line-ending translation, so the pairs compare exactly;
// SetUp rejects an empty result for the template.
std::string FileText(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

using PairList = std::vector<std::pair<int32_t, std::string>>;

// Index of the first pair (Code, Value) at or after From; npos when none.
std::size_t Find(const PairList& P, int32_t Code, std::string_view Value, std::size_t From = 0) {
  // Linear scan from From; a From at or past the end, npos included, finds nothing, so a failed
  // Find can be fed to the next one and stays npos.
  for (std::size_t I = From; I < P.size(); ++I)
    if (P[I].first == Code && P[I].second == Value)
      return I;
  return std::string::npos;
}

// The pairs of one entity or record: from its 0 pair to the next 0 pair.
PairList Entity(const PairList& P, std::size_t At) {
  PairList Out;
  if (At >= P.size())
    return Out;
  Out.push_back(P[At]);
  for (std::size_t I = At + 1; I < P.size() && P[I].first != 0; ++I)
    Out.push_back(P[I]);
  return Out;
}

// Entities of a kind in the ENTITIES section.
std::vector<PairList> EntitiesOf(const PairList& P, std::string_view Kind) {
  std::vector<PairList> Out;
  // Starts at the 2 ENTITIES pair and stops at the first ENDSEC, so entities inside BLOCKS are
  // never counted; with no such section Start is npos and the result is empty.
  const std::size_t Start = Find(P, 2, "ENTITIES");
  for (std::size_t I = Start; I < P.size(); ++I) {
    if (P[I].first == 0 && P[I].second == "ENDSEC")
      break;
    if (P[I].first == 0 && P[I].second == Kind)
      Out.push_back(Entity(P, I));
  }
  return Out;
}

std::vector<std::string> Values(const PairList& E, int32_t Code) {
  // Every value of the code in order, e.g. the four 10 groups of a four-vertex LWPOLYLINE.
  std::vector<std::string> Out;
  for (const auto& [C, V] : E)
    if (C == Code)
      Out.push_back(V);
  return Out;
}

std::string Value(const PairList& E, int32_t Code) {
  const auto V = Values(E, Code);
  return V.empty() ? std::string("<none>") : V.front();
}

long double Number(const PairList& E, int32_t Code) {
  // A missing or unparsable group becomes -1e30, a number no expected value matches.
  return TextToFloat(Value(E, Code)).value_or(-1e30L);
}

bool HaveEzdxf() {
  // The static local runs the interpreter once per process; checker steps are skipped or guarded
  // when it fails.
  static const bool Have = std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
  return Have;
}

// The independent checker's verdict: 0 when the file loads and its audit
// finds no error and has nothing to mend.
int Audit(const fs::path& File) {
  // The script prints every audit error and fix message so a failure shows why, and exits 1 if
  // there is any error or any fix.
  const std::string Cmd =
      "/usr/bin/python3 -c 'import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); a=d.audit(); "
      "m=[e.message for e in a.errors + a.fixes]; "
      "[print(x) for x in m]; sys.exit(1 if a.has_errors or m else 0)' '" +
      File.string() + "'";
  // Only a zero status is compared; any other value counts as a rejection.
  return std::system(Cmd.c_str());
}

// Each test gets its own scratch directory, the template text and an empty model; helpers below
// parse the written text back into pairs.
class DxfWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test name plus process id keeps concurrent runs from sharing a directory.
    Dir = fs::temp_directory_path() /
          (std::string("tvx-dxfw-") + Info->name() + "-" + std::to_string(::getpid()));
    // Clears leftovers from an earlier run with the same name and id before creating it.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Template = FileText(kTemplate);
    // An unreadable or empty template aborts the test here rather than in every Write.
    ASSERT_FALSE(Template.empty());
  }
  void TearDown() override { fs::remove_all(Dir); }
  // The desktop's units, as a freshly started desktop writes with them.
  UnitEntries Units = DesktopUnitTable();

  // An empty T means the fixture's template, so an empty template cannot be passed through this
  // helper; the status is checked but the output is parsed either way.
  PairList Write(const DrawingModel& M, std::string_view T = {}) {
    std::string Out;
    EXPECT_EQ(WriteDxfText(M, Units, T.empty() ? std::string_view(Template) : T, Out),
              DxfWriteStatus::Ok);
    return PairsOf(Out);
  }

  fs::path Dir;
  std::string Template;
  DrawingModel Model;
};

// ---------------------------------------------------------------------------
// Header, viewport, layers, block records
// ---------------------------------------------------------------------------

TEST_F(DxfWriter, HeaderCarriesExtentsAndANewHandleSeed) {
  SampleModel(Model);
  const PairList P = Write(Model);
  const std::size_t Ext = Find(P, 9, "$EXTMIN");
  ASSERT_NE(Ext, std::string::npos);
  // The eight extent pairs must follow $EXTMIN in this order, with $LIMMIN right after, so the
  // writer replaced the template's values without adding or dropping pairs.
  const PairList Expected = {{9, "$EXTMIN"}, {10, "0"},   {20, "-5"}, {30, "-0.0015"},
                           {9, "$EXTMAX"}, {10, "100"}, {20, "95"}, {30, "1.000000000000000"}};
  for (std::size_t I = 0; I < Expected.size(); ++I)
    EXPECT_EQ(P.at(Ext + I), Expected[I]) << I;
  EXPECT_EQ(P.at(Ext + 8), (std::pair<int32_t, std::string>{9, "$LIMMIN"}));

  const std::size_t Seed = Find(P, 9, "$HANDSEED");
  ASSERT_EQ(P.at(Seed + 1).first, 5);
  // The template's own seed, written there as "30" in its 5 group after $HANDSEED.
  const uint64_t TemplateSeed = 0x30;
  // Each dimension's geometry block takes seven handles of its own.
  const uint64_t Dimensions = Model.Blocks[0].Entities.Dimensions.size();
  ASSERT_GT(Dimensions, 0u);
  // The writer's new seed must equal twice this sum, in upper-case hex padded to six digits: e.g.
  // a sum of 210 gives 420, hex "1a4", then "1A4", then "0001A4".
  const uint64_t Expect = 2 * (TemplateSeed + static_cast<uint64_t>(Model.TotalEntityCount()) +
                               Model.Layers.size() + 2 * Model.Blocks.size() + 2 + 7 * Dimensions);
  char Buf[32];
  auto Res = std::to_chars(Buf, Buf + sizeof Buf, Expect, 16);
  std::string Hex(Buf, Res.ptr);
  for (char& C : Hex)
    C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  Hex.insert(0, 6 - Hex.size(), '0');
  EXPECT_EQ(P.at(Seed + 1).second, Hex);

  // Handles are unique and all below the new seed.
  std::set<uint64_t> Seen;
  // Every 5 and 105 handle must be unique and below the new seed.
  for (const auto& [C, V] : P) {
    if (C != 5 && C != 105)
      continue;
    // The seed's own value has code 5 too; comparing addresses skips exactly that element.
    if (&V == &P.at(Seed + 1).second)
      continue;
    uint64_t H = 0;
    std::from_chars(V.data(), V.data() + V.size(), H, 16);
    EXPECT_TRUE(Seen.insert(H).second) << "handle " << V << " twice";
    EXPECT_LT(H, Expect) << V;
  }
}

TEST_F(DxfWriter, ViewportShowsTheDrawing) {
  SampleModel(Model);
  PairList P = Write(Model);
  // Finds the VPORT table, then its first VPORT record.
  PairList V = Entity(P, Find(P, 0, "VPORT", Find(P, 2, "VPORT")));
  // Extents 0..100 by -5..95 give centre (50, 45), height 95 - (-5) = 100 and aspect 100 / 100 =
  // 1.
  EXPECT_EQ(Number(V, 12), 50);
  EXPECT_EQ(Number(V, 22), 45);
  EXPECT_EQ(Number(V, 40), 100);
  EXPECT_EQ(Number(V, 41), 1);
  EXPECT_EQ(Values(V, 40).size(), 1u);

  // With zero height the writer falls back to "10" for both height and aspect, compared as written
  // text.
  Model.Ymin = Model.Ymax = 7;  // a drawing of zero height
  P = Write(Model);
  V = Entity(P, Find(P, 0, "VPORT", Find(P, 2, "VPORT")));
  EXPECT_EQ(Value(V, 40), "10");
  EXPECT_EQ(Value(V, 41), "10");
}

TEST_F(DxfWriter, LayerTableIsTheModels) {
  SampleModel(Model);
  const PairList P = Write(Model);
  const std::size_t Table = Find(P, 2, "LAYER");
  // The 2 LAYER pair follows the 0 TABLE pair, so one pair back is the table header, whose 70 is
  // the record count.
  EXPECT_EQ(Value(Entity(P, Table - 1), 70), "4");
  std::vector<PairList> Layers;
  for (std::size_t I = Table; I < P.size() && !(P[I].first == 0 && P[I].second == "ENDTAB"); ++I)
    if (P[I].first == 0 && P[I].second == "LAYER")
      Layers.push_back(Entity(P, I));
  ASSERT_EQ(Layers.size(), 4u);
  EXPECT_EQ(Value(Layers[0], 5), "10");
  EXPECT_EQ(Value(Layers[1], 2), "Walls-Doors");
  // A negative colour marks the layer off; layer 3 alone carries a 290 group, "0", and layer 1 has
  // none.
  EXPECT_EQ(Value(Layers[2], 62), "-3");  // switched off
  EXPECT_EQ(Values(Layers[3], 290), std::vector<std::string>{"0"});
  // Every layer record carries the linetype, the 390 value "F" and owner handle 2.
  for (const PairList& L : Layers) {
    EXPECT_EQ(Value(L, 6), "Continuous");
    EXPECT_EQ(Value(L, 390), "F");
    EXPECT_EQ(Value(L, 330), "2");
  }
  EXPECT_TRUE(Values(Layers[1], 290).empty());
  // Entities on that layer name it the same way.
  EXPECT_EQ(Value(EntitiesOf(P, "LINE").at(0), 8), "Walls-Doors");
}

// Names the table may hold but a DXF reader refuses (a character DXF names
// may not carry, none at all) or takes for one (they differ only in case):
// written valid and distinct, entities and inserts naming them the same way.
TEST_F(DxfWriter, NamesAreWrittenValidAndDistinct) {
  // Trace of Written: "A?B" becomes "A_B"; "A*B" collides and becomes "A_B1"; "WALLS" differs from
  // "Walls" only in case and becomes "WALLS1"; "A_B1" is taken and becomes "A_B11"; the last "A_B"
  // finds "A_B" and "A_B1" taken and becomes "A_B2".
  const std::vector<std::string> Layers = {"0",     "A?B", "A*B",  "Walls", "WALLS",
                                           "x<y>;", "",    "A_B1", "A_B"};
  const std::vector<std::string> Written = {"0",     "A_B", "A_B1",  "Walls", "WALLS1",
                                            "x_y__", "",    "A_B11", "A_B2"};
  for (const std::string& L : Layers)
    Model.AddLayer(L, 7, true, true, 0);
  Model.AddBlock("");
  const int32_t Door = Model.AddBlock("Door/1");
  const int32_t Other = Model.AddBlock("door=1");
  // One line per layer, so every written name must appear on some line.
  for (int32_t L = 0; L < static_cast<int32_t>(Layers.size()); ++L)
    Model.AddLine(0, 1, 0, L, 0, 10, L, 0, 1, L, 0);
  Model.AddLine(0, 1, 0, 0, 0, 1, 1, 0, 1, 0, Door);
  Model.AddLine(0, 1, 0, 0, 0, 2, 2, 0, 1, 0, Other);
  Model.AddInsert(0, Door + 1, 20, 0, 0, 1, 1, 1, 0, 0, 0);
  Model.AddInsert(0, Other + 1, 30, 0, 0, 1, 1, 1, 0, 0, 0);

  const PairList P = Write(Model);
  std::vector<std::string> LayerNames;
  const std::size_t Table = Find(P, 2, "LAYER");
  for (std::size_t I = Table; I < P.size() && !(P[I].first == 0 && P[I].second == "ENDTAB"); ++I)
    if (P[I].first == 0 && P[I].second == "LAYER")
      LayerNames.push_back(Value(Entity(P, I), 2));
  EXPECT_EQ(LayerNames, Written);
  std::vector<std::string> LineLayers;
  for (const PairList& L : EntitiesOf(P, "LINE"))
    LineLayers.push_back(Value(L, 8));
  // Compared as sets, since line order is not checked.
  EXPECT_EQ(std::set<std::string>(LineLayers.begin(), LineLayers.end()),
            std::set<std::string>(Written.begin(), Written.end()));
  std::vector<std::string> Inserted;
  for (const PairList& I : EntitiesOf(P, "INSERT"))
    Inserted.push_back(Value(I, 2));
  // "Door/1" becomes "Door_1"; "door=1" becomes "door_1", which differs only in case, so it gets
  // "door_11".
  EXPECT_EQ(Inserted, (std::vector<std::string>{"Door_1", "door_11"}));
  EXPECT_NE(Find(P, 2, "Door_1"), std::string::npos);
  EXPECT_NE(Find(P, 2, "door_11"), std::string::npos);

  if (HaveEzdxf()) {
    const fs::path File = Dir / "names.dxf";
    ASSERT_EQ(WriteDxfFile(Model, Units, File, kTemplate), DxfWriteStatus::Ok);
    EXPECT_EQ(Audit(File), 0);
  }
}

TEST_F(DxfWriter, OnlyModelSpaceKeepsTheTemplateBlockRecords) {
  // A model whose only block is the unnamed one.
  Model.AddLayer("0", 7, true, true, 0);
  Model.AddBlock("");
  Model.AddLine(0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0);
  const PairList P = Write(Model);
  const std::size_t Table = Find(P, 2, "BLOCK_RECORD");
  // The block record table keeps the template's count of 2 and no record carries 310 preview
  // groups.
  EXPECT_EQ(Value(Entity(P, Table - 1), 70), "2");
  for (const auto& Pair : P)
    EXPECT_NE(Pair.first, 310);
  std::size_t Records = 0;
  // Counts records up to ENDTAB; both must be the template's model and paper space.
  for (std::size_t I = Table; !(P[I].first == 0 && P[I].second == "ENDTAB"); ++I)
    Records += P[I].first == 0 && P[I].second == "BLOCK_RECORD";
  EXPECT_EQ(Records, 2u);
  EXPECT_NE(Find(P, 2, "*Model_Space"), std::string::npos);
  EXPECT_NE(Find(P, 2, "*Paper_Space"), std::string::npos);
}

TEST_F(DxfWriter, ModelBlocksGetRecordsAndBlocks) {
  SampleModel(Model);
  const PairList P = Write(Model);
  const std::size_t Table = Find(P, 2, "BLOCK_RECORD");
  // The template's two, DOOR and the dimension's geometry block.
  EXPECT_EQ(Value(Entity(P, Table - 1), 70), "4");
  // A record's name pair sits five pairs after its 0 BLOCK_RECORD pair (5 handle, 330, two 100
  // markers, then 2).
  const std::size_t RecordAt = Find(P, 2, "DOOR", Table) - 5;
  const PairList Record = Entity(P, RecordAt);
  ASSERT_EQ(Record.front(), (std::pair<int32_t, std::string>{0, "BLOCK_RECORD"}));
  const std::string Handle = Value(Record, 5);
  EXPECT_EQ(Value(Record, 330), "1");
  const auto Preview = Values(Record, 310);
  // 16 chunks of 254 hex digits plus one of 112 make 4176 digits, 2088 bytes: a 40-byte header,
  // 1024 bytes of palette (256 entries of 4) and 1024 one-byte pixels, a 32 by 32 image.
  ASSERT_EQ(Preview.size(), 17u);
  std::string Hex;
  for (std::size_t I = 0; I < 16; ++I) {
    EXPECT_EQ(Preview[I].size(), 254u);
    Hex += Preview[I];
  }
  EXPECT_EQ(Preview[16].size(), 112u);
  Hex += Preview[16];
  const auto Bytes = DxfPreviewBytes();
  ASSERT_EQ(Hex.size(), 2 * Bytes.size());
  // The header size 40, little-endian.
  EXPECT_EQ(Hex.substr(0, 8), "28000000");  // header size 40
  for (std::size_t I = 0; I < Bytes.size(); ++I) {
    unsigned V = 0;
    std::from_chars(Hex.data() + 2 * I, Hex.data() + 2 * I + 2, V, 16);
    ASSERT_EQ(V, Bytes[I]) << I;
  }
  // The pixel diagonal: row r, column r for r = 1 to 30.
  std::size_t Lit = 0;
  // Only pixels past the header and palette are counted; exactly 30 must hold index 255.
  for (std::size_t I = 40 + 1024; I < Bytes.size(); ++I)
    Lit += Bytes[I] == 255;
  EXPECT_EQ(Lit, 30u);
  // Row 1, column 1 of a 32-wide image is pixel 1 * 32 + 1 = 33.
  EXPECT_EQ(Bytes[40 + 1024 + 33], 255);
  // The first byte of palette entry 255, the index the lit pixels use.
  EXPECT_EQ(Bytes[40 + 255 * 4], 255);

  // The block itself, owned by that record, with its entities.
  const std::size_t Begin = Find(P, 2, "DOOR", Find(P, 2, "BLOCKS")) - 6;
  const PairList B = Entity(P, Begin);
  ASSERT_EQ(B.front().second, "BLOCK");
  EXPECT_EQ(Value(B, 330), Handle);
  EXPECT_EQ(Value(B, 3), "DOOR");
  // The pair right after the BLOCK entity starts the block's first entity, which must be owned by
  // the same record.
  EXPECT_EQ(Value(Entity(P, Begin + B.size()), 330), Handle);  // its line
  // The insert names the block.
  EXPECT_EQ(Value(EntitiesOf(P, "INSERT").at(0), 2), "DOOR");
}

// ---------------------------------------------------------------------------
// Entities
// ---------------------------------------------------------------------------

TEST_F(DxfWriter, EntityGroups) {
  SampleModel(Model);
  const PairList P = Write(Model);

  const PairList Circle = EntitiesOf(P, "CIRCLE").at(0);
  // The circle has colour 0, so no 62 group is written, and its owner is 1F, the same owner the
  // template's model-space TEXT carries.
  EXPECT_TRUE(Values(Circle, 62).empty());  // colour 0 writes no colour
  EXPECT_EQ(Value(Circle, 330), "1F");
  EXPECT_EQ(Number(Circle, 40), 4);

  const PairList Arc = EntitiesOf(P, "ARC").at(0);
  EXPECT_EQ(Number(Arc, 50), 0);
  // Arc angles are written in degrees: 135 here reads back as 3π/4 radians.
  EXPECT_EQ(Number(Arc, 51), 135);

  const auto Texts = EntitiesOf(P, "MTEXT");
  ASSERT_EQ(Texts.size(), 2u);
  // Width 30 is 12 characters times height 2.5; the 71 attachment is written right-aligned in six
  // columns.
  EXPECT_EQ(Number(Texts[0], 41), 30);  // 12 characters of height 2.5
  EXPECT_EQ(Value(Texts[0], 71), "     1");
  // Rotation 30 degrees written as the direction (cos 30°, sin 30°) = (0.866…, 0.5).
  EXPECT_NEAR(Number(Texts[0], 11), std::cos(kPi / 6), 1e-12);
  EXPECT_NEAR(Number(Texts[0], 21), 0.5, 1e-12);
  // Braces and backslash are escaped and the newline becomes \P, so the text cannot be read as
  // formatting codes.
  EXPECT_EQ(Value(Texts[1], 1), "a\\{b\\}c\\\\d\\Pnext");
  EXPECT_TRUE(Values(Texts[1], 11).empty());  // no rotation

  const PairList Ellipse = EntitiesOf(P, "ELLIPSE").at(0);
  // Equal start and end angles are written as 0 to 2π, a full ellipse; 40 is the minor-to-major
  // ratio.
  EXPECT_EQ(Number(Ellipse, 41), 0);  // equal angles: a full ellipse
  EXPECT_NEAR(Number(Ellipse, 42), kTwoPi, 1e-12);
  EXPECT_EQ(Number(Ellipse, 40), 0.5);

  const PairList Dim = EntitiesOf(P, "DIMENSION").at(0);
  // 270 and 90 lie on the same line, so the writer gives 90; exactly one 70 group is written.
  EXPECT_EQ(Value(Dim, 50), "90");  // 270 is written as 90
  EXPECT_EQ(Values(Dim, 70), std::vector<std::string>{"160"});
  EXPECT_EQ(Values(Dim, 100).size(), 4u);  // the aligned marker twice
  EXPECT_EQ(Value(Dim, 8), "0");
  EXPECT_EQ(Number(Dim, 42), 5);
  EXPECT_EQ(Value(Dim, 3), "Standard");
  EXPECT_EQ(Number(Dim, 1040), 0.25);

  const auto Polys = EntitiesOf(P, "LWPOLYLINE");
  ASSERT_EQ(Polys.size(), 2u);
  // Three vertices, exactly one 42 bulge group, and 38 elevation 2.5.
  EXPECT_EQ(Value(Polys[0], 90), "3");
  EXPECT_EQ(Values(Polys[0], 42), std::vector<std::string>{"1"});
  EXPECT_EQ(Number(Polys[0], 38), 2.5);
  EXPECT_EQ(Value(Polys[1], 70), "1");  // the rectangle, closed
  // The rectangle's vertices run (0,0), (4,0), (4,3), (0,3).
  const auto Xs = Values(Polys[1], 10), Ys = Values(Polys[1], 20);
  const long double WantX[4] = {0, 4, 4, 0}, WantY[4] = {0, 0, 3, 3};
  ASSERT_EQ(Xs.size(), 4u);
  ASSERT_EQ(Ys.size(), 4u);
  for (std::size_t I = 0; I < 4; ++I) {
    EXPECT_NEAR(*TextToFloat(Xs[I]), WantX[I], 1e-12) << I;
    EXPECT_NEAR(*TextToFloat(Ys[I]), WantY[I], 1e-12) << I;
  }
}

// One group 70 and each subclass marker once, whatever the direction; the
// geometry block the dimension names exists, with its record.
TEST_F(DxfWriter, DimensionHasOneFlagAndNamesItsGeometryBlock) {
  struct Case {
    const char* What;
    long double P3X, P3Y;
    const char* Angle;
  };
  // P3 at (3, 0) gives angle 0; P3 at (0, -5) points down, 270, written as 90.
  const Case Cases[] = {{"horizontal", 3, 0, "0"}, {"downwards", 0, -5, "90"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    DrawingModel M;
    M.AddLayer("0", 7, true, true, 0);
    M.AddBlock("");
    M.AddDimension("3", "Override", 1e18L, 0, 0, 0, 0, 0, 1, 0, C.P3X, 1, 0, C.P3X, C.P3Y, 0, 0.2,
                   0.15, 1, 2, 3, 4, 0, 0);
    const PairList P = Write(M);
    const PairList Dim = EntitiesOf(P, "DIMENSION").at(0);
    EXPECT_EQ(Values(Dim, 70), (std::vector<std::string>{"160"}));
    EXPECT_EQ(Value(Dim, 1), "Override");
    EXPECT_EQ(Value(Dim, 50), C.Angle);
    EXPECT_EQ(Values(Dim, 100),
              (std::vector<std::string>{"AcDbEntity", "AcDbDimension", "AcDbAlignedDimension",
                                        "AcDbRotatedDimension"}));
    const std::string Block = Value(Dim, 2);
    // The first dimension's geometry block is named *D1.
    EXPECT_EQ(Block, "*D1");
    const std::size_t Record = Find(P, 2, Block, Find(P, 2, "BLOCK_RECORD"));
    ASSERT_NE(Record, std::string::npos);
    const std::size_t Begin = Find(P, 2, Block, Find(P, 2, "BLOCKS"));
    ASSERT_NE(Begin, std::string::npos);
    // The record lives in the BLOCK_RECORD table, before the block itself in BLOCKS.
    EXPECT_GT(Begin, Record);
    // extension lines and dimension line, inside the block
    EXPECT_EQ(std::count(P.begin(), P.end(), std::pair<int32_t, std::string>{0, "LINE"}), 3);
    if (HaveEzdxf()) {
      const fs::path File = Dir / "dimension.dxf";
      ASSERT_EQ(WriteDxfFile(M, Units, File, kTemplate), DxfWriteStatus::Ok);
      EXPECT_EQ(Audit(File), 0);
    }
  }
}

TEST_F(DxfWriter, DimensionBlockShowsTheMeasurementForItsMark) {
  struct Case {
    const char* Override;
    const char* Shown;
  };
  // The first "<>" is replaced by the measurement; an empty override shows the measurement alone;
  // text without a mark is kept as is.
  const Case Cases[] = {
      {"<>", "3.0000"},
      {"L=<> m", "L=3.0000 m"},
      {"<><>", "3.0000<>"},  // the first mark only, as CAD programs do
      {"", "3.0000"},
      {"fixed", "fixed"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Override);
    DrawingModel M;
    M.AddLayer("0", 7, true, true, 0);
    M.AddBlock("");
    M.AddDimension("3.0000", C.Override, 1e18L, 0, 0, 0, 0, 0, 1, 0, 3, 1, 0, 3, 0, 0, 0.2, 0.15,
                   1, 2, 3, 4, 0, 0);
    const PairList P = Write(M);
    // The block's text shows it; the dimension's own text is the other one.
    const PairList Dim = EntitiesOf(P, "DIMENSION").at(0);
    const auto Shown = std::count(P.begin(), P.end(), std::pair<int32_t, std::string>{1, C.Shown});
    // The block's text shows Shown once; when the override is Shown itself ("fixed"), the
    // dimension's own 1 group matches too, giving 2.
    EXPECT_EQ(Shown, std::string(C.Shown) == C.Override ? 2 : 1);
    // The dimension itself keeps its own text.
    if (*C.Override != 0) {
      EXPECT_EQ(Value(Dim, 1), C.Override);
    }
  }
}

TEST_F(DxfWriter, EntityOnALayerThatDoesNotExistGoesToLayerZero) {
  Model.AddLayer("0", 7, true, true, 0);
  Model.AddBlock("");
  // The circle names a layer the model lacks.
  Model.AddCircle(0, 1, 0, 0, 1, 57, 0);
  EXPECT_EQ(Value(EntitiesOf(Write(Model), "CIRCLE").at(0), 8), "0");
}

TEST(MTextEscapes, TextCannotBreakThePairs) {
  EXPECT_EQ(EscapeMText("plain"), "plain");
  // \n, \r\n and \r each become one \P; the \r\n pair gives one break, not two.
  EXPECT_EQ(EscapeMText("one\ntwo\r\nthree\rfour"), "one\\Ptwo\\Pthree\\Pfour");
  EXPECT_EQ(EscapeMText("{\\H2;x}"), "\\{\\\\H2;x\\}");
  // Tab and the control byte both become spaces.
  EXPECT_EQ(EscapeMText(std::string("tab\there\x01", 9)), "tab here ");
}

// ---------------------------------------------------------------------------
// Template keywords only where they belong
// ---------------------------------------------------------------------------

std::string InsertBefore(std::string Text, std::string_view Anchor, std::string_view Extra) {
  // Inserts Extra just before the first occurrence of Anchor.
  const std::size_t At = Text.find(Anchor);
  EXPECT_NE(At, std::string::npos) << Anchor;
  Text.insert(At, Extra);
  return Text;
}

TEST_F(DxfWriter, NamesThatLookLikeKeywordsAreCopied) {
  // A text style named Blocks with font $EXTMIN, an application named
  // LAYER, and a template text reading ENTITIES.
  std::string T = Template;
  // Anchors: the end of the STYLE table (before VIEW), of the APPID table (before DIMSTYLE) and of
  // ENTITIES (before OBJECTS).
  T = InsertBefore(T, "  0\nENDTAB\n  0\nTABLE\n  2\nVIEW",
                   "  0\nSTYLE\n  5\n2A\n330\n3\n100\nAcDbSymbolTableRecord\n100\n"
                   "AcDbTextStyleTableRecord\n  2\nBlocks\n 70\n0\n 40\n0.0\n 41\n1.0\n 50\n0.0\n"
                   " 71\n0\n 42\n2.5\n  3\n$EXTMIN\n  4\n\n");
  T = InsertBefore(T, "  0\nENDTAB\n  0\nTABLE\n  2\nDIMSTYLE",
                   "  0\nAPPID\n  5\n2B\n330\n9\n100\nAcDbSymbolTableRecord\n100\n"
                   "AcDbRegAppTableRecord\n  2\nLAYER\n 70\n0\n");
  T = InsertBefore(T, "  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS",
                   "  0\nTEXT\n  5\n2C\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n"
                   " 10\n0.0\n 20\n0.0\n 30\n0.0\n 40\n1.0\n  1\nENTITIES\n100\nAcDbText\n");
  SampleModel(Model);
  std::string Out;
  ASSERT_EQ(WriteDxfText(Model, Units, T, Out), DxfWriteStatus::Ok);
  const PairList P = PairsOf(Out);
  EXPECT_NE(Find(P, 2, "Blocks"), std::string::npos);
  EXPECT_NE(Find(P, 3, "$EXTMIN"), std::string::npos);
  EXPECT_NE(Find(P, 2, "LAYER", Find(P, 2, "APPID")), std::string::npos);
  std::size_t LayerTables = 0, BlockSections = 0, EntitySections = 0;
  // Each keyword-like name must leave a single LAYER table and single BLOCKS and ENTITIES
  // sections.
  for (std::size_t I = 1; I < P.size(); ++I) {
    LayerTables +=
        P[I - 1] == std::pair<int32_t, std::string>{0, "TABLE"} && P[I].second == "LAYER";
    BlockSections +=
        P[I - 1] == std::pair<int32_t, std::string>{0, "SECTION"} && P[I].second == "BLOCKS";
    EntitySections +=
        P[I - 1] == std::pair<int32_t, std::string>{0, "SECTION"} && P[I].second == "ENTITIES";
  }
  EXPECT_EQ(LayerTables, 1u);
  EXPECT_EQ(BlockSections, 1u);
  EXPECT_EQ(EntitySections, 1u);
  // The template's text stays, with the model's entities after it.
  EXPECT_EQ(EntitiesOf(P, "TEXT").size(), 1u);
  EXPECT_EQ(EntitiesOf(P, "CIRCLE").size(), 1u);

  // Skipped only after the writer's own checks have run.
  if (!HaveEzdxf())
    GTEST_SKIP() << "ezdxf not installed";
  const fs::path File = Dir / "keywords.dxf";
  std::ofstream(File, std::ios::binary) << Out;
  EXPECT_EQ(Audit(File), 0);
}

TEST_F(DxfWriter, TemplateBlockOfTheSameNameIsReplaced) {
  std::string T = Template;
  // The record count goes from 2 to 3 to match the added Door record.
  const std::string Count = "AcDbSymbolTable\n 70\n2\n  0\nBLOCK_RECORD";
  ASSERT_NE(T.find(Count), std::string::npos);
  T.replace(T.find(Count), Count.size(), "AcDbSymbolTable\n 70\n3\n  0\nBLOCK_RECORD");
  // Adds record Door (2D) and its BLOCK/ENDBLK (2E, 2F), which differ from the model's DOOR only
  // in case.
  T = InsertBefore(T, "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS",
                   "  0\nBLOCK_RECORD\n  5\n2D\n330\n1\n100\nAcDbSymbolTableRecord\n100\n"
                   "AcDbBlockTableRecord\n  2\nDoor\n340\n0\n");
  T = InsertBefore(T, "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES",
                   "  0\nBLOCK\n  5\n2E\n330\n2D\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n"
                   "  2\nDoor\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\nDoor\n  1\n\n"
                   "  0\nENDBLK\n  5\n2F\n330\n2D\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockEnd\n");
  SampleModel(Model);
  const PairList P = Write(Model, T);
  // None of the template's Door handles or its name survive.
  EXPECT_EQ(Find(P, 5, "2D"), std::string::npos);
  EXPECT_EQ(Find(P, 5, "2E"), std::string::npos);
  EXPECT_EQ(Find(P, 2, "Door"), std::string::npos);
  // Three records in the template, one replaced by the model's DOOR, and
  // the dimension's geometry block.
  EXPECT_EQ(Value(Entity(P, Find(P, 2, "BLOCK_RECORD") - 1), 70), "4");
  EXPECT_NE(Find(P, 2, "DOOR"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------

TEST_F(DxfWriter, FailuresWriteNothing) {
  SampleModel(Model);
  const fs::path Out = Dir / "out.dxf";
  // A missing template gives TemplateMissing and creates no output file.
  EXPECT_EQ(WriteDxfFile(Model, Units, Out, Dir / "missing.dxf"), DxfWriteStatus::TemplateMissing);
  EXPECT_FALSE(fs::exists(Out));

  struct BadCase {
    const char* Name;
    std::string From, To;
  };
  // Each case breaks one thing the writer needs from the template: the seed, extents, layer or
  // block record table, the ENTITIES section, the viewport's 40, whole structure or a group code.
  const std::vector<BadCase> Cases = {
      {"no handle seed", "$HANDSEED", "$HANDSEEN"},
      {"handle seed not hexadecimal", "  5\n30\n  0\nENDSEC", "  5\nXYZ\n  0\nENDSEC"},
      {"extents cut short", "  9\n$EXTMAX\n", "  9\n$EXTMAXX\n"},
      {"no layer table", "  2\nLAYER\n", "  2\nLAYERS\n"},
      {"no block record table", "  2\nBLOCK_RECORD\n", "  2\nBLOCK_RECORDS\n"},
      {"no entities section", "  2\nENTITIES\n", "  2\nENTITY\n"},
      {"viewport without 40", " 40\n100.0\n 41\n1.5\n", " 45\n100.0\n 41\n1.5\n"},
      {"cut in the middle", "  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS", "\n  0\nENDSEC"},
      {"bad group code", "  0\nSECTION\n  2\nOBJECTS", "zero\nSECTION\n  2\nOBJECTS"},
  };
  for (const BadCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string T = Template;
    const std::size_t At = T.find(C.From);
    ASSERT_NE(At, std::string::npos);
    // This case truncates the template rather than replacing text.
    if (std::string_view(C.Name) == "cut in the middle") {
      T.resize(At);
    } else {
      T.replace(At, C.From.size(), C.To);
    }
    const fs::path Bad = Dir / "bad.dxf";
    std::ofstream(Bad, std::ios::binary) << T;
    // A prior output file, which must survive the failed write unchanged.
    std::ofstream(Out, std::ios::binary) << "previous";
    EXPECT_EQ(WriteDxfFile(Model, Units, Out, Bad), DxfWriteStatus::TemplateUnusable);
    EXPECT_EQ(FileText(Out), "previous");  // an earlier file is left alone
  }
  // A directory that does not exist gives CannotWrite.
  EXPECT_EQ(WriteDxfFile(Model, Units, Dir / "no" / "such" / "folder.dxf", kTemplate),
            DxfWriteStatus::CannotWrite);
  // No file with a .tmp extension may remain after any of these failures.
  for (const auto& Entry : fs::directory_iterator(Dir))
    EXPECT_NE(Entry.path().extension(), ".tmp") << Entry.path();
}

// ---------------------------------------------------------------------------
// Whole files: an independent checker and our reader
// ---------------------------------------------------------------------------

TEST_F(DxfWriter, TemplateItselfPassesTheChecker) {
  if (!HaveEzdxf())
    GTEST_SKIP() << "ezdxf not installed";
  // The template alone must already pass, so any rejection below comes from what was written.
  EXPECT_EQ(Audit(kTemplate), 0);
}

TEST_F(DxfWriter, WrittenFilePassesTheCheckerAndReadsBack) {
  SampleModel(Model);
  const fs::path File = Dir / "sample.dxf";
  ASSERT_EQ(WriteDxfFile(Model, Units, File, kTemplate), DxfWriteStatus::Ok);
  if (HaveEzdxf()) {
    EXPECT_EQ(Audit(File), 0);
  }

  DrawingModel Back;
  // Our own reader loads what was just written.
  ASSERT_EQ(ReadDxfFile(Back, File.string(), {.LengthUnitOverride = 1}), DxfReadStatus::Ok);
  ASSERT_GE(Back.Layers.size(), 4u);
  // The layer name must resolve to an index inside the table.
  EXPECT_LT(Back.LayerIndex("Walls-Doors"), static_cast<int32_t>(Back.Layers.size()));
  const EntityLists& A = Model.Blocks[0].Entities;
  const EntityLists& B = Back.Blocks.at(0).Entities;
  ASSERT_EQ(B.Lines.size(), A.Lines.size());
  EXPECT_NEAR(B.Lines[0].X2, 100, 1e-9);
  EXPECT_EQ(B.Lines[0].Colour, 1);
  // The polyline and the closed rectangle.
  ASSERT_EQ(B.Polylines.size(), 2u);  // the polyline and the rectangle
  ASSERT_EQ(B.Circles.size(), 1u);
  EXPECT_NEAR(B.Circles[0].Radius, 4, 1e-9);
  ASSERT_EQ(B.Arcs.size(), 1u);
  // 135 degrees written, 3π/4 radians read back.
  EXPECT_NEAR(B.Arcs[0].EndAngle, 3 * kPi / 4, 1e-6);
  ASSERT_EQ(B.Ellipses.size(), 1u);
  EXPECT_NEAR(B.Ellipses[0].MajorRadius, 8, 1e-9);
  std::vector<std::string> Texts;
  for (const TextEntity& T : B.Texts)
    Texts.push_back(T.Text);
  // The escaped text comes back as written, its line break as a second line.
  EXPECT_EQ(Texts, (std::vector<std::string>{"Twelve chars", "a{b}c\\d", "next"}));
  // The direction (cos 30°, 0.5) reads back as 30 degrees.
  EXPECT_NEAR(B.Texts[0].Rotation, 30, 1e-3);
  ASSERT_EQ(B.Dimensions.size(), 1u);
  ASSERT_EQ(B.Inserts.size(), 1u);
  // The insert's block index must resolve to DOOR.
  EXPECT_EQ(Back.Blocks.at(static_cast<std::size_t>(B.Inserts[0].BlockIndex)).Name, "DOOR");
}

}  // namespace
}  // namespace tvx
