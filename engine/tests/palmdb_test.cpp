// Palm database files: byte-exact output against committed golden files,
// reading back by the record list, the listing, malformed files, atomic
// writing, and an independent reader (Palm::PDB) of what we write.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "engine/palmdb/palmdb.h"
#include "engine/palmdb/palmdb_pdx.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;

// Used as the creation, modification and backup date. At midnight it is (46370 - 1462) x 86400
// seconds in the header.
constexpr const char* kDate = "14/12/2026";

// Reads a file whole as bytes. A file that cannot be opened yields an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the file's contents with exactly these bytes, so tests can plant hand-patched
// databases.
void WriteAll(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Lowercase hex, so golden mismatches show which byte differs. PalmPdbReadsWhatWeWrite also builds
// its expected record lines with it.
std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

// Big-endian 32-bit read at a byte offset. The caller keeps at + 4 within the string.
std::uint32_t Be32(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Big-endian 32-bit write over existing bytes, for patching header and record-list fields in
// place.
void PutBe32(std::string& s, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i)
    s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// A text column, then a one-byte unsigned column. "No Categorizado" with its flag takes 15 + 1 + 1
// = 17 bytes.
PdbFieldList CatalogueFields() {
  return MakeFieldList({"C", "F"}, {ftString, ftUInt8});
}

// Field types are given as raw codes. Per record they add up to 33 fixed bytes plus the Texto
// column's text and its NUL, as DrawingTableRowsBackToBack checks.
PdbFieldList DrawingFields() {
  return MakeFieldList({"Tipo", "X", "Y", "H", "W", "Z", "E", "E2", "Cor", "Layer", "Bloco",
                        "Texto", "Estilo", "Esp."},
                       {2, 7, 7, 7, 7, 7, 4, 4, 4, 4, 4, 0, 2, 2});
}

// Six rows with negative and large values and a Windows-1252 text cell, stored as one byte per
// letter.
TextRows DrawingRows() {
  return {
      {"2", "0", "-1500", "250000", "-20", "90000", "0", "25", "0", "1000", "0", "", "0", "0"},
      {"0", "-1500", "250000", "-20", "90000", "1", "0", "27", "250", "0", "27", "plan.dxf", "0",
       "2"},
      {"1", "1000", "100000", "0", "0", "0", "0", "0", "7", "0", "0", "0", "0", "0"},
      {"5", "-1500", "-20", "250000", "90000", "0", "0", "3", "65535", "0", "0", "", "2", "1"},
      {"4", "10", "20", "180", "180", "4500", "0", "12", "65534", "1", "0", "Cota \xE7\xE3o", "0",
       "1"},
      {"10", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "", "0", "0"},
  };
}

// One field for each type code from ftString to ftBinary, each named after its type.
PdbFieldList EveryTypeFields() {
  PdbFieldList fields;
  for (std::uint16_t t = ftString; t <= ftBinary; ++t)
    fields.push_back({FieldTypeName(t), "", t, 0});
  return fields;
}

// The second row holds values that do not fit their types, plus empty cells, to check clamping on
// write and what reading then shows.
TextRows EveryTypeRows() {
  return {
      {"texto", "TRUE", "255", "-128", "65535", "-32768", "4294967295", "-2147483648", "1.5",
       "-0.25", "14/12/2026", "12:30", "14/12/2026 09:05:07", "bin"},
      {"", "false", "300", "300", "-1", "40000", "-5", "7", "0", "1e10", "", "0:0", "01/01/1904",
       ""},
  };
}

// Gives each test its own temporary folder and removes it afterwards.
class PalmDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two random draws in the folder name keep concurrent runs from sharing a folder.
    std::random_device rd;
    dir_ =
        fs::temp_directory_path() / ("tvx-palmdb-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing in TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path Write(const std::string& file, std::string_view name, PdbFieldList fields, TextRows rows,
                 int attr = 0, std::string_view version = "1") {
    const fs::path p = dir_ / file;
    // Starts at a failure value, so the check below proves that the writer set Ok.
    PdbStatus status = PdbStatus::CannotOpen;
    // false writes no definition files, and {} gives no pump callback.
    EXPECT_TRUE(WritePalmDatabase(p, name, false, attr, version, kDate, kDate, kDate, "DATA",
                                  "CADv", fields, rows, {}, &status));
    EXPECT_EQ(status, PdbStatus::Ok);
    return p;
  }

  // Compares with the committed golden file; TVX_UPDATE_GOLDEN=1 rewrites it.
  void ExpectGolden(const fs::path& written, const std::string& golden) {
    const fs::path g = fs::path(TVX_TEST_DATA) / "palmdb" / golden;
    // When the update variable is set, the golden is overwritten first, so the comparison that
    // follows passes by construction.
    if (std::getenv("TVX_UPDATE_GOLDEN") != nullptr)
      fs::copy_file(written, g, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(fs::exists(g)) << g;
    // Comparing as hex makes a failure print the differing bytes.
    EXPECT_EQ(Hex(ReadAll(written)), Hex(ReadAll(g))) << golden;
  }

  std::vector<fs::path> Entries() const {
    std::vector<fs::path> out;
    // File names only, so a test can assert that no temporary file was left next to the target.
    for (const auto& e : fs::directory_iterator(dir_))
      out.push_back(e.path().filename());
    return out;
  }

  fs::path dir_;
};

// --- byte-exact output ------------------------------------------------------

TEST_F(PalmDatabase, EmptyTableIsHeaderAndGapOnly) {
  // An empty table is the 78-byte header plus the 2-byte gap, 80 bytes in all.
  const fs::path p = Write("empty.pdb", "Empty", CatalogueFields(), {});
  ExpectGolden(p, "empty.pdb");
  const std::string b = ReadAll(p);
  ASSERT_EQ(b.size(), 80u);
  EXPECT_EQ(b.substr(0, 6), std::string("Empty\0", 6));
  EXPECT_EQ(Hex(b.substr(32, 4)), "00000001");  // attributes 0, version 1
  // 14/12/2026 at midnight: 46370 days after 1899-12-30, minus 1462, times 86400.
  EXPECT_EQ(Be32(b, 36), (46370u - 1462u) * 86400u);
  EXPECT_EQ(Be32(b, 40), Be32(b, 36));
  EXPECT_EQ(Be32(b, 44), Be32(b, 36));
  // Modification number, application info offset and sort info offset are all zero.
  EXPECT_EQ(Hex(b.substr(48, 12)), std::string(24, '0'));
  EXPECT_EQ(b.substr(60, 8), "DATACADv");
  EXPECT_EQ(Hex(b.substr(68, 12)), std::string(24, '0'));  // seed, next list, n = 0, gap
}

TEST_F(PalmDatabase, CatalogueRecordFollowsTheGap) {
  const fs::path p =
      Write("DbCategorias.pdb", "DbCategorias", CatalogueFields(), {{"No Categorizado", "0"}});
  ExpectGolden(p, "DbCategorias.pdb");
  const std::string b = ReadAll(p);
  // One record: 78 header bytes + 8 for the list entry + 2 for the gap = 88 = 0x58, then 17 record
  // bytes.
  ASSERT_EQ(b.size(), 88u + 17u);
  // Record count 1, the entry with offset 0x58 and zero attribute and id, then the gap.
  EXPECT_EQ(Hex(b.substr(76, 12)),
            "0001"
            "00000058"
            "00000000"
            "0000");
  EXPECT_EQ(b.substr(88), std::string("No Categorizado\0\0", 17));
}

TEST_F(PalmDatabase, EveryFieldTypeEncodesAsItsLayout) {
  const fs::path p = Write("types.pdb", "Types", EveryTypeFields(), EveryTypeRows());
  ExpectGolden(p, "types.pdb");
  const std::string b = ReadAll(p);
  // Two list entries: 78 + 16 + 2 for the gap = 96 is where the first record starts. The second
  // entry's offset sits at 86.
  const std::size_t first = 80 + 16;
  ASSERT_EQ(Be32(b, 78), first);
  const std::string expected0 =
      "746578746f00"  // ftString "texto" + NUL
      "01"            // ftBoolean
      "ff"
      "80"
      "ffff"
      "8000"
      "ffffffff"
      "80000000"
      "3fc00000"          // ftSingle 1.5
      "bfd0000000000000"  // ftDouble -0.25
      "f58e"              // ftDate 14/12/2026
      "0c1e"              // ftTime 12:30
      "e74561c3"          // ftDateTime 14/12/2026 09:05:07
      "0003"
      "62696e";  // ftBinary "bin"
  const std::uint32_t second = Be32(b, 86);
  EXPECT_EQ(Hex(b.substr(first, second - first)), expected0);
  // Second row after clamping: 300 gives FF unsigned and 7F signed. -1 in ftUInt16 and -5 in
  // ftUInt32 give 0, and 40000 in ftInt16 gives 7FFF. The empty date, the empty binary and
  // 01/01/1904 as a date-time are all zero.
  EXPECT_EQ(Hex(b.substr(second)),
            "00"
            "00"
            "ff"
            "7f"
            "0000"
            "7fff"
            "00000000"
            "00000007"
            "00000000"
            "4202a05f20000000"
            "0000"
            "0000"
            "00000000"
            "0000");
}

TEST_F(PalmDatabase, DrawingTableRowsBackToBack) {
  const fs::path p = Write("plan.dxf.pdb", "plan.dxf", DrawingFields(), DrawingRows());
  ExpectGolden(p, "plan.dxf.pdb");
  const std::string b = ReadAll(p);
  const auto rows = DrawingRows();
  // 13 fixed bytes (1 + 5 x 4 + 5 x 2 + 2) plus the text and its NUL per record.
  std::uint32_t offset = 80 + 8 * static_cast<std::uint32_t>(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(Be32(b, 78 + 8 * r), offset) << r;
    // The attribute-and-id half of each entry stays zero.
    EXPECT_EQ(Be32(b, 82 + 8 * r), 0u);
    // Each record is 33 fixed bytes plus the Texto cell (column 11) and its NUL, so records lie
    // back to back and the last one ends at the file's end.
    offset += 33 + static_cast<std::uint32_t>(rows[r][11].size()) + 1;
  }
  EXPECT_EQ(b.size(), offset);
}

TEST_F(PalmDatabase, HeaderFieldsFromVersionAndAttributeIndex) {
  struct Case {
    int Attr;
    const char* Version;
    const char* Hex;
  };
  // Attr is an index to one flag, not a bit mask: 5 gives 0x0010, 9 gives 0x0800 and 1 gives
  // 0x0001, while 12 and -1 give none. A version that is blank or empty writes 0.
  const Case cases[] = {
      {0, "1", "00000001"},  {5, "1", "00100001"},    {9, "2", "08000002"},
      {12, "1", "00000001"}, {-1, "   ", "00000000"}, {1, "", "00010000"},
  };
  for (const auto& c : cases) {
    // Each case rewrites the same h.pdb.
    const fs::path p = Write("h.pdb", "H", CatalogueFields(), {}, c.Attr, c.Version);
    EXPECT_EQ(Hex(ReadAll(p).substr(32, 4)), c.Hex) << c.Attr << " " << c.Version;
  }
}

TEST_F(PalmDatabase, LongNamesKeepTheirTerminatingNul) {
  const std::string name40(40, 'n');
  struct Case {
    std::string Name;
    std::string Stored;
  };
  // Names keep at most 31 bytes, so the 32-byte field always ends in NUL. Names of 32 and 40
  // letters are cut to 31.
  const Case cases[] = {
      {std::string(31, 'a'), std::string(31, 'a')},
      {std::string(32, 'b'), std::string(31, 'b')},
      {name40, std::string(31, 'n')},
      // Windows-1252 letters are one byte each.
      {std::string(30, 'c') + "\xE7\xE3\xE9", std::string(30, 'c') + "\xE7"},
  };
  for (const auto& c : cases) {
    const fs::path p = Write("n.pdb", c.Name, CatalogueFields(), {{"x", "1"}});
    const std::string b = ReadAll(p);
    // 88 bytes of header, list and gap, plus "x", its NUL and the one-byte 1.
    ASSERT_EQ(b.size(), 88u + 3u);
    EXPECT_EQ(b.substr(0, c.Stored.size()), c.Stored);
    EXPECT_EQ(b.substr(c.Stored.size(), 32 - c.Stored.size()),
              std::string(32 - c.Stored.size(), '\0'));
    EXPECT_EQ(Hex(b.substr(32, 4)), "00000001") << "header fields stay in place";
    EXPECT_EQ(b.substr(60, 8), "DATACADv");
    PdbHeader header;
    std::vector<PdbRecord> records;
    // Parsing gives back the cut name, so writer and parser agree on the limit.
    ASSERT_EQ(ParsePalmDatabase(b, header, records), PdbStatus::Ok);
    EXPECT_EQ(header.Name, c.Stored);
  }
}

TEST_F(PalmDatabase, EmptyIntegerCellsBecomeMinusOneInTheCallersTable) {
  PdbFieldList fields = MakeFieldList({"A", "B", "C", "T"}, {ftInt32, ftUInt16, ftUInt8, ftString});
  TextRows rows = {{"", "", "", ""}};
  // Rows are passed by reference, and the writer rewrites empty integer cells in them to -1 before
  // encoding.
  ASSERT_TRUE(WritePalmDatabase(dir_ / "e.pdb", "E", false, 0, "1", kDate, kDate, kDate, "DATA",
                                "CADv", fields, rows));
  EXPECT_EQ(rows[0], (std::vector<std::string>{"-1", "-1", "-1", ""}));
  // -1 is FFFFFFFF in ftInt32 but clamps to 0 in ftUInt16 and ftUInt8. The empty text is its NUL
  // alone.
  EXPECT_EQ(Hex(ReadAll(dir_ / "e.pdb").substr(88)),
            "ffffffff"
            "0000"
            "00"
            "00");
}

TEST_F(PalmDatabase, TextWithAnEmbeddedNulKeepsTheFieldsAfterIt) {
  PdbFieldList fields = MakeFieldList({"T", "N"}, {ftString, ftInt16});
  // The first cell holds "Cota", a NUL and more text. Only "Cota" is written, so N is read at the
  // right place.
  TextRows rows = {{std::string("Cota\0lixo", 9), "-7"}, {"b", "8"}};
  ASSERT_TRUE(WritePalmDatabase(dir_ / "z.pdb", "Z", false, 0, "1", kDate, kDate, kDate, "DATA",
                                "CADv", fields, rows));
  TextRows read;
  BoolList flags;
  ASSERT_EQ(ReadPalmDatabase(false, dir_ / "z.pdb", read, flags, fields), PdbStatus::Ok);
  EXPECT_EQ(read, (TextRows{{"Cota", "-7"}, {"b", "8"}}));
}

TEST_F(PalmDatabase, ProgressCountersAndPumpFollowTheRecords) {
  PdbFieldList fields = CatalogueFields();
  TextRows rows(5, {"a", "1"});
  int pumped = 0;
  PdbWriteProgress progress;
  // The pump runs once per record, and progress.Index already holds that record's index when it
  // does. After the last record, Index stays at 4 of Total 5.
  ASSERT_TRUE(WritePalmDatabase(
      dir_ / "p.pdb", "P", false, 0, "1", kDate, kDate, kDate, "DATA", "CADv", fields, rows,
      [&] {
        EXPECT_EQ(progress.Index, pumped);
        ++pumped;
      },
      nullptr, &progress));
  EXPECT_EQ(pumped, 5);
  EXPECT_EQ(progress.Total, 5);
  EXPECT_EQ(progress.Index, 4);
}

// --- failed writes ------------------------------------------------------------

TEST_F(PalmDatabase, FailedWriteLeavesTheOldFileAndNoTemporary) {
  const fs::path p = Write("keep.pdb", "Keep", CatalogueFields(), {{"old", "1"}});
  const std::string before = ReadAll(p);
  struct Case {
    PdbFieldList Fields;
    TextRows Rows;
    const char* Date;
    PdbStatus Expected;
  };
  // Each case must fail before the target is touched: a bad float, an impossible date, a row with
  // fewer cells than fields, an unparseable header date, and 65536 rows, one more than the 16-bit
  // record count holds.
  const Case cases[] = {
      {MakeFieldList({"V"}, {ftSingle}), {{"not a number"}}, kDate, PdbStatus::BadCell},
      {MakeFieldList({"D"}, {ftDate}), {{"32/01/2026"}}, kDate, PdbStatus::BadCell},
      {CatalogueFields(), {{"only one cell"}}, kDate, PdbStatus::RowTooShort},
      {CatalogueFields(), {}, "yesterday", PdbStatus::BadDate},
      {CatalogueFields(), TextRows(65536, {"a", "1"}), kDate, PdbStatus::TooManyRecords},
  };
  // Taken by value because WritePalmDatabase may rewrite the fields and rows passed to it, and the
  // cases are const.
  for (auto c : cases) {
    PdbStatus status = PdbStatus::Ok;
    EXPECT_FALSE(WritePalmDatabase(p, "Keep", false, 0, "1", c.Date, kDate, kDate, "DATA", "CADv",
                                   c.Fields, c.Rows, {}, &status));
    EXPECT_EQ(status, c.Expected);
    // The old file stays byte-identical and the folder holds only it, so no temporary copy
    // survives.
    EXPECT_EQ(ReadAll(p), before);
    EXPECT_EQ(Entries(), std::vector<fs::path>{"keep.pdb"});
  }
}

TEST_F(PalmDatabase, UnwritableTargetIsAFailureStatus) {
  PdbFieldList fields = CatalogueFields();
  TextRows rows = {{"a", "1"}};
  PdbStatus status = PdbStatus::Ok;
  // A missing parent folder makes the target unwritable.
  EXPECT_FALSE(WritePalmDatabase(dir_ / "missing" / "x.pdb", "X", false, 0, "1", kDate, kDate,
                                 kDate, "DATA", "CADv", fields, rows, {}, &status));
  EXPECT_EQ(status, PdbStatus::CannotWrite);
  // A folder in the way of the target: nothing replaced, nothing left behind.
  fs::create_directory(dir_ / "busy.pdb");
  EXPECT_FALSE(WritePalmDatabase(dir_ / "busy.pdb", "X", false, 0, "1", kDate, kDate, kDate, "DATA",
                                 "CADv", fields, rows, {}, &status));
  EXPECT_EQ(status, PdbStatus::CannotWrite);
  EXPECT_TRUE(fs::is_directory(dir_ / "busy.pdb"));
  EXPECT_EQ(Entries(), std::vector<fs::path>{"busy.pdb"});
}

// --- reading back ---------------------------------------------------------------

TEST_F(PalmDatabase, ReadingGivesBackIntegerAndTextCells) {
  const fs::path p = Write("plan.dxf.pdb", "plan.dxf", DrawingFields(), DrawingRows());
  TextRows rows;
  BoolList flags;
  PdbFieldList fields = DrawingFields();
  PdbStatus status = PdbStatus::CannotOpen;
  status = ReadPalmDatabase(false, p, rows, flags, fields);
  ASSERT_EQ(status, PdbStatus::Ok);
  EXPECT_EQ(status, PdbStatus::Ok);
  auto expected = DrawingRows();
  // Mirrors the writer's rewriting of empty cells to -1. The Texto column (11) keeps empty text.
  for (auto& row : expected)
    for (std::size_t c = 0; c < row.size(); ++c)
      if (row[c].empty() && c != 11)
        row[c] = "-1";
  // Unsigned columns hold what fits: -1 in E (ftUInt16) is 0.
  EXPECT_EQ(rows, expected);
  // Without full reading, no record flags are returned.
  EXPECT_TRUE(flags.empty());
}

TEST_F(PalmDatabase, ReadingClampsWhatDidNotFitAndKeepsSignedNegatives) {
  const fs::path p = Write("types.pdb", "Types", EveryTypeFields(), EveryTypeRows());
  TextRows rows;
  BoolList flags;
  PdbFieldList fields = EveryTypeFields();
  // Full reading also returns one flag per record.
  ASSERT_EQ(ReadPalmDatabase(true, p, rows, flags, fields), PdbStatus::Ok);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"texto", "true", "255", "-128", "65535", "-32768",
                                      "4294967295", "-2147483648", "1.5", "-0.25", "14/12/2026",
                                      "12:30:00", "14/12/2026 09:05:07", "bin"}));
  // Clamped values come back as stored, not as written: 300 reads as 255 and 127, and 40000 reads
  // as 32767. Doubles print in exponent form, 1e+10. The empty date and 0:0 read as 01/01/1904 and
  // 00:00:00.
  EXPECT_EQ(rows[1],
            (std::vector<std::string>{"", "false", "255", "127", "0", "32767", "0", "7", "0",
                                      "1e+10", "01/01/1904", "00:00:00", "01/01/1904", ""}));
  EXPECT_EQ(flags, (BoolList{false, false}));
}

TEST_F(PalmDatabase, ReaderAndListingAgreeOnOurFiles) {
  struct Case {
    const char* File;
    PdbFieldList Fields;
    TextRows Rows;
  };
  const Case cases[] = {
      {"plan.dxf.pdb", DrawingFields(), DrawingRows()},
      {"types.pdb", EveryTypeFields(), EveryTypeRows()},
      {"DbCategorias.pdb", CatalogueFields(), {{"No Categorizado", "0"}, {"Walls", "1"}}},
  };
  for (const auto& c : cases) {
    const fs::path p = Write(c.File, "T", c.Fields, c.Rows);
    // Both reading modes must give the same cells as the listing.
    for (bool full : {false, true}) {
      TextRows rows;
      BoolList flags;
      PdbFieldList fields = c.Fields;
      ASSERT_EQ(ReadPalmDatabase(full, p, rows, flags, fields), PdbStatus::Ok);
      std::vector<std::string> lines;
      int fieldCount = 0;
      PdbFieldList listFields = c.Fields;
      ASSERT_EQ(DumpPalmDatabase(full, p, fieldCount, listFields, lines), PdbStatus::Ok);
      ASSERT_EQ(fieldCount, static_cast<int>(c.Fields.size()));
      const std::size_t n = c.Rows.size();
      const std::size_t first = full ? 15 + 2 * n : 17;
      ASSERT_EQ(lines.size(), first + n * c.Fields.size()) << c.File;
      EXPECT_EQ(lines[13], std::to_string(n));
      for (std::size_t r = 0; r < n; ++r)
        for (std::size_t f = 0; f < c.Fields.size(); ++f)
          EXPECT_EQ(rows[r][f], lines[first + r * c.Fields.size() + f])
              << c.File << " " << r << "," << f;
    }
  }
}

TEST_F(PalmDatabase, ListingShowsTheHeaderItems) {
  PdbFieldList fields = CatalogueFields();
  TextRows rows = {{"No Categorizado", "0"}};
  // Attribute index 5 and a distinct modification date let each be found on its own listing line.
  ASSERT_TRUE(WritePalmDatabase(dir_ / "c.pdb", "DbCategorias", false, 5, "1", kDate,
                                "15/12/2026 10:11:12", kDate, "DATA", "CADv", fields, rows));
  std::vector<std::string> lines;
  int fieldCount = 0;
  ASSERT_EQ(DumpPalmDatabase(false, dir_ / "c.pdb", fieldCount, fields, lines), PdbStatus::Ok);
  const std::vector<std::string> expected = {
      "DbCategorias",
      "5 Instala o Banco de dados sobre uma c\xF3pia j\xE1 existente no Palm",
      "1",
      kDate,
      "15/12/2026 10:11:12",
      kDate,
      "",
      "",
      "",
      "DATA",
      "CADv",
      "",
      "0",
      "1",
      "88",
      "0,0,0,0",
      "0",
      "No Categorizado",
      "0"};
  EXPECT_EQ(lines, expected);

  // Combined attribute flags have no description but move nothing.
  std::string b = ReadAll(dir_ / "c.pdb");
  // Sets the attribute field to 0x0811, a mix of flags that has no description line.
  b[32] = 0x08;
  b[33] = 0x11;
  WriteAll(dir_ / "c.pdb", b);
  ASSERT_EQ(DumpPalmDatabase(false, dir_ / "c.pdb", fieldCount, fields, lines), PdbStatus::Ok);
  EXPECT_EQ(lines[1], "");
  // Version and count are still read from their own places.
  EXPECT_EQ(lines[2], "1");
  EXPECT_EQ(lines[13], "1");
}

TEST_F(PalmDatabase, EmptyDatabaseReadsAsNoRows) {
  const fs::path p = Write("DbProjCat.pdb", "DbProjCat", CatalogueFields(), {});
  // Stale contents must be cleared by the reader.
  TextRows rows = {{"stale"}};
  BoolList flags;
  PdbFieldList fields = CatalogueFields();
  EXPECT_EQ(ReadPalmDatabase(false, p, rows, flags, fields), PdbStatus::Ok);
  EXPECT_TRUE(rows.empty());
  std::vector<std::string> lines;
  int fieldCount = 0;
  EXPECT_EQ(DumpPalmDatabase(false, p, fieldCount, fields, lines), PdbStatus::Ok);
  EXPECT_EQ(lines.size(), 15u);  // header items and the gap
}

TEST_F(PalmDatabase, RecordsAreFoundByTheirOffsets) {
  // A database as other software may write it: no gap, an application info
  // block before the records, records in a different size than fields need.
  std::string b =
      ReadAll(Write("c.pdb", "DbCategorias", CatalogueFields(), {{"Alpha", "1"}, {"Beta", "2"}}));
  // Keeps the 78-byte header and both 8-byte list entries but drops the gap. The application info
  // offset (at 52) then points to 94, where 8 bytes of info go.
  std::string other = b.substr(0, 94);
  PutBe32(other, 52, 94);
  other += "APPINFO!";
  // Record 0 now starts at 102, after the info block, and record 1 starts at 111.
  PutBe32(other, 78, static_cast<std::uint32_t>(other.size()));
  other += std::string("Alpha\0\x01\xEE", 8);  // one trailing byte the fields do not use
  PutBe32(other, 86, static_cast<std::uint32_t>(other.size()));
  other += std::string("Beta\0\x02", 6);
  WriteAll(dir_ / "other.pdb", other);
  TextRows rows;
  BoolList flags;
  PdbFieldList fields = CatalogueFields();
  ASSERT_EQ(ReadPalmDatabase(true, dir_ / "other.pdb", rows, flags, fields), PdbStatus::Ok);
  // Each record is read from its own offset, and the unused byte before the next record is
  // ignored.
  EXPECT_EQ(rows, (TextRows{{"Alpha", "1"}, {"Beta", "2"}}));
}

TEST_F(PalmDatabase, FullReadingFlagsRecordsByAttributeByte) {
  std::string b =
      ReadAll(Write("c.pdb", "C", CatalogueFields(), {{"a", "1"}, {"b", "2"}, {"c", "3"}}));
  // The attribute byte of each list entry sits 4 bytes after its offset. 137 and 64 flag their
  // rows, while 0x20 does not.
  b[78 + 4] = static_cast<char>(137);
  b[78 + 8 + 4] = 0x20;
  b[78 + 16 + 4] = 64;
  WriteAll(dir_ / "c.pdb", b);
  TextRows rows;
  BoolList flags;
  PdbFieldList fields = CatalogueFields();
  ASSERT_EQ(ReadPalmDatabase(true, dir_ / "c.pdb", rows, flags, fields), PdbStatus::Ok);
  EXPECT_EQ(flags, (BoolList{true, false, true}));
}

// --- malformed files ---------------------------------------------------------------

TEST_F(PalmDatabase, MalformedFilesGiveAClearStatusAndNoRows) {
  const std::string good =
      ReadAll(Write("c.pdb", "C", CatalogueFields(), {{"Alpha", "1"}, {"Beta", "2"}}));
  // Record 0 at 96, record 1 at 103, file ends at 109.
  ASSERT_EQ(good.size(), 109u);
  struct Case {
    const char* Name;
    std::string Bytes;
    PdbStatus Expected;
  };
  // Copies the good file with one 32-bit field replaced.
  auto patched = [&](std::size_t at, std::uint32_t v) {
    std::string b = good;
    PutBe32(b, at, v);
    return b;
  };
  // A record count of 65535 claims 524280 list bytes, far beyond the file.
  std::string hugeCount = good;
  hugeCount[76] = '\xFF';
  hugeCount[77] = '\xFF';
  // 80 bytes hold the header but not the two entries, which end at 94. 109 would be the file end,
  // so 110 is the first offset outside it. 10 lies in the header and 90 in the list, and 104 puts
  // record 0 after record 1 at 103.
  const Case cases[] = {
      {"empty file", "", PdbStatus::TruncatedHeader},
      {"half a header", good.substr(0, 50), PdbStatus::TruncatedHeader},
      {"header without its record list", good.substr(0, 80), PdbStatus::RecordListPastEnd},
      {"record list longer than the file", hugeCount, PdbStatus::RecordListPastEnd},
      {"offset past the end", patched(86, 5000), PdbStatus::RecordOutsideFile},
      {"offset just past the end", patched(86, 110), PdbStatus::RecordOutsideFile},
      {"offset into the header", patched(78, 10), PdbStatus::RecordOutsideFile},
      {"offset into the record list", patched(78, 90), PdbStatus::RecordOutsideFile},
      {"offsets out of order", patched(78, 104), PdbStatus::RecordsOverlap},
      {"offset 0xFFFFFFFF", patched(78, 0xFFFFFFFFu), PdbStatus::RecordOutsideFile},
  };
  for (const auto& c : cases) {
    WriteAll(dir_ / "bad.pdb", c.Bytes);
    // Stale rows must be cleared even on failure.
    TextRows rows = {{"stale"}};
    BoolList flags;
    PdbFieldList fields = CatalogueFields();
    PdbStatus status = PdbStatus::Ok;
    status = ReadPalmDatabase(false, dir_ / "bad.pdb", rows, flags, fields);
    EXPECT_NE(status, PdbStatus::Ok) << c.Name;
    EXPECT_EQ(status, c.Expected) << c.Name;
    EXPECT_TRUE(rows.empty()) << c.Name;
    // The listing stops at the broken item; it never reads past the file.
    std::vector<std::string> lines;
    int fieldCount = 0;
    // Only that the listing returns is checked, not its status.
    DumpPalmDatabase(true, dir_ / "bad.pdb", fieldCount, fields, lines);
  }
}

TEST_F(PalmDatabase, RecordEndingInsideAFieldKeepsTheRowsBeforeIt) {
  // Records are "Alpha", NUL and 4 bytes (10 in all), then "Beta", NUL and 4 bytes (9).
  const std::string good =
      ReadAll(Write("c.pdb", "C", MakeFieldList({"C", "N"}, {ftString, ftInt32}),
                    {{"Alpha", "1"}, {"Beta", "2"}}));
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* LastListed;
  };
  // Cutting 2 bytes leaves Beta's integer short. Cutting 5 removes the integer and the NUL,
  // leaving "Beta" unterminated, so the last listed cell is Alpha's 1.
  const Case cases[] = {
      {"integer cut by the file end", good.substr(0, good.size() - 2), "Beta"},
      {"text without its NUL", good.substr(0, good.size() - 5), "1"},
  };
  for (const auto& c : cases) {
    WriteAll(dir_ / "cut.pdb", c.Bytes);
    TextRows rows;
    BoolList flags;
    PdbFieldList fields = MakeFieldList({"C", "N"}, {ftString, ftInt32});
    PdbStatus status = PdbStatus::Ok;
    status = ReadPalmDatabase(false, dir_ / "cut.pdb", rows, flags, fields);
    EXPECT_NE(status, PdbStatus::Ok) << c.Name;
    EXPECT_EQ(status, PdbStatus::RecordTruncated);
    // The row read before the damage survives, and a second row is kept as well.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Alpha", "1"})) << c.Name;
    ASSERT_EQ(rows.size(), 2u);

    std::vector<std::string> lines;
    int fieldCount = 0;
    status = DumpPalmDatabase(false, dir_ / "cut.pdb", fieldCount, fields, lines);
    EXPECT_NE(status, PdbStatus::Ok);
    EXPECT_EQ(status, PdbStatus::RecordTruncated);
    // The listing ends at the last complete cell.
    EXPECT_EQ(lines.back(), c.LastListed) << c.Name;
  }
}

TEST_F(PalmDatabase, OversizedAndMissingFilesAreRefusedBeforeReading) {
  const fs::path huge = dir_ / "huge.pdb";
  { std::ofstream(huge, std::ios::binary) << "x"; }
  fs::resize_file(huge, PdbMaxFileSize + 1);  // sparse: no disk space used
  TextRows rows;
  BoolList flags;
  PdbFieldList fields = CatalogueFields();
  PdbStatus status = PdbStatus::Ok;
  status = ReadPalmDatabase(false, huge, rows, flags, fields);
  EXPECT_NE(status, PdbStatus::Ok);
  EXPECT_EQ(status, PdbStatus::TooLarge);
  status = ReadPalmDatabase(false, dir_ / "none.pdb", rows, flags, fields);
  EXPECT_NE(status, PdbStatus::Ok);
  EXPECT_EQ(status, PdbStatus::CannotOpen);
  // A folder cannot be opened as a database file.
  status = ReadPalmDatabase(false, dir_, rows, flags, fields);
  EXPECT_NE(status, PdbStatus::Ok);
  EXPECT_EQ(status, PdbStatus::CannotOpen);
  std::vector<std::string> lines;
  int fieldCount = 0;
  status = DumpPalmDatabase(false, huge, fieldCount, fields, lines);
  EXPECT_NE(status, PdbStatus::Ok);
  EXPECT_EQ(status, PdbStatus::TooLarge);
  // The size check comes before any listing line is produced.
  EXPECT_TRUE(lines.empty());
}

// --- field list from the definition file ------------------------------------------

TEST_F(PalmDatabase, DefinitionFilesDescribeTheFields) {
  // The second field has no name and 3 decimals, and true asks for definition files.
  PdbFieldList fields = {{"Nome", "nome do projeto", ftString, 0}, {"", "", ftDouble, 3}};
  TextRows rows = {{"plan.dwg", "2.5"}};
  ASSERT_TRUE(WritePalmDatabase(dir_ / "d.pdb", "D", true, 0, "1", kDate, kDate, kDate, "DATA",
                                "CADv", fields, rows));
  // The unnamed field is named after its index, 1, in the caller's list.
  EXPECT_EQ(fields[1].Name, "1");
  // One definition file is named after the database and one after the creator.
  EXPECT_TRUE(fs::exists(dir_ / "d.pdx"));
  EXPECT_TRUE(fs::exists(dir_ / "CADv.pdx"));
  EXPECT_EQ(
      ReadAll(dir_ / "d.pdx"),
      "[FormatoPDB]\r\nFormato=RuzudeRidiv212o\r\n[IDCamposPDB]\r\nNome=0\r\n1=9\r\n[CamposPDB]\r\n"
      "Nome=ftString\r\n1=ftDouble\r\n[Dic]\r\nNome=nome do "
      "projeto\r\n1=\r\n[Casas]\r\nNome=0\r\n1=3\r\n");

  // The database's own definition file, then the creator's.
  for (bool ownFile : {true, false}) {
    if (!ownFile)
      fs::remove(dir_ / "d.pdx");
    PdbFieldList empty;
    TextRows read;
    BoolList flags;
    // An empty field list makes the reader load the types from a definition file: d.pdx first,
    // then CADv.pdx once d.pdx is gone. 3 decimals still print 2.5 without padding.
    ASSERT_EQ(ReadPalmDatabase(false, dir_ / "d.pdb", read, flags, empty), PdbStatus::Ok);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[1].FieldType, ftDouble);
    EXPECT_EQ(empty[1].Decimals, 3);
    EXPECT_EQ(read, (TextRows{{"plan.dwg", "2.5"}}));
  }
}

TEST_F(PalmDatabase, DefinitionTextDefaultsAndOverrides) {
  // Section names ignore case and keys are trimmed. C's unknown type name is overridden by its ID
  // 7, which gives ftInt32.
  const PdbFieldList fields = ParsePdxText(
      "[formatopdb]\nFormato=RuzudeRidiv212o\n[CamposPDB]\nA=ftInt16\nb = ftstring\nC=whatever\n"
      "[IDCamposPDB]\nC=7\n[Dic]\nb=texto\n[Casas]\nA=2\n");
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].Name, "A");
  EXPECT_EQ(fields[0].FieldType, ftInt16);
  // A field with no [Dic] entry gets a one-space description.
  EXPECT_EQ(fields[0].Description, " ");
  EXPECT_EQ(fields[0].Decimals, 2);
  EXPECT_EQ(fields[1].FieldType, ftString);
  EXPECT_EQ(fields[1].Description, "texto");
  EXPECT_EQ(fields[2].FieldType, ftInt32);
  // Text with no usable sections gives no fields.
  EXPECT_TRUE(ParsePdxText("garbage\n=\n[").empty());
}

TEST_F(PalmDatabase, WithoutDefinitionFieldsAreGuessedFromNulBytes) {
  const fs::path p =
      Write("g.pdb", "G", MakeFieldList({"A", "B"}, {ftInt16, ftInt16}), {{"1", "2"}, {"3", "4"}});
  PdbFieldList fields;
  TextRows rows;
  BoolList flags;
  ASSERT_EQ(ReadPalmDatabase(false, p, rows, flags, fields), PdbStatus::Ok);
  ASSERT_EQ(fields.size(), 2u);  // four NUL bytes over two records
  // Guessed fields are named "Field N" and typed ftInt16 here.
  EXPECT_EQ(fields[1].Name, "Field 1");
  EXPECT_EQ(fields[1].FieldType, ftInt16);
  EXPECT_EQ(rows, (TextRows{{"1", "2"}, {"3", "4"}}));
}

TEST_F(PalmDatabase, CreatorFromTheFileNeverLeavesItsFolder) {
  // A creator "../a" would name the definition file a.pdx in the folder above.
  fs::create_directory(dir_ / "in");
  PdbFieldList outside = {{"Leak", "", ftString, 0}};
  // A definition file one level above the database's folder, which must not be used.
  ASSERT_TRUE(WritePdxFile(dir_ / "a.pdx", outside));
  PdbFieldList fields = MakeFieldList({"A"}, {ftInt16});
  TextRows rows = {{"1"}};
  ASSERT_TRUE(WritePalmDatabase(dir_ / "in" / "x.pdb", "X", false, 0, "1", kDate, kDate, kDate,
                                "DATA", "../a", fields, rows));
  PdbFieldList empty;
  BoolList flags;
  ASSERT_EQ(ReadPalmDatabase(false, dir_ / "in" / "x.pdb", rows, flags, empty), PdbStatus::Ok);
  // A field list is still produced, but none of its fields comes from a.pdx.
  ASSERT_FALSE(empty.empty());
  for (const auto& f : empty)
    EXPECT_NE(f.Name, "Leak");
  std::vector<std::string> lines;
  int fieldCount = 0;
  empty.clear();
  ASSERT_EQ(DumpPalmDatabase(false, dir_ / "in" / "x.pdb", fieldCount, empty, lines),
            PdbStatus::Ok);
  for (const auto& f : empty)
    EXPECT_NE(f.Name, "Leak");
}

// --- helpers of the callers -----------------------------------------------------------

TEST(PalmTable, MakeFieldListAndSetTableSize) {
  // Only two types are given for three names. 0x10007 comes out as ftInt32, with an empty
  // description and 0 decimals.
  const PdbFieldList fields = MakeFieldList({"Tipo", "X", "extra"}, {2, 0x10007});
  ASSERT_EQ(fields.size(), 2u);  // a name without a type gets no field
  EXPECT_EQ(fields[1].FieldType, ftInt32);
  EXPECT_EQ(fields[1].Description, "");
  EXPECT_EQ(fields[1].Decimals, 0);

  TextRows table = {{"a", "b"}};
  // Growing pads new cells with empty text, and shrinking cuts rows and columns. A negative row
  // count empties the table.
  SetTableSize(table, 3, 3);
  EXPECT_EQ(table, (TextRows{{"a", "b", ""}, {"", "", ""}, {"", "", ""}}));
  SetTableSize(table, 1, 1);
  EXPECT_EQ(table, (TextRows{{"a"}}));
  SetTableSize(table, -4, 2);
  EXPECT_TRUE(table.empty());
}

// --- an independent reader ------------------------------------------------------------

std::string RunCapture(const std::string& command) {
  // Collects all of the command's output. A nonzero exit appends a marker, so the comparison fails
  // with it shown. If popen fails, the result is empty.
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
      out.append(buf, n);
    if (pclose(pipe) != 0)
      out += "\n(exit status not 0)";
  }
  return out;
}

TEST_F(PalmDatabase, PalmPdbReadsWhatWeWrite) {
  // Needs perl with Palm::PDB and Palm::Raw; without them the test is skipped.
  if (std::system("perl -MPalm::PDB -MPalm::Raw -e 1 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "perl's Palm::PDB is not installed";
  // The script prints header items and each record in hex, in exactly the format that the expected
  // string spells out below.
  const std::string script = std::string(TVX_SOURCE_DIR) + "/engine/tests/pdb_dump.pl";
  struct Case {
    const char* File;
    std::string Name;
    PdbFieldList Fields;
    TextRows Rows;
  };
  const Case cases[] = {
      {"DbCategorias.pdb", "DbCategorias", CatalogueFields(), {{"No Categorizado", "0"}}},
      {"empty.pdb", "DbProjCat", CatalogueFields(), {}},
      {"plan.dxf.pdb", "plan.dxf", DrawingFields(), DrawingRows()},
      {"types.pdb", "Types", EveryTypeFields(), EveryTypeRows()},
      {"long.pdb", std::string(45, 'L'), CatalogueFields(), {{"x", "1"}}},
  };
  for (const auto& c : cases) {
    const fs::path p = Write(c.File, c.Name, c.Fields, c.Rows);
    const std::string image = ReadAll(p);
    PdbHeader header;
    std::vector<PdbRecord> records;
    // Parsing our own output gives the creation date and record bytes that the script must agree
    // with.
    ASSERT_EQ(ParsePalmDatabase(image, header, records), PdbStatus::Ok);
    std::string expected =
        "name=" + c.Name.substr(0, 31) +
        "\ntype=DATA\ncreator=CADv\nversion=1\nctime=" + std::to_string(header.CreationDate) +
        "\ncount=" + std::to_string(c.Rows.size()) + "\n";
    for (const auto& r : records)
      expected += "record=" + Hex(r.Bytes) + "\n";
    // Output and errors are merged, so any perl warning also fails the comparison.
    EXPECT_EQ(RunCapture("perl '" + script + "' '" + p.string() + "' 2>&1"), expected) << c.File;
  }
}

}  // namespace
}  // namespace tvx
