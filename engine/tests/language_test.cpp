/*
 * Tests the language-text service: a fixed record of a length byte, up to sixty text bytes, a
 * filler byte and a little-endian 16-bit number, lookups by number in record files (malformed and
 * missing ones included), the files staged with the build, and the Language service over a program
 * folder with a Language subfolder. The helpers build texts and record files, and TempFolder gives
 * each folder test a directory of its own. Lookups reopen the file on every call, so a test can
 * rewrite or delete a file between calls and see the change at once. The global service is set and
 * then cleared within the one test that uses it.
 */
#include "engine/language.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace tvx {
namespace {

// Hand-made record files for the lookup cases live under the test-data root given at build time.
// kShipped is where the build stages its real files, and the tests that need them skip when they
// are absent.
const fs::path kData = fs::path(TVX_TEST_DATA) / "language";
const fs::path kShipped = fs::path(TVX_DIST_DIR) / "Language";

// Sixty letters cycling A to Z, then A to Z again, then A to H. That is the longest text a record
// holds: one more byte makes MakeLanguageRecord refuse.
std::string Sixty() {
  std::string text;
  for (int i = 0; i < 60; ++i)
    text.push_back(static_cast<char>('A' + i % 26));
  return text;
}

// Reads the whole file as raw bytes. A file that cannot be opened leaves the stream failed, so the
// iterator range is empty and the result is the empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the records back to back in the order given, all with filler 0, so tests can place
// repeats or gaps. ASSERT_TRUE here returns only from this helper, not from the calling test, when
// a text is too long.
void WriteRecords(const fs::path& path, const std::vector<std::pair<int, std::string>>& texts) {
  std::ofstream out(path, std::ios::binary);
  for (const auto& [id, text] : texts) {
    LanguageText record;
    ASSERT_TRUE(MakeLanguageRecord(static_cast<std::uint16_t>(id), text, 0, record));
    const LanguageRecordBytes bytes = EncodeLanguageRecord(record);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
}

// A program folder of its own per test, removed afterwards.
class TempFolder {
 public:
  // mkdtemp replaces the XXXXXX in place and creates the directory. On failure path_ stays empty,
  // which LanguageFolderTest::SetUp checks.
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "tvx-language-XXXXXX").string();
    if (mkdtemp(pattern.data()))
      path_ = pattern;
  }
  // The error_code overload keeps a failed delete from throwing out of the destructor. An empty
  // path is skipped so nothing is removed when creation failed.
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty())
      fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// --- the record layout ---

TEST(LanguageRecord, DecodesLengthTextFillerAndLittleEndianNumber) {
  // A zero-filled record: length 3, the text abc, a stray byte past the length, then filler 0xF6
  // and the number bytes 0x34 0x12, low byte first, which give 0x1234.
  LanguageRecordBytes bytes{};
  bytes[0] = 3;
  bytes[1] = 'a';
  bytes[2] = 'b';
  bytes[3] = 'c';
  bytes[4] = 'z';  // past the length: no meaning
  bytes[61] = 0xF6;
  bytes[62] = 0x34;
  bytes[63] = 0x12;
  const LanguageText record = DecodeLanguageRecord(bytes);
  EXPECT_EQ(record.Length, 3);
  EXPECT_EQ(record.Filler, 0xF6);
  EXPECT_EQ(record.Id, 0x1234);
  EXPECT_EQ(LanguageRecordText(record), "abc");
  // Encoding the decoded record must give back every byte, the stray z included. This shows the
  // record keeps the whole text area, not only its first Length bytes.
  EXPECT_EQ(EncodeLanguageRecord(record), bytes);
}

TEST(LanguageRecord, MakeRefusesTextsOverSixtyBytes) {
  LanguageText record;
  // Exactly sixty bytes is accepted, here with the desktop filler and number 242.
  EXPECT_TRUE(MakeLanguageRecord(242, Sixty(), kDesktopLanguageFiller, record));
  EXPECT_EQ(record.Length, 60);
  EXPECT_EQ(LanguageRecordText(record), Sixty());

  LanguageText untouched;
  // Sixty-one bytes is refused, and the out record keeps its zero length and number, so a failed
  // make writes nothing into it.
  EXPECT_FALSE(MakeLanguageRecord(1, Sixty() + "x", 0, untouched));
  EXPECT_EQ(untouched.Length, 0);
  EXPECT_EQ(untouched.Id, 0);
}

// --- lookups in files, including malformed ones ---

struct LookupCase {
  const char* file;
  int id;
  std::string expected;
};

class LanguageLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(LanguageLookup, GivesThePartsText) {
  const LookupCase& c = GetParam();
  EXPECT_EQ(ReadLanguageText(kData / c.file, c.id), c.expected) << c.file << " number " << c.id;
}

// mixed.lce repeats number 5, has an empty text for 9, a full sixty-byte text, a number above 255
// and a last record that is the fallback. Numbers outside 16 bits, -1 and 0x10005, are not cut
// down to match (0x10005 does not become 5) and also fall back.
INSTANTIATE_TEST_SUITE_P(
    Files, LanguageLookup,
    testing::Values(
        // The first record with the number answers; later repeats are never seen.
        LookupCase{"mixed.lce", 5, "first five"}, LookupCase{"mixed.lce", 2, "two"},
        LookupCase{"mixed.lce", 9, ""}, LookupCase{"mixed.lce", 60, Sixty()},
        LookupCase{"mixed.lce", 0x1234, "big number"},
        // A number the file lacks gets the last record's text (Windows-1252 bytes).
        LookupCase{"mixed.lce", 7, "Acci\xF3n \x80"}, LookupCase{"mixed.lce", -1, "Acci\xF3n \x80"},
        LookupCase{"mixed.lce", 0x10005, "Acci\xF3n \x80"},
        // A length byte above 60 never reaches the filler or the number.
        LookupCase{"long_length.lce", 1, Sixty()}, LookupCase{"long_length.lce", 2, Sixty()},
        LookupCase{"long_length.lce", 3, "end"},
        // A part record at the end is no record: its number is not found.
        LookupCase{"partial_last.lce", 1, "one"}, LookupCase{"partial_last.lce", 3, "two"},
        // Files without one whole record, and no file at all.
        LookupCase{"empty.lce", 0, ""}, LookupCase{"short.lce", 7, ""},
        LookupCase{"missing.lce", 0, ""}));

// Opening a directory as if it were a record file reads nothing, giving the empty text just as a
// missing file does.
TEST(LanguageLookupFile, AFolderInPlaceOfTheFileGivesTheEmptyText) {
  EXPECT_EQ(ReadLanguageText(kData, 1), "");
}

// --- the files the build ships ---

class ShippedLanguage : public testing::TestWithParam<const char*> {
 protected:
  // The shipped file of the language named by the parameter, with .lce appended.
  fs::path File() const { return kShipped / (std::string(GetParam()) + ".lce"); }
};

// Records the shipped files hold: 0 to kShippedLast, in order.
constexpr int kShippedLast = 250;

// A shipped file must be exactly 251 whole records, each at the position of its own number, with
// its length inside the text area and the desktop filler byte.
TEST_P(ShippedLanguage, HoldsEveryNumberInOrder) {
  if (!fs::exists(File()))
    GTEST_SKIP() << "no staged language files in " << kShipped;
  const std::string bytes = ReadBytes(File());
  // The size check comes first, so a file with extra or partial records fails here before the loop
  // indexes past the data.
  ASSERT_EQ(bytes.size(), (kShippedLast + 1) * kLanguageRecordSize);
  for (std::size_t i = 0; i <= kShippedLast; ++i) {
    std::array<std::uint8_t, kLanguageRecordSize> raw{};
    std::copy_n(bytes.data() + i * kLanguageRecordSize, kLanguageRecordSize,
                reinterpret_cast<char*>(raw.data()));
    const LanguageText record = DecodeLanguageRecord(raw);
    EXPECT_EQ(record.Id, i);
    EXPECT_LE(record.Length, kLanguageTextSize);
    EXPECT_EQ(record.Filler, kDesktopLanguageFiller);
  }
}

// Every number from 0 to 250 has a non-empty text, and numbers past the end, 251 or 9999, give the
// text of record 250.
TEST_P(ShippedLanguage, AnswersEveryNumberAndFallsBackToTheLastRecord) {
  if (!fs::exists(File()))
    GTEST_SKIP() << "no staged language files in " << kShipped;
  for (int id = 0; id <= kShippedLast; ++id) {
    EXPECT_FALSE(ReadLanguageText(File(), id).empty()) << "number " << id;
  }
  const std::string last = ReadLanguageText(File(), kShippedLast);
  EXPECT_EQ(ReadLanguageText(File(), kShippedLast + 1), last);
  EXPECT_EQ(ReadLanguageText(File(), 9999), last);
}

INSTANTIATE_TEST_SUITE_P(Desktop, ShippedLanguage,
                         testing::Values("English", "Espa\xC3\xB1ol", "Portugu\xC3\xAAs"));

TEST(ShippedEnglish, GivesTheKnownTexts) {
  // The staged distribution folder acts as the program folder; the language files are looked for
  // in its Language subfolder.
  Language language(fs::path(TVX_DIST_DIR), "Tarvix CAD");
  if (!fs::exists(language.LanguageFolder() / "English.lce")) {
    GTEST_SKIP() << "no staged language files in " << kShipped;
  }
  language.SetCurrentLanguage("English");
  EXPECT_EQ(language.GetMessageText(11), "Notes");
  EXPECT_EQ(language.GetMessageText(19), "The file exceeded the 65,000 registers limit!");
  EXPECT_EQ(language.GetMessageText(216), "Not Categorized");
  EXPECT_EQ(language.GetMessageText(240).size(), 60u);
  // 500 lies beyond the last record, so the service falls back to record 250 just as
  // ReadLanguageText does.
  EXPECT_EQ(language.GetMessageText(500), language.GetMessageText(kShippedLast));

  const std::vector<std::string> names = language.ListLanguages();
  // Listed names are the file names without .lce, in case-insensitive order.
  EXPECT_EQ(names, (std::vector<std::string>{"English", "Espa\xC3\xB1ol", "Portugu\xC3\xAAs"}));
}

TEST(ShippedSpanish, TextsAreWindows1252) {
  Language language(fs::path(TVX_DIST_DIR), "Tarvix CAD");
  language.SetCurrentLanguage("Espa\xC3\xB1ol");
  // The language is set before the existence check, so the skip tests the very file this language
  // maps to.
  if (!fs::exists(language.LanguageFolder() / language.CurrentFile())) {
    GTEST_SKIP() << "no staged language files in " << kShipped;
  }
  // The text comes back as the file's single-byte bytes, with no conversion to UTF-8.
  EXPECT_EQ(language.GetMessageText(151), "Versi\xF3n");
}

// --- the service over a program folder ---

class LanguageFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    // An empty temp path means mkdtemp failed. Stopping here keeps the test from writing relative
    // to the working directory.
    ASSERT_FALSE(temp_.path().empty());
    fs::create_directories(Folder());
  }
  fs::path Folder() const { return temp_.path() / "Language"; }

  TempFolder temp_;
};

// Only .lce files in any letter case are listed, by base name and sorted without regard to case:
// afrikaans comes before Catalan, though C sorts before a byte by byte. readme.txt is left out.
TEST_F(LanguageFolderTest, ListsLanguageFilesSortedIgnoringCase) {
  WriteRecords(Folder() / "zulu.lce", {{0, "z"}});
  WriteRecords(Folder() / "English.lce", {{0, "e"}});
  WriteRecords(Folder() / "afrikaans.lce", {{0, "a"}});
  WriteRecords(Folder() / "Catalan.LCE", {{0, "c"}});
  WriteRecords(Folder() / "readme.txt", {{0, "r"}});
  Language language(temp_.path(), "Tarvix CAD");
  EXPECT_EQ(language.ListLanguages(),
            (std::vector<std::string>{"afrikaans", "Catalan", "English", "zulu"}));
}

// With an empty Language folder there are no names, no current file until a language is set, and
// every text is empty. A program folder with no Language subfolder at all also lists nothing.
TEST_F(LanguageFolderTest, NoFilesGivesNoLanguagesAndEmptyTexts) {
  Language language(temp_.path(), "Tarvix CAD");
  EXPECT_TRUE(language.ListLanguages().empty());
  EXPECT_EQ(language.CurrentFile(), "");
  EXPECT_EQ(language.GetMessageText(11), "");

  Language nowhere(temp_.path() / "missing", "Tarvix CAD");
  EXPECT_TRUE(nowhere.ListLanguages().empty());
}

// Each GetMessageText reopens the file. Rewriting it with only number 1 changes the answer without
// another SetCurrentLanguage, and deleting it empties the answer.
TEST_F(LanguageFolderTest, ReadsTheCurrentFileAfresh) {
  WriteRecords(Folder() / "English.lce", {{0, "zero"}, {1, "one"}});
  Language language(temp_.path(), "Tarvix CAD");
  language.SetCurrentLanguage("English");
  EXPECT_EQ(language.CurrentFile(), "English.lce");
  EXPECT_EQ(language.GetMessageText(1), "one");

  // Opened on every call: a changed file answers at once, a removed one gives nothing.
  WriteRecords(Folder() / "English.lce", {{1, "uno"}});
  EXPECT_EQ(language.GetMessageText(1), "uno");
  fs::remove(Folder() / "English.lce");
  EXPECT_EQ(language.GetMessageText(1), "");
}

// The listed name finds Catalan.LCE although its extension is upper case.
TEST_F(LanguageFolderTest, FindsTheFileWhateverItsLetterCase) {
  WriteRecords(Folder() / "Catalan.LCE", {{3, "tres"}});
  Language language(temp_.path(), "Tarvix CAD");
  ASSERT_EQ(language.ListLanguages(), std::vector<std::string>{"Catalan"});
  language.SetCurrentLanguage("Catalan");
  EXPECT_EQ(language.GetMessageText(3), "tres");
}

// outside.lce sits one level above the Language folder. A name with a parent-directory step must
// not reach it.
TEST_F(LanguageFolderTest, ANameThatWouldLeaveTheFolderReadsNothing) {
  WriteRecords(temp_.path() / "outside.lce", {{0, "outside"}});
  Language language(temp_.path(), "Tarvix CAD");
  language.SetCurrentLanguage("../outside");
  EXPECT_EQ(language.GetMessageText(0), "");
}

// The free GetMessageText is empty while no service is set, answers through the given service once
// SetLanguageService has it, and is empty again after nullptr clears it. The test clears the
// pointer before the local Language is destroyed.
TEST_F(LanguageFolderTest, TheGlobalServiceAnswersWhileItIsSet) {
  WriteRecords(Folder() / "English.lce", {{11, "Notes"}});
  Language language(temp_.path(), "Tarvix CAD");
  language.SetCurrentLanguage("English");
  EXPECT_EQ(GetMessageText(11), "");
  SetLanguageService(&language);
  EXPECT_EQ(LanguageService(), &language);
  EXPECT_EQ(GetMessageText(11), "Notes");
  SetLanguageService(nullptr);
  EXPECT_EQ(GetMessageText(11), "");
}

// The manual prefix is the program name given to the constructor with its space removed. The
// manual is Help/<prefix>_Manual_<language>.pdf when that file exists, otherwise the English one.
TEST_F(LanguageFolderTest, ManualOfTheCurrentLanguageElseEnglish) {
  fs::create_directories(temp_.path() / "Help");
  std::ofstream(temp_.path() / "Help" / "TarvixCAD_Manual_Espa\xC3\xB1ol.pdf") << "pdf";
  Language language(temp_.path(), "Tarvix CAD");
  EXPECT_EQ(language.ManualPrefix(), "TarvixCAD");

  language.SetCurrentLanguage("Espa\xC3\xB1ol");
  EXPECT_EQ(language.ManualFile(), temp_.path() / "Help" / "TarvixCAD_Manual_Espa\xC3\xB1ol.pdf");
  // The English manual is asked for without looking whether it is there.
  language.SetCurrentLanguage("Portugu\xC3\xAAs");
  EXPECT_EQ(language.ManualFile(), temp_.path() / "Help" / "TarvixCAD_Manual_English.pdf");
}

// --- listing by mask ---

TEST_F(LanguageFolderTest, ListFilesByMaskRemovesTheFirstOccurrenceOfTheExtension) {
  for (const char* name : {"plan.dwg.csx", "a.csx.csx", "UPPER.CSX", "other.pdb", "csx"}) {
    std::ofstream(Folder() / name) << "x";
  }
  // Only the first .csx is removed, ignoring case: a.csx.csx gives a.csx and UPPER.CSX gives
  // UPPER. A file named just csx, with no dot, and other.pdb are not listed. The order is not
  // promised, so the result is sorted before comparing.
  std::vector<std::string> names = ListFilesByMask(Folder(), ".csx");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"UPPER", "a.csx", "plan.dwg"}));
  // A missing folder gives an empty list rather than an error.
  EXPECT_TRUE(ListFilesByMask(temp_.path() / "missing", ".csx").empty());
}

// --- choosing the saved language among the menu's captions ---

struct CaptionCase {
  std::vector<std::string> captions;
  const char* saved;
  int expected;
};

class CaptionChoice : public testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionChoice, MarksTheMatchingEntryElseTheFirst) {
  const CaptionCase& c = GetParam();
  EXPECT_EQ(CheckCaptionIndex(c.captions, c.saved), c.expected) << "saved " << c.saved;
}

const std::vector<std::string> kMenu = {"English", "Espa\xC3\xB1ol", "Portugu\xC3\xAAs"};

// The saved name matches a caption ignoring case, non-ASCII letters included. No match or an empty
// name gives 0, the first entry; an empty menu gives -1.
INSTANTIATE_TEST_SUITE_P(
    Menu, CaptionChoice,
    testing::Values(CaptionCase{kMenu, "english", 0}, CaptionCase{kMenu, "ESPA\xC3\x91OL", 1},
                    CaptionCase{kMenu, "PORTUGU\xC3\x8AS", 2}, CaptionCase{kMenu, "Klingon", 0},
                    CaptionCase{kMenu, "", 0}, CaptionCase{{}, "English", -1},
                    // Searched from the last entry down: the later of two equal captions wins.
                    CaptionCase{{"a", "B", "b"}, "b", 2}));

// Single ampersands, the menu accelerator marks, are dropped, and both of a doubled pair are
// dropped too, so && leaves no literal ampersand.
TEST(LanguageCaption, AmpersandsAreNotPartOfTheName) {
  EXPECT_EQ(LanguageNameFromCaption("&English"), "English");
  EXPECT_EQ(LanguageNameFromCaption("Portu&&gu\xC3\xAAs"), "Portugu\xC3\xAAs");
  // Case folding covers non-ASCII letters too. A name that is only a prefix of another is not the
  // same name.
  EXPECT_TRUE(SameLanguageName("espa\xC3\xB1ol", "ESPA\xC3\x91OL"));
  EXPECT_FALSE(SameLanguageName("English", "Englis"));
}

}  // namespace
}  // namespace tvx
