// The DXF reader at file level: version, units, tables, blocks, section and
// entity loops, status values and damaged files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "engine/dxf/dxf_pairs.h"
#include "engine/tests/dxf_test_support.h"

namespace tvx {
namespace {

using testing_dxf::Drawing;
using testing_dxf::DxfTest;
using testing_dxf::Entities;
using testing_dxf::Eof;
using testing_dxf::Header;
using testing_dxf::LayerTable;
using testing_dxf::Pairs;
using testing_dxf::Section;

// A line on layer 0 from (0,0) to (10,0). Tests append it after the entities under test, so
// finding one line shows the reader went on past them.
const std::string kLine = "0 LINE|8 0|10 0|20 0|11 10|21 0";

// ---------------------------------------------------------------------------
// Pair stream
// ---------------------------------------------------------------------------

TEST(DxfPairReader, LineEndsByteOrderMarkAndBlanks) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each case holds the same two pairs, code 0 LINE and code 10 1.5, under LF, CRLF, CR and a
  // leading UTF-8 byte order mark. The BOM case also has a blank after the 10 and no line end
  // after its last value, so that value is taken at the end of the input.
  const Case cases[] = {
      {"LF", "  0\nLINE\n 10\n1.5\n"},
      {"CRLF", "  0\r\nLINE\r\n 10\r\n1.5\r\n"},
      {"CR", "  0\rLINE\r 10\r1.5\r"},
      {"BOM", "\xEF\xBB\xBF  0\nLINE\n 10 \n1.5"},
  };
  for (const Case& c : cases) {
    DxfPairReader r(c.bytes);
    // After the two pairs the reader must report End, not an error, whatever the line ends were.
    ASSERT_EQ(r.Next(), PairResult::Ok) << c.name;
    EXPECT_EQ(r.Code(), 0) << c.name;
    EXPECT_EQ(r.Value(), "LINE") << c.name;
    ASSERT_EQ(r.Next(), PairResult::Ok) << c.name;
    EXPECT_EQ(r.Code(), 10) << c.name;
    EXPECT_EQ(r.Value(), "1.5") << c.name;
    EXPECT_EQ(r.Next(), PairResult::End) << c.name;
  }
}

TEST(DxfPairReader, ValuesKeepTheirBlanksAndCodesMustBeIntegers) {
  // The first pair keeps its value's leading and trailing blanks exactly. The next code line,
  // "10x", is not an integer, so the second Next reports BadCode.
  DxfPairReader r(std::string_view("1\n  padded text  \n10x\n5\n"));
  ASSERT_EQ(r.Next(), PairResult::Ok);
  EXPECT_EQ(r.Value(), "  padded text  ");
  EXPECT_EQ(r.Next(), PairResult::BadCode);
  // Each bad code line is followed by well-formed pairs, so BadCode must come from that first line
  // alone. The bad lines are an empty line, a lone minus, an eleven-digit number, a decimal and
  // the binary marker line.
  for (const char* bad : {"\n", "-\n", "99999999999\n", "1.5\n", "AutoCAD Binary DXF\r\n"}) {
    const std::string bytes = std::string(bad) + "x\n0\nX\n";
    DxfPairReader b{std::string_view(bytes)};
    EXPECT_EQ(b.Next(), PairResult::BadCode) << bad;
  }
  // The number ends at a blank; the rest of the code line is dropped.
  DxfPairReader rest(std::string_view("10 junk\n5\n"));
  ASSERT_EQ(rest.Next(), PairResult::Ok);
  EXPECT_EQ(rest.Code(), 10);
  EXPECT_EQ(rest.Value(), "5");
  // White space after the last pair ends the file quietly.
  DxfPairReader t(std::string_view("0\nEOF\n\n  \n"));
  EXPECT_EQ(t.Next(), PairResult::Ok);
  EXPECT_EQ(t.Next(), PairResult::End);
}

// ---------------------------------------------------------------------------
// Version, units, status
// ---------------------------------------------------------------------------

TEST_F(DxfTest, VersionFromHeader) {
  struct Case {
    const char* value;
    int32_t code;
    int32_t version;
  };
  // Each case puts one $ACADVER value under the given group code. The expected numbers are the
  // reader's own mapping: AC1009 gives 1009, AC1015 gives 1500, AC1018 gives 1600 and AC1021 gives
  // 0. Under code 3 the value is not taken, and the version stays 1012, as in a file with no
  // header.
  const Case cases[] = {{"AC1009", 1, 1009},
                        {"AC1015", 1, 1500},
                        {"AC1018", 1, 1600},
                        {"AC1021", 1, 0},
                        {"AC1015", 3, 1012}};
  for (const Case& c : cases) {
    // An ENTITIES section with kLine follows the header, so each case also checks that the header
    // scan hands over to the section loop and the line is read.
    const std::string file = Pairs("0 SECTION|2 HEADER|9 $ACADVER|" + std::to_string(c.code) + " " +
                                   c.value + "|0 ENDSEC") +
                             Entities(Pairs(kLine)) + Eof();
    EXPECT_EQ(Read(file), DxfReadStatus::Ok) << c.value;
    EXPECT_EQ(M->DxfVersion, c.version) << c.value << " code " << c.code;
    EXPECT_EQ(E().Lines.size(), 1u) << c.value;
  }
}

TEST_F(DxfTest, FileWithoutHeaderReadsItsEntities) {
  // Without $ACADVER the file is read from its first line; a first section
  // that is not the header is read as a section, not scanned as a header.
  EXPECT_EQ(Read(Entities(Pairs(kLine)) + Eof()), DxfReadStatus::Ok);
  EXPECT_EQ(E().Lines.size(), 1u);
  // 1012 is the version a file gets when no $ACADVER is found.
  EXPECT_EQ(M->DxfVersion, 1012);
}

TEST_F(DxfTest, MeasurementAndUnitOverride) {
  // A line ending at x = 12.5, so the scale applied to lengths shows directly in X2.
  const std::string body = Entities(Pairs("0 LINE|8 0|10 0|20 0|11 12.5|21 0")) + Eof();
  auto withMeasurement = [&](const char* v) {
    return Pairs(std::string("0 SECTION|2 HEADER|9 $ACADVER|1 AC1015|9 $MEASUREMENT|70 ") + v +
                 "|0 ENDSEC") +
           body;
  };
  // With the override set to 1, the header's $MEASUREMENT 1 is ignored and X2 stays 12.5. Setting
  // the override back to 0 lets the header choose the scale for the reads below.
  Options.LengthUnitOverride = 1;
  Read(withMeasurement("1"));
  EXPECT_DOUBLE_EQ(static_cast<double>(E().Lines.at(0).X2), 12.5);
  Options.LengthUnitOverride = 0;
  Read(withMeasurement("0"));  // metres: unchanged
  EXPECT_DOUBLE_EQ(static_cast<double>(E().Lines.at(0).X2), 12.5);
  Read(withMeasurement("4"));  // millimetres
  // 12.5 read as millimetres becomes 12.5 / 1000 = 0.0125.
  EXPECT_NEAR(static_cast<double>(E().Lines.at(0).X2), 0.0125, 1e-12);
  Read(Header() + body);  // no $MEASUREMENT: the reader's default, feet
  // 12.5 feet becomes 12.5 × 0.3048 = 3.81.
  EXPECT_NEAR(static_cast<double>(E().Lines.at(0).X2), 12.5 * 0.3048, 1e-9);
}

// The read's unit settings stay in the table it was given, where a later
// DXF write finds them; without one the caller's tables are left alone.
TEST_F(DxfTest, UnitSettingsStayInTheGivenTable) {
  const std::string file = Entities(Pairs("0 LINE|8 0|10 0|20 0|11 12.5|21 0")) + Eof();
  // The copy taken before the first read is the reference. That read runs with Options.Units
  // unset, so the desktop table must come out unchanged.
  UnitEntries desktop = DesktopUnitTable();
  const UnitEntries before = desktop;
  Read(file);
  EXPECT_EQ(desktop[UnitEntryAngleDegree].Decimals, before[UnitEntryAngleDegree].Decimals);

  // Once Options.Units points at the desktop table, the read writes its settings there. Length and
  // both angle entries get three decimals, length gets unit index 1 from the override and degrees
  // get 2, while entry 4 keeps its old value.
  Options.Units = &desktop;
  Read(file);
  for (const int entry : {UnitEntryLength, UnitEntryAngleRadian, UnitEntryAngleDegree})
    EXPECT_EQ(desktop[static_cast<std::size_t>(entry)].Decimals, 3) << entry;
  EXPECT_EQ(desktop[UnitEntryLength].UnitIndex, 1);  // the override
  EXPECT_EQ(desktop[UnitEntryAngleDegree].UnitIndex, 2);
  EXPECT_EQ(desktop[4].Decimals, before[4].Decimals);  // entries the reader does not use

  // An empty table is set up first.
  UnitEntries empty;
  // A default-constructed table has no entries. The read first sizes it to UnitQuantityCount and
  // then fills it, and the fixture's length override of 1 still leaves X2 at 12.5.
  Options.Units = &empty;
  Read(file);
  ASSERT_EQ(empty.size(), static_cast<std::size_t>(UnitQuantityCount));
  EXPECT_EQ(empty[UnitEntryAngleDegree].Decimals, 3);
  EXPECT_DOUBLE_EQ(static_cast<double>(E().Lines.at(0).X2), 12.5);
}

TEST_F(DxfTest, StatusOfMissingEmptyAndBinaryFiles) {
  const auto dir = std::filesystem::temp_directory_path();
  // A path that does not exist and a folder both report CannotOpen. The model is left with no
  // blocks at all, not even model space, while its extents still keep Xmin below Xmax.
  EXPECT_EQ(ReadDxfFile(*M, (dir / "tvx-no-such-file.dxf").string(), Options), DxfReadStatus::CannotOpen);
  EXPECT_EQ(ReadDxfFile(*M, dir.string(), Options), DxfReadStatus::CannotOpen);  // a folder
  EXPECT_TRUE(M->Blocks.empty());
  EXPECT_LT(M->Xmin, M->Xmax);

  // Empty bytes are no error: the read returns Ok with model space as its only block.
  EXPECT_EQ(Read(""), DxfReadStatus::Ok);
  EXPECT_EQ(M->Blocks.size(), 1u);
  // The explicit length of 25 keeps the NUL bytes, which the pointer-only constructor would cut
  // off at the first one. Bytes that start with this binary marker line are refused with
  // CannotOpen and leave no blocks.
  EXPECT_EQ(Read(std::string("AutoCAD Binary DXF\r\n\x1a\0\x00\x00", 25)), DxfReadStatus::CannotOpen);
  EXPECT_TRUE(M->Blocks.empty());
  // A code line that is no integer once the sections are reached.
  // The entity it falls in is lost; the reading stops; what was read stays.
  EXPECT_EQ(Read(Header() + Pairs("0 SECTION|2 ENTITIES|" + kLine + "|0 CIRCLE|10 0|20 0") +
                 "ten\n5\n" + Pairs("0 POINT|10 0|20 0") + Eof()),
            DxfReadStatus::Failed);
  EXPECT_EQ(E().Lines.size(), 1u);
  EXPECT_TRUE(E().Circles.empty());
  EXPECT_TRUE(E().Points.empty());
}

TEST_F(DxfTest, FromFileAndProgress) {
  const auto path = std::filesystem::temp_directory_path() / "tvx-dxf-reader-progress.dxf";
  std::string body;
  // The 3000 HATCH entities add bulk the reader passes over, so the read lasts long enough for
  // progress to be counted. Only kLine ends up in the model.
  for (int i = 0; i < 3000; ++i)
    body += Pairs("0 HATCH|8 0|10 1|20 2");
  const std::string file = Drawing(Pairs(kLine) + body);
  {
    std::ofstream f(path, std::ios::binary);
    f << file;
  }
  int pumps = 0;
  DxfReadProgress progress;
  Options.Progress = &progress;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadDxfFile(*M, path.string(), Options, [&pumps] { ++pumps; }), DxfReadStatus::Ok);
  // Dividing the elapsed time by 30 ms gives a whole number of periods. The check below allows one
  // pump per period plus one; for example, 95 ms allows 4.
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The pump is throttled by time, never called once per pair.
  EXPECT_LE(pumps, elapsed / std::chrono::milliseconds(30) + 1);
  std::filesystem::remove(path);
  // Progress is counted in units of 128 bytes. Total is the file size divided by 128, rounded
  // down, and Count must reach that same value once the read ends.
  EXPECT_EQ(progress.Total.load(), static_cast<int32_t>(file.size() / 128));
  EXPECT_EQ(progress.Count.load(), progress.Total.load());
  EXPECT_EQ(E().Lines.size(), 1u);
}

// A long run of entities the readers take whole still lets the window breathe and the gauge move.
TEST_F(DxfTest, LongRunsOfEntitiesPumpAndCount) {
  std::string body;
  // 300000 copies of kLine make one long run of entities the line reader takes whole. Progress and
  // the pump must therefore be served from inside that run, not only between passed-over entities.
  for (int i = 0; i < 300000; ++i)
    body += Pairs(kLine);
  const std::string file = Drawing(body);
  int pumps = 0;
  int32_t seen = 0;
  DxfReadProgress progress;
  Options.Progress = &progress;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadDxfBytes(*M, file, Options,
                         [&] {
                           ++pumps;
                           // The pump records the highest Count it saw, which shows progress was
                           // already moving while the read was under way.
                           seen = std::max(seen, progress.Count.load());
                         }),
            DxfReadStatus::Ok);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(E().Lines.size(), 300000u);
  // Throttled to 30 ms: a read this long must have called it, with the count under way.
  if (elapsed > std::chrono::milliseconds(150)) {
    EXPECT_GE(pumps, 1);
    EXPECT_GT(seen, 0);
  }
}

// What the pump throws (the user stopping the run) is the caller's own: the
// read passes it on instead of reporting a drawing read to its end or failed.
TEST_F(DxfTest, WhatThePumpThrowsReachesTheCaller) {
  const std::string line = Pairs(kLine);
  std::string lines;
  // Reserving first keeps the appends from reallocating. The loop adds whole copies until exactly
  // 300000 lines are there.
  lines.reserve(line.size() * 300000);
  while (lines.size() < line.size() * 300000)
    lines += line;
  const std::string file = Drawing(lines);
  int pumps = 0;
  const auto start = std::chrono::steady_clock::now();
  // Each call counts itself and throws, so the first call ends the read and pumps can be at most
  // 1.
  const auto stop = [&pumps] {
    ++pumps;
    throw std::runtime_error("stopped");
  };
  bool passedOn = false;
  // ReadDxfBytes must let the runtime_error out instead of catching it and returning a status.
  try {
    ReadDxfBytes(*M, file, Options, stop);
  } catch (const std::runtime_error&) {
    passedOn = true;
  }
  // The pump is first called 30 ms into a read; a read shorter than that shows nothing.
  if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(60) && pumps == 0)
    GTEST_SKIP() << "the read ended before the pump's first call";
  // A read that took 60 ms or longer must have reached the first call, so zero pumps there fails
  // this check instead of being skipped.
  EXPECT_EQ(pumps, 1);
  EXPECT_TRUE(passedOn);
}

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

TEST_F(DxfTest, LayerEntries) {
  // The table lists 0, EIXOS, OFF, FROZEN, SITE and a blank name, and the model keeps them sorted
  // by name. OFF, read third, therefore ends at index 3.
  Read(Drawing(Pairs("0 LINE|8 FROZEN|10 0|20 0|11 5|21 0|" + kLine),
               LayerTable("0 LAYER|2 0|62 7|70 0|6 CONTINUOUS|"
                          "0 LAYER|2 EIXOS|62 5|70 0|"
                          "0 LAYER|2 OFF|62 -7|70 0|6 HIDDEN2|"
                          "0 LAYER|2 FROZEN|62 3|70 1|"
                          "0 LAYER|2 SITE|62 0|70 0|"
                          "0 LAYER|2    |62 3")));
  ASSERT_EQ(M->Layers.size(), 5u);  // the blank name adds nothing
  EXPECT_EQ(M->Layers[0].Name, "0");
  EXPECT_EQ(M->Layers[1].Name, "EIXOS");
  EXPECT_EQ(M->Layers[1].Colour, 1);
  EXPECT_EQ(M->Layers[2].Name, "FROZEN");
  // Flag 70 1 leaves FROZEN not thawed.
  EXPECT_FALSE(M->Layers[2].Thawed);
  EXPECT_EQ(M->Layers[3].Name, "OFF");
  // The colour -7 is stored as 7 with the layer turned off, and line type HIDDEN2 gives code 2, as
  // LineTypeOfName does.
  EXPECT_EQ(M->Layers[3].Colour, 7);
  EXPECT_FALSE(M->Layers[3].On);
  EXPECT_EQ(M->Layers[3].LineType, 2);
  // Colour 0 is no negative colour: the layer is on.
  EXPECT_EQ(M->Layers[4].Name, "SITE");
  EXPECT_TRUE(M->Layers[4].On);
  // The line on the frozen layer is dropped.
  ASSERT_EQ(E().Lines.size(), 1u);
  // kLine, on layer 0, is the line kept; layer 0 sorts first, so its index is 0.
  EXPECT_EQ(E().Lines[0].Layer, 0);
}

TEST_F(DxfTest, DuplicateLayerNamesAndOrder) {
  // The second A is renamed A1 and keeps its own entry. The sort goes by byte value, upper case
  // before lower, giving 0, A, A1, b.
  Read(Drawing(Pairs("0 LINE|8 b|10 0|20 0|11 5|21 0"),
               LayerTable("0 LAYER|2 0|62 7|0 LAYER|2 b|62 7|0 LAYER|2 A|62 1|0 LAYER|2 A|62 2")));
  ASSERT_EQ(M->Layers.size(), 4u);
  EXPECT_EQ(M->Layers[0].Name, "0");
  EXPECT_EQ(M->Layers[1].Name, "A");
  // The first A read keeps both its name and its colour 1.
  EXPECT_EQ(M->Layers[1].Colour, 1);
  EXPECT_EQ(M->Layers[2].Name, "A1");
  EXPECT_EQ(M->Layers[3].Name, "b");
  EXPECT_EQ(E().Lines.at(0).Layer, 3);  // found by name after the sort
}

TEST_F(DxfTest, ManyDuplicateLayersEndQuickly) {
  std::string entries;
  for (int i = 0; i < 20000; ++i)
    entries += "0 LAYER|2 SAME|62 1|";
  Read(Drawing(Pairs(kLine), LayerTable(entries)));
  // SAME sorts before every numbered name, since it is a prefix of them all. The numbered names
  // sort by bytes rather than by number, so SAME19999 is looked up by LayerIndex instead of at a
  // fixed index.
  ASSERT_EQ(M->Layers.size(), 20000u);
  EXPECT_EQ(M->Layers[0].Name, "SAME");
  // The last duplicate got its numbered name and is found by it.
  const int32_t last = M->LayerIndex("SAME19999");
  ASSERT_GE(last, 0);
  ASSERT_LT(last, 20000);
  EXPECT_EQ(M->Layers[static_cast<std::size_t>(last)].Name, "SAME19999");
}

TEST_F(DxfTest, TextAndDimensionStyles) {
  // The style table holds four entries, and NOHANDLE, the one without a code 5 handle, is the one
  // missing from the three text styles read.
  const std::string tables = Pairs(
      "0 TABLE|2 STYLE|5 3|70 3|"
      "0 STYLE|2 STANDARD|5 11|70 0|40 0|3 txt.shx|"
      "0 STYLE|2 BIG|5 12|70 0|40 2.5|3 romans.shx|"
      "0 STYLE|2 TINY|5 13|70 0|40 0.01|3 arial.ttf|"
      "0 STYLE|2 NOHANDLE|70 0|40 1|3 txt.shx|"
      "0 ENDTAB|"
      "0 TABLE|2 DIMSTYLE|5 A|70 2|"
      "0 DIMSTYLE|2 BYSTYLE|140 0.3|340 12|"
      "0 DIMSTYLE|2 KEEPS|140 0.3|340 13|41 0.25|176 1|177 2|178 3|271 2|"
      "0 DIMSTYLE|2 PLAIN|"
      "0 ENDTAB");
  Read(Drawing(Pairs(kLine), tables));
  const auto& ts = M->Styles.TextStyles;
  ASSERT_EQ(ts.size(), 3u);
  EXPECT_EQ(ts[0].Name, "STANDARD");
  EXPECT_EQ(ts[0].FontFile, "txt");
  // STANDARD's height of 0 is replaced by 0.18, and the font file loses its extension: txt.shx
  // becomes txt and arial.ttf becomes arial.
  EXPECT_DOUBLE_EQ(static_cast<double>(ts[0].Height), 0.18);
  EXPECT_EQ(ts[1].Handle, "12");
  EXPECT_EQ(ts[2].FontFile, "arial");
  const auto& ds = M->Styles.DimStyles;
  ASSERT_EQ(ds.size(), 3u);
  // BYSTYLE links by 340 to handle 12, BIG, whose height of 2.5 replaces its own 140 of 0.3. KEEPS
  // links to TINY, with height 0.01, and keeps its 0.3.
  EXPECT_DOUBLE_EQ(static_cast<double>(ds[0].TextHeight), 2.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(ds[1].TextHeight), 0.3);
  EXPECT_DOUBLE_EQ(static_cast<double>(ds[1].ArrowSize), 0.25);
  // For KEEPS, 176, 177 and 178 give the dimension-line, extension-line and text colours, 41 gives
  // the arrow size and 271 the decimals.
  EXPECT_EQ(ds[1].DimLineColour, 1);
  EXPECT_EQ(ds[1].ExtLineColour, 2);
  EXPECT_EQ(ds[1].TextColour, 3);
  EXPECT_EQ(ds[1].Decimals, 2);
  // PLAIN sets nothing, so it shows the defaults: text height 0.2, arrow size 0.15 and 4 decimals.
  EXPECT_NEAR(static_cast<double>(ds[2].TextHeight), 0.2, 1e-12);
  EXPECT_NEAR(static_cast<double>(ds[2].ArrowSize), 0.15, 1e-7);
  EXPECT_EQ(ds[2].Decimals, 4);
}

TEST_F(DxfTest, BadValueLosesOnlyItsEntry) {
  // Each table holds one entry whose value is not a number: 62 red, 40 x and 271 many. Only that
  // entry is dropped; the entries after it are read and the status stays Ok.
  const std::string tables =
      LayerTable("0 LAYER|2 GOOD1|62 1|0 LAYER|2 BAD|62 red|0 LAYER|2 GOOD2|62 2") +
      Pairs(
          "0 TABLE|2 STYLE|"
          "0 STYLE|2 S1|5 11|40 x|3 txt.shx|"
          "0 STYLE|2 S2|5 12|40 1|3 txt.shx|"
          "0 ENDTAB|0 TABLE|2 DIMSTYLE|"
          "0 DIMSTYLE|2 D1|271 many|"
          "0 DIMSTYLE|2 D2|271 3|0 ENDTAB");
  EXPECT_EQ(Read(Drawing(Pairs(kLine), tables)), DxfReadStatus::Ok);
  ASSERT_EQ(M->Layers.size(), 2u);
  EXPECT_EQ(M->Layers[0].Name, "GOOD1");
  EXPECT_EQ(M->Layers[1].Name, "GOOD2");
  ASSERT_EQ(M->Styles.TextStyles.size(), 1u);
  EXPECT_EQ(M->Styles.TextStyles[0].Name, "S2");
  ASSERT_EQ(M->Styles.DimStyles.size(), 1u);
  EXPECT_EQ(M->Styles.DimStyles[0].Name, "D2");
  EXPECT_EQ(E().Lines.size(), 1u);
}

TEST_F(DxfTest, LayerTableWithAnEntryOfAnotherKind) {
  // The XRECORD among the layers is passed over, and B after it is still read.
  Read(Drawing(Pairs(kLine), LayerTable("0 LAYER|2 A|62 1|0 XRECORD|2 junk|0 LAYER|2 B|62 2")));
  ASSERT_EQ(M->Layers.size(), 2u);
  EXPECT_EQ(M->Layers[1].Name, "B");
  EXPECT_EQ(E().Lines.size(), 1u);
}

TEST(DxfLineTypes, CodeOfName) {
  // Each name is checked against the code the reader gives it. Names such as PHANTOM and BORDER,
  // and the empty name, give 0, as CONTINUOUS and BYLAYER do.
  const std::pair<const char*, int> cases[] = {
      {"CONTINUOUS", 0}, {"BYLAYER", 0}, {"DASHED2", 1}, {"DASHDOT", 3}, {"DASHDOTX2", 3},
      {"CENTER2", 3},    {"axes", 3},    {"DASH", 4},    {"DOTDOT", 4},  {"HIDDEN2", 2},
      {"DOT", 2},        {"PHANTOM", 0}, {"BORDER", 0},  {"", 0}};
  for (const auto& [name, code] : cases)
    EXPECT_EQ(LineTypeOfName(name), code) << name;
}

// ---------------------------------------------------------------------------
// Blocks and the entity loop
// ---------------------------------------------------------------------------

TEST_F(DxfTest, BlockBasePointAndEmptyName) {
  // Block A is never inserted. The second block has an empty name and base point (10,5), and the
  // insert in model space names 3.
  const std::string blocks = Pairs(
      "0 BLOCK|8 0|2 A|70 0|10 0|20 0|30 0|3 A|0 LINE|8 0|10 0|20 0|11 1|21 0|0 ENDBLK|"
      "0 BLOCK|8 0|2 |70 0|10 10|20 5|30 0|0 LINE|8 0|10 10|20 5|11 20|21 5|0 ENDBLK");
  Read(Drawing(Pairs("0 INSERT|8 0|2 3|10 0|20 0"), "", blocks));
  // Only the inserted block survives normalisation.
  ASSERT_EQ(M->Blocks.size(), 2u);
  // The block kept under the name 3 is the one with base point (10,5). Its line (10,5)-(20,5)
  // minus the base point is (0,0)-(10,0), which rules out A's line ending at x = 1.
  EXPECT_EQ(M->Blocks[1].Name, "3");
  const auto& lines = M->Blocks[1].Entities.Lines;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_DOUBLE_EQ(static_cast<double>(lines[0].X1), 0);
  EXPECT_DOUBLE_EQ(static_cast<double>(lines[0].Y1), 0);
  EXPECT_DOUBLE_EQ(static_cast<double>(lines[0].X2), 10);
  EXPECT_DOUBLE_EQ(static_cast<double>(lines[0].Y2), 0);
}

TEST_F(DxfTest, PassedOverEntitiesBetweenLines) {
  // The HATCH between the lines is passed over, and the LINE after it must still start a new
  // entity, giving two lines.
  Read(Drawing(Pairs(kLine + "|0 HATCH|8 0|10 0|20 0|0 LINE|8 0|10 0|20 5|11 10|21 5")));
  EXPECT_EQ(E().Lines.size(), 2u);
}

TEST_F(DxfTest, KeywordsInsideOtherEntitiesStartNothing) {
  // A layer or text named like an entity inside an entity that is passed over.
  Read(
      Drawing(Pairs("0 SPLINE|8 CIRCLE|10 1|20 1|40 5|1 LINE|10 2|20 2|11 3|21 3|"
                    "0 HATCH|2 POINT|10 4|20 4|"
                    "0 ATTDEF|1 TEXT|10 0|20 0|40 1|"
                    "0 LINE|8 0|10 0|20 0|11 7|21 0")));
  // Values such as CIRCLE under code 8, LINE under code 1 and POINT under code 2 create nothing.
  // Only the real LINE, ending at x = 7, is read.
  EXPECT_TRUE(E().Circles.empty());
  EXPECT_TRUE(E().Points.empty());
  EXPECT_TRUE(E().Texts.empty());
  ASSERT_EQ(E().Lines.size(), 1u);
  EXPECT_DOUBLE_EQ(static_cast<double>(E().Lines[0].X2), 7);
  // Section and table names only count where they belong.
  Read(Drawing(Pairs("0 LINE|8 ENTITIES|10 0|20 0|11 1|21 0"),
               Pairs("0 TABLE|2 LTYPE|0 LTYPE|2 ENTITIES|70 0|0 ENDTAB|") +
                   LayerTable("0 LAYER|2 ENTITIES|62 1|0 LAYER|2 STYLE|62 2")));
  // The layers named ENTITIES and STYLE are both kept, and the line on layer ENTITIES is read as a
  // plain line.
  EXPECT_EQ(M->Layers.size(), 2u);
  EXPECT_EQ(E().Lines.size(), 1u);
}

TEST_F(DxfTest, EntitiesOfBlockAreDispatchedOnlyAfterItsName) {
  // The circle follows the block's name (2 B) and its code 3 B, and it must land in block B.
  Read(Drawing(Pairs("0 INSERT|8 0|2 B|10 0|20 0"), "",
               Pairs("0 BLOCK|8 0|2 B|70 0|10 0|20 0|30 0|3 B|"
                     "0 CIRCLE|8 0|10 0|20 0|40 1|0 ENDBLK")));
  ASSERT_EQ(M->Blocks.size(), 2u);
  EXPECT_EQ(M->Blocks[1].Entities.Circles.size(), 1u);
}

TEST_F(DxfTest, MissingEndMarkers) {
  // A block without ENDBLK ends at the next BLOCK; a section without ENDSEC
  // at the next section; nothing after EOF is read.
  const std::string file = Header() +
                           Pairs(
                               "0 SECTION|2 BLOCKS|"
                               "0 BLOCK|8 0|2 A|70 0|10 0|20 0|30 0|0 LINE|8 0|10 0|20 0|11 1|21 0|"
                               "0 BLOCK|8 0|2 B|70 0|10 0|20 0|30 0|0 CIRCLE|8 0|10 0|20 0|40 1|"
                               "0 ENDSEC|0 SECTION|2 ENTITIES|0 INSERT|8 0|2 A|10 0|20 0|"
                               "0 INSERT|8 0|2 B|10 5|20 0|"
                               "0 SECTION|2 OBJECTS|0 DICTIONARY|0 ENDSEC|0 EOF|") +
                           "garbage that is\nnot DXF\n\x01\x02\x03";
  EXPECT_EQ(Read(file), DxfReadStatus::Ok);
  // The blocks are model space, then A and B in file order, each holding its one entity.
  ASSERT_EQ(M->Blocks.size(), 3u);
  EXPECT_EQ(M->Blocks[1].Entities.Lines.size(), 1u);
  EXPECT_EQ(M->Blocks[2].Entities.Circles.size(), 1u);
  EXPECT_EQ(E().Inserts.size(), 2u);
}

TEST_F(DxfTest, ForwardAndUnknownBlockReferences) {
  // Block A inserts C, which is defined after B; model space inserts A and
  // an unknown block.
  const std::string blocks = Pairs(
      "0 BLOCK|8 0|2 A|70 0|10 0|20 0|30 0|0 INSERT|8 0|2 C|10 100|20 0|0 ENDBLK|"
      "0 BLOCK|8 0|2 B|70 0|10 0|20 0|30 0|0 LINE|8 0|10 0|20 0|11 1|21 0|0 ENDBLK|"
      "0 BLOCK|8 0|2 C|70 0|10 0|20 0|30 0|0 CIRCLE|8 0|10 0|20 0|40 3|0 ENDBLK");
  Read(Drawing(Pairs("0 INSERT|8 0|2 A|10 0|20 0|0 INSERT|8 0|2 NOWHERE|10 0|20 0"), "", blocks));
  EXPECT_TRUE(testing_dxf::InsertsAreValid(*M));
  // The insert of NOWHERE is dropped, leaving only the insert of A.
  ASSERT_EQ(E().Inserts.size(), 1u);
  // The insert's BlockIndex leads to A's entities, whatever position normalisation gave A.
  const int32_t a = E().Inserts[0].BlockIndex;
  const auto& e = M->Blocks.at(static_cast<std::size_t>(a)).Entities;
  // A holds C's circle at C's insertion point, not B's line.
  ASSERT_EQ(e.Circles.size(), 1u);
  EXPECT_DOUBLE_EQ(static_cast<double>(e.Circles[0].X), 100);
  EXPECT_TRUE(e.Lines.empty());
}

TEST_F(DxfTest, ManyInsertsOfUnknownBlocksAreDroppedQuickly) {
  std::string many;
  // 50000 inserts of a block that does not exist, in model space and inside block B. All are
  // dropped, and the kLine after them is still read.
  for (int i = 0; i < 50000; ++i)
    many += "0 INSERT|8 0|2 NONE|10 1|20 0|";
  Read(Drawing(Pairs(many + kLine), "",
               Pairs("0 BLOCK|8 0|2 B|70 0|10 0|20 0|30 0|" + many + kLine + "|0 ENDBLK")));
  EXPECT_TRUE(E().Inserts.empty());
  EXPECT_EQ(E().Lines.size(), 1u);
}

TEST_F(DxfTest, CyclicBlocksEndInBoundedTime) {
  // A and B insert each other, and S inserts itself; model space also inserts a block with an
  // empty name. The read must still end Ok, with every insert left pointing at an existing block
  // and every number finite.
  const std::string blocks = Pairs(
      "0 BLOCK|8 0|2 A|70 0|10 0|20 0|30 0|0 INSERT|8 0|2 B|10 1|20 0|"
      "0 LINE|8 0|10 0|20 0|11 1|21 0|0 ENDBLK|"
      "0 BLOCK|8 0|2 B|70 0|10 0|20 0|30 0|0 INSERT|8 0|2 A|10 1|20 0|0 ENDBLK|"
      "0 BLOCK|8 0|2 S|70 0|10 0|20 0|30 0|0 INSERT|8 0|2 S|10 1|20 0|0 ENDBLK");
  EXPECT_EQ(
      Read(Drawing(
          Pairs("0 INSERT|8 0|2 A|10 0|20 0|0 INSERT|8 0|2 S|10 0|20 0|0 INSERT|8 0|2 |10 0|20 0"),
          "", blocks)),
      DxfReadStatus::Ok);
  EXPECT_TRUE(testing_dxf::InsertsAreValid(*M));
  EXPECT_TRUE(testing_dxf::ModelIsFinite(*M));
}

// A tiny file whose blocks each insert the next one twice would grow to
// 2^40 lines; normalisation stops at the entity budget and the read fails.
TEST_F(DxfTest, DoublingNestedBlocksStopAtTheBudgetAndFail) {
  constexpr int kLevels = 40;
  // Each level from L1 to L39 holds kLine and two inserts of the next level, the second one turned
  // 90 degrees; L40 holds only kLine. Level b expands to 2^(41-b) - 1 lines, so L1 alone would
  // reach 2^40 - 1.
  std::string blocks;
  for (int b = 1; b <= kLevels; ++b) {
    blocks += "0 BLOCK|8 0|2 L" + std::to_string(b) + "|70 0|10 0|20 0|30 0|" + kLine;
    if (b < kLevels) {
      const std::string next = std::to_string(b + 1);
      blocks +=
          "|0 INSERT|8 0|2 L" + next + "|10 0|20 1|0 INSERT|8 0|2 L" + next + "|10 1|20 0|50 90";
    }
    blocks += "|0 ENDBLK|";
  }
  // A fresh model is made by hand so the budget of 20000 can be set on it; Read() would replace M
  // and lose the budget.
  M = std::make_unique<DrawingModel>();
  M->EntityBudget = 20000;
  EXPECT_EQ(
      ReadDxfBytes(*M, Drawing(Pairs(kLine + "|0 INSERT|8 0|2 L1|10 5|20 5"), "", Pairs(blocks)),
                   Options),
      DxfReadStatus::Failed);
  EXPECT_TRUE(testing_dxf::InsertsAreValid(*M));
  EXPECT_TRUE(testing_dxf::ModelIsFinite(*M));
  std::size_t lines = 0;
  // After the failure, no block other than model space holds inserts, since what was kept is
  // flattened. The line total stays within the budget plus kLevels.
  for (const BlockRecord& b : M->Blocks) {
    lines += b.Entities.Lines.size();
    if (&b != &M->Blocks[0]) {
      EXPECT_TRUE(b.Entities.Inserts.empty());
    }
  }
  EXPECT_LE(lines, kLevels + 20000u);
  // What was read stays: model space, its insert and the part that fitted.
  EXPECT_EQ(E().Lines.size(), 1u);
  ASSERT_EQ(E().Inserts.size(), 1u);
  ASSERT_EQ(M->Blocks.size(), 2u);
  // Model space keeps kLine and its one insert of L1, whose flattened block had gathered over 1000
  // lines before the budget was hit.
  EXPECT_GT(M->Blocks[1].Entities.Lines.size(), 1000u);
  EXPECT_LT(M->Xmin, M->Xmax);
}

// Every model-space insert of a large block turned by another whole degree
// needs a copy of the block.
TEST_F(DxfTest, ManyTurnedInsertsOfALargeBlockStopAtTheBudgetAndFail) {
  std::string block = "0 BLOCK|8 0|2 BIG|70 0|10 0|20 0|30 0";
  for (int i = 0; i < 50; ++i)
    block += "|" + kLine;
  block += "|0 ENDBLK";
  std::string inserts;
  // 360 inserts of BIG at x = 0 to 359, each turned by its own whole degree i.
  for (int i = 0; i < 360; ++i)
    inserts += "0 INSERT|8 0|2 BIG|10 " + std::to_string(i) + "|20 0|50 " + std::to_string(i) + "|";
  const std::string file = Drawing(Pairs(inserts + kLine), "", Pairs(block));

  // Within the default budget, each of the 360 inserts gets its own block, making 361 blocks with
  // model space.
  EXPECT_EQ(Read(file), DxfReadStatus::Ok);  // within the budget every turn gets its copy
  EXPECT_EQ(E().Inserts.size(), 360u);
  EXPECT_EQ(M->Blocks.size(), 361u);

  // Each copy costs 50 lines, so at most 2000 / 50 = 40 copies fit. This gives the bound of 2 + 40
  // blocks.
  M = std::make_unique<DrawingModel>();
  M->EntityBudget = 2000;
  EXPECT_EQ(ReadDxfBytes(*M, file, Options), DxfReadStatus::Failed);
  EXPECT_TRUE(testing_dxf::InsertsAreValid(*M));
  EXPECT_LE(M->Blocks.size(), 2u + 2000 / 50);
  EXPECT_GT(E().Inserts.size(), 1u);
  EXPECT_LT(E().Inserts.size(), 360u);
  EXPECT_EQ(E().Lines.size(), 1u);
  // Every insert kept has rotation 0 and points at a 50-line block, so the turn lives in the
  // copy's coordinates, not in the insert.
  for (const InsertEntity& i : E().Inserts) {
    EXPECT_EQ(i.Rotation, 0);
    EXPECT_EQ(M->Blocks[static_cast<std::size_t>(i.BlockIndex)].Entities.Lines.size(), 50u);
  }
}

// ---------------------------------------------------------------------------
// Damaged files
// ---------------------------------------------------------------------------

std::string SampleDrawing() {
  // One drawing with layers, a text style, a block and an entity of most kinds the reader handles.
  // The full-read, line-end and truncation tests all use it.
  const std::string tables =
      LayerTable("0 LAYER|2 0|62 7|0 LAYER|2 WALLS|62 1") +
      Pairs("0 TABLE|2 STYLE|0 STYLE|2 STANDARD|5 11|40 0|3 txt.shx|0 ENDTAB");
  const std::string blocks = Pairs(
      "0 BLOCK|8 0|2 DOOR|70 0|10 1|20 1|30 0|0 LINE|8 0|10 1|20 1|11 2|21 3|"
      "0 ARC|8 0|10 1|20 1|40 1|50 0|51 90|0 ENDBLK");
  // The entities include a closed LWPOLYLINE with a bulge, a POLYLINE built from VERTEX pairs
  // ending in SEQEND, TEXT with a %% code, and MTEXT whose text is split across codes 3 and 1.
  // There are also an INSERT followed by an ATTRIB, a full-turn ELLIPSE and a four-point SOLID.
  const std::string ents = Pairs(
      "0 LINE|8 WALLS|10 0|20 0|11 10|21 0|"
      "0 CIRCLE|8 0|10 5|20 5|40 2|210 0|220 0|230 1|"
      "0 LWPOLYLINE|8 0|90 3|70 1|10 0|20 0|42 0.5|10 5|20 0|10 5|20 5|"
      "0 POLYLINE|8 0|66 1|70 0|0 VERTEX|8 0|10 0|20 0|0 VERTEX|8 0|10 1|20 1|0 VERTEX|8 0|10 2|20 "
      "0|0 SEQEND|"
      "0 TEXT|8 0|10 1|20 1|40 2|1 Hello %%c5|7 STANDARD|"
      "0 MTEXT|8 0|10 1|20 9|40 1|3 {\\Farial;Bo}|1 ld\\PNext|"
      "0 INSERT|8 WALLS|66 1|2 DOOR|10 20|20 0|41 2|50 90|"
      "0 ATTRIB|8 0|10 20|20 0|40 1|1 D1|2 TAG|0 SEQEND|"
      "0 DIMENSION|8 0|10 10|20 5|13 0|23 0|14 10|24 0|70 0|42 10|"
      "0 ELLIPSE|8 0|10 0|20 0|11 10|21 0|40 0.5|41 0|42 6.283185307179586|"
      "0 SOLID|8 0|10 0|20 0|11 1|21 0|12 0|22 1|13 1|23 1|"
      "0 POINT|8 0|10 3|20 3");
  return Drawing(ents, tables, blocks);
}

TEST_F(DxfTest, SampleDrawingReadsEveryEntity) {
  EXPECT_EQ(Read(SampleDrawing()), DxfReadStatus::Ok);
  EXPECT_EQ(E().Lines.size(), 5u);  // the line and the solid's four sides
  EXPECT_EQ(E().Circles.size(), 1u);
  // The LWPOLYLINE and the POLYLINE each give one polyline.
  EXPECT_EQ(E().Polylines.size(), 2u);
  EXPECT_EQ(E().Texts.size(), 4u);
  EXPECT_EQ(E().Inserts.size(), 1u);
  EXPECT_EQ(E().Dimensions.size(), 1u);
  EXPECT_EQ(E().Ellipses.size(), 1u);
  EXPECT_EQ(E().Points.size(), 1u);
}

// A large entity section has its lists sized ahead from the share read so
// far; lists that outgrow the guess, or never reach it, must hold the same
// entities in the same order as a small section. The padding after the
// entities makes the section large without adding any.
TEST_F(DxfTest, ListsSizedAheadHoldWhatTheyHoldUnsized) {
  // 4000 rounds: each adds a circle and a point, plus a text in the first 2000 rounds and a line
  // in the last 2000. The section thus holds 2000 texts, 2000 lines, 4000 circles and 4000 points.
  std::string ents;
  for (int i = 0; i < 4000; ++i) {
    const std::string x = std::to_string(i);
    // texts first, lines only later: the early guess is wrong for both
    if (i < 2000)
      ents += "0 TEXT|8 0|10 " + x + "|20 1|40 2|1 T" + x + "|";
    else
      ents += "0 LINE|8 0|10 " + x + "|20 0|11 " + x + "|21 5|";
    ents += "0 CIRCLE|8 0|10 " + x + "|20 5|40 2|0 POINT|8 0|10 " + x + "|20 " + x + "|";
  }
  const std::string small = Drawing(Pairs(ents));
  std::string padding;
  // Pairs with code 999 are added until the padding reaches 5 << 20 = 5,242,880 bytes. They add no
  // entity, so the large read must dump exactly as the small one does.
  while (padding.size() < (std::size_t{5} << 20))
    padding += "999\npadding of the entity section\n";
  const std::string large = Drawing(Pairs(ents) + padding);

  ASSERT_EQ(Read(small), DxfReadStatus::Ok);
  // The dump of the small read is the reference the large read must match.
  const std::string expected = DumpDrawingModel(*M);
  EXPECT_EQ(E().Texts.size(), 2000u);
  ASSERT_EQ(Read(large), DxfReadStatus::Ok);
  EXPECT_EQ(DumpDrawingModel(*M), expected);
}

TEST_F(DxfTest, LineEndConventionsReadTheSame) {
  const std::string lf = SampleDrawing();
  Read(lf);
  const std::string expected = DumpDrawingModel(*M);
  // convert replaces each LF in the sample with the given line end and keeps every other byte as
  // it is.
  auto convert = [&lf](const char* eol) {
    std::string out;
    for (char c : lf) {
      if (c == '\n')
        out += eol;
      else
        out.push_back(c);
    }
    return out;
  };
  for (const char* eol : {"\r\n", "\r"}) {
    EXPECT_EQ(Read(convert(eol)), DxfReadStatus::Ok);
    // eol[1] is the LF of "\r\n" but the terminating NUL of "\r", so it picks the label.
    EXPECT_EQ(DumpDrawingModel(*M), expected) << (eol[1] ? "CRLF" : "CR");
  }
  EXPECT_EQ(Read("\xEF\xBB\xBF" + lf), DxfReadStatus::Ok);
  EXPECT_EQ(DumpDrawingModel(*M), expected) << "BOM";
  // Bytes after EOF, here a 0x1a byte and bytes that are not text, leave the dump unchanged.
  EXPECT_EQ(Read(lf + "\x1a junk\n\n\xff\xfe"), DxfReadStatus::Ok);
  EXPECT_EQ(DumpDrawingModel(*M), expected) << "junk after EOF";
}

TEST_F(DxfTest, TruncatedAtEveryByte) {
  const std::string full = SampleDrawing();
  // Every prefix is read, from the empty file at n = 0 up to the whole sample. ASSERT stops at the
  // first prefix that breaks a rule, and the message gives its length.
  for (std::size_t n = 0; n <= full.size(); n += 1) {
    const DxfReadStatus s = Read(full.substr(0, n));
    ASSERT_TRUE(s == DxfReadStatus::Ok || s == DxfReadStatus::Failed || s == DxfReadStatus::CannotOpen) << n;
    ASSERT_TRUE(testing_dxf::ModelIsFinite(*M)) << n;
    ASSERT_TRUE(testing_dxf::InsertsAreValid(*M)) << n;
  }
}

TEST_F(DxfTest, HostileNumbers) {
  struct Case {
    const char* entity;
  };
  // Each entity carries a value that overflows a double (1e400), NaN, infinity, coordinates near
  // the largest double, counts far above or below the vertices given, or huge bulges, heights,
  // scales and dimension-style values. The read must stay Ok, keep every stored number finite and
  // still read the kLine that follows.
  const char* entities[] = {
      "0 LINE|8 0|10 1e400|20 0|11 1|21 0",
      "0 LINE|8 0|10 nan|20 0|11 1|21 0",
      "0 LINE|8 0|10 inf|20 0|11 1|21 0",
      "0 LINE|8 0|10 1e308|20 -1e308|11 -1e308|21 1e308",
      "0 CIRCLE|8 0|10 0|20 0|40 1e308",
      "0 ARC|8 0|10 0|20 0|40 1|50 1e300|51 -1e300",
      "0 LWPOLYLINE|8 0|90 2147483647|10 0|20 0|42 1e300|10 1e-300|20 0|10 5|20 5",
      "0 LWPOLYLINE|8 0|90 -5|70 1|10 0|20 0|42 1e39|10 1|20 0",
      "0 MLINE|8 0|72 2000000000|11 0|21 0|31 0|11 1e308|21 1e308|31 0",
      "0 MLINE|8 0|72 2|11 0|21 0|31 0|13 1e308|23 1e308|33 0|74 1|41 1e308|11 1|21 0|31 0",
      "0 MLINE|8 0|72 2|11 0|21 0|31 0|13 nan|23 1|74 1|41 inf|11 1|21 0|31 0",
      "0 POLYLINE|8 0|70 1|0 VERTEX|10 1e307|20 1e307|42 0.5|0 VERTEX|10 -1e307|20 -1e307|0 SEQEND",
      "0 POLYLINE|8 0|70 1|0 VERTEX|10 1|20 1|42 1e38|0 VERTEX|10 -1|20 -1|0 SEQEND",
      "0 ELLIPSE|8 0|10 0|20 0|11 1e308|21 1e308|40 1e308|41 0|42 6",
      "0 TEXT|8 0|10 1e308|20 1e308|40 1e308|50 1e308|1 X|230 1e308",
      "0 MTEXT|8 0|10 0|20 0|40 1|1 \\H1e308x;\\H1e308x;big\\Pline|71 5",
      "0 INSERT|8 0|2 NONE|10 1e308|20 0|41 1e308|50 1e308",
      "0 DIMENSION|8 0|10 1e308|20 0|13 -1e308|23 0|14 1e308|24 1e308|42 1e308",
      "0 DIMENSION|8 0|10 1|20 0|13 0|23 0|14 1|24 0|42 1.5|1000 DSTYLE|1002 {|1070 271|1070 "
      "2000000000|1002 }",
      "0 DIMENSION|8 0|10 1|20 0|13 0|23 0|14 1|24 0|42 1.5|1000 DSTYLE|1002 {|1070 271|1070 "
      "-7|1002 }",
      "0 DIMENSION|8 0|10 0|20 0|13 0|23 0|14 0|24 0|50 90",
      "0 POINT|8 0|10 -0|20 1e-4950",
  };
  for (const char* e : entities) {
    EXPECT_EQ(Read(Drawing(Pairs(std::string(e) + "|" + kLine))), DxfReadStatus::Ok) << e;
    EXPECT_TRUE(testing_dxf::ModelIsFinite(*M)) << e;
    EXPECT_GE(E().Lines.size(), 1u) << e;  // the entity after it is read
  }
}

}  // namespace
}  // namespace tvx
