/*
 * Tests the language compiler at two levels. Parameterized cases drive Utf8ToWindows1252 and
 * ParseSource directly, checking converted bytes, record numbers, texts, the encoded file image,
 * and the line and message of the first error. The Program fixture runs the built lcec program,
 * LCEC_PROGRAM, with posix_spawn in a fresh temporary folder for each test. It sends the program's
 * error output to a file that is read into errors_, and the tests check the exit status, the
 * output file and that no temporary file remains.
 */
#include "tools/lcec/lcec.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace tvx::lcec {
namespace {

// --- UTF-8 to Windows-1252 ---

struct ConvertCase {
  const char* utf8;
  const char* expected;  // nullptr: refused
  const char* why;       // part of the reason when refused
};

class Conversion : public testing::TestWithParam<ConvertCase> {};

// why is matched only when the text is refused; the accepted cases leave it empty.
TEST_P(Conversion, ConvertsOrSaysWhy) {
  const ConvertCase& c = GetParam();
  std::string why;
  const std::optional<std::string> out = Utf8ToWindows1252(c.utf8, why);
  if (c.expected) {
    ASSERT_TRUE(out) << why;
    EXPECT_EQ(*out, c.expected);
  } else {
    EXPECT_FALSE(out);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// Refused cases match part of the message: the lone \xC3 at index 3 of "abc\xC3" is reported as
// byte 4, and U+0081 is named a control character although Windows-1252 keeps other characters in
// that byte range.
INSTANTIATE_TEST_SUITE_P(
    Texts, Conversion,
    testing::Values(ConvertCase{"Notes", "Notes", ""}, ConvertCase{"", "", ""},
                    ConvertCase{"Espa\xC3\xB1ol \xC2\xA1", "Espa\xF1ol \xA1", ""},
                    ConvertCase{"\xC3\xBF\xC2\xA0", "\xFF\xA0", ""},
                    // The letters and signs Windows-1252 keeps in 0x80..0x9F.
                    ConvertCase{"\xE2\x82\xAC \xE2\x80\xA6 \xC5\xB8 \xE2\x84\xA2",
                                "\x80 \x85 \x9F \x99", ""},
                    ConvertCase{"\xE4\xB8\xAD", nullptr, "U+4E2D cannot be written"},
                    ConvertCase{"\xF0\x9F\x98\x80", nullptr, "U+1F600 cannot be written"},
                    ConvertCase{"\xC2\x81", nullptr, "control character U+0081"},
                    ConvertCase{"a\tb", nullptr, "control character U+0009"},
                    ConvertCase{"abc\xC3", nullptr, "malformed UTF-8 at byte 4"},
                    ConvertCase{"\xC0\xAF", nullptr, "malformed"},      // overlong
                    ConvertCase{"\xED\xA0\x80", nullptr, "malformed"},  // surrogate
                    ConvertCase{"\xF1", nullptr, "malformed"},
                    ConvertCase{"\xFF", nullptr, "malformed"}));

// --- sources ---

TEST(Source, SkipsCommentsBlankLinesMarksAndCarriageReturns) {
  // Seven lines give four records: the byte-order mark, the comment and the blank line go, the CR
  // before the newline is cut, blanks around a text stay, and the last line needs no newline.
  const std::string source =
      "\xEF\xBB\xBF# texts\n"
      "\n"
      "0\tOpen\r\n"
      "1\t\n"
      "2\t  two blanks kept  \n"
      "3\tA\xC3\xA7\xC3\xA3o";
  std::vector<LanguageText> records;
  std::vector<Error> errors;
  ASSERT_TRUE(ParseSource(source, Options{}, records, errors));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(LanguageRecordText(records[0]), "Open");
  EXPECT_EQ(LanguageRecordText(records[1]), "");
  EXPECT_EQ(LanguageRecordText(records[2]), "  two blanks kept  ");
  EXPECT_EQ(LanguageRecordText(records[3]), "A\xE7\xE3o");
  EXPECT_EQ(records[3].Id, 3);
}

TEST(Source, KeepsSourceOrderAndRepeatedNumbers) {
  std::vector<LanguageText> records;
  std::vector<Error> errors;
  Options options;
  options.filler = 0xF6;
  // Without the sequential or setup-layout options, a repeated 0 and any order pass, and records
  // keep source order.
  ASSERT_TRUE(ParseSource("0\t\n0\tfirst\n9999\tEN\n10000\tx\n", options, records, errors));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].Id, 0);
  EXPECT_EQ(records[1].Id, 0);
  EXPECT_EQ(records[3].Id, 10000);
  EXPECT_EQ(records[2].Filler, 0xF6);

  const std::string image = EncodeRecords(records);
  ASSERT_EQ(image.size(), 4 * kLanguageRecordSize);
  // The offsets read 64-byte records: record 1's length byte sits at 64 and its text from 65, and
  // record 2's number sits at 190 and 191 (62 and 63 into it), low byte first, so 9999 is 0x270F.
  EXPECT_EQ(static_cast<unsigned char>(image[64]), 5);  // "first"
  EXPECT_EQ(image.substr(65, 5), "first");
  EXPECT_EQ(static_cast<unsigned char>(image[190]), 0x0F);  // 9999 little-endian
  EXPECT_EQ(static_cast<unsigned char>(image[191]), 0x27);
}

TEST(Source, SixtyCharactersFitEvenWhenUtf8NeedsMoreBytes) {
  std::string sixty;
  for (int i = 0; i < 60; ++i)
    sixty += "\xC3\xA9";  // é: two bytes in UTF-8, one in the file
  std::vector<LanguageText> records;
  std::vector<Error> errors;
  // Sixty é take 120 UTF-8 bytes but 60 Windows-1252 bytes, and the limit counts the latter.
  ASSERT_TRUE(ParseSource("0\t" + sixty + "\n", Options{}, records, errors));
  EXPECT_EQ(records[0].Length, 60);

  // errors holds a single entry only because the successful call above added none; the 61st
  // character causes the length fault.
  EXPECT_FALSE(ParseSource("0\t" + sixty + "e\n", Options{}, records, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line, 1u);
  EXPECT_EQ(errors[0].message, "number 0: text is 61 characters long, the limit is 60");
}

struct BadSourceCase {
  std::string source;
  Options options;
  std::size_t line;
  std::string message;
};

class BadSource : public testing::TestWithParam<BadSourceCase> {};

TEST_P(BadSource, IsRefusedWithItsLine) {
  const BadSourceCase& c = GetParam();
  std::vector<LanguageText> records;
  std::vector<Error> errors;
  EXPECT_FALSE(ParseSource(c.source, c.options, records, errors));
  // A failed parse leaves records as it was, here empty; only the first error is compared.
  EXPECT_TRUE(records.empty());
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0].line, c.line);
  EXPECT_EQ(errors[0].message, c.message);
}

// Options with sequential set and an optional exact record count.
Options Sequential(std::optional<std::size_t> records = std::nullopt) {
  Options options;
  options.sequential = true;
  options.records = records;
  return options;
}

Options SetupLayout() {
  Options options;
  options.setupTrailer = true;
  return options;
}

// A valid trailer, appended after the leading records in the setup-layout cases.
constexpr const char* kTrailer = "9998\tEN\n9999\ten\n10000\t1234\n";

INSTANTIATE_TEST_SUITE_P(
    SetupLayout, BadSource,
    testing::Values(BadSourceCase{"0\t\n0\tx\n9998\tEN\n9999\ten\n", SetupLayout(), 0,
                                  "at least 5 records expected, 4 found"},
                    BadSourceCase{std::string("0\tx\n0\tx\n5\ty\n") + kTrailer, SetupLayout(), 1,
                                  "the first record must be number 0 with an empty text"},
                    BadSourceCase{std::string("0\t\n1\tx\n5\ty\n") + kTrailer, SetupLayout(), 2,
                                  "number 1 where 0 was expected"},
                    BadSourceCase{std::string("0\t\n0\tx\n5\ty\n5\tz\n") + kTrailer, SetupLayout(),
                                  4, "number 5 is not ascending below 9998 after 5"},
                    BadSourceCase{std::string("0\t\n0\tx\n7\ty\n5\tz\n") + kTrailer, SetupLayout(),
                                  4, "number 5 is not ascending below 9998 after 7"},
                    BadSourceCase{"0\t\n0\tx\n9999\ten\n9998\tEN\n10000\t1\n", SetupLayout(), 3,
                                  "number 9999 where 9998 was expected"},
                    BadSourceCase{std::string("0\t\n0\tx\n") + kTrailer + "11\tlate\n",
                                  SetupLayout(), 3,
                                  "number 9998 is not ascending below 9998 after 0"}));

TEST(Source, SetupLayoutIsAccepted) {
  std::vector<LanguageText> records;
  std::vector<Error> errors;
  EXPECT_TRUE(ParseSource(std::string("0\t\n0\tx\n14\tInstall\n900\tq\n") + kTrailer, SetupLayout(),
                          records, errors));
  EXPECT_EQ(records.size(), 7u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadSource,
    testing::Values(BadSourceCase{"0\tok\nNotes\n", {}, 2, "expected a number, a tab and the text"},
                    BadSourceCase{"0 Notes\n", {}, 1, "expected a number, a tab and the text"},
                    BadSourceCase{"\tNotes\n", {}, 1, "expected a number, a tab and the text"},
                    BadSourceCase{"-1\tNotes\n", {}, 1, "expected a number, a tab and the text"},
                    BadSourceCase{"65536\tx\n", {}, 1, "number 65536 is outside 0 to 65535"},
                    BadSourceCase{"99999999999999999999999\tx\n",
                                  {},
                                  1,
                                  "number 99999999999999999999999 is outside 0 to 65535"},
                    BadSourceCase{"0\ta\n2\tb\n", Sequential(), 2, "number 2 where 1 was expected"},
                    BadSourceCase{"0\ta\n1\tb\n", Sequential(3), 0, "3 records expected, 2 found"},
                    BadSourceCase{"7\t\xE4\xB8\xAD\n",
                                  {},
                                  1,
                                  "number 7: character U+4E2D cannot be written in Windows-1252"}));

TEST(Source, ReportsEveryFaultyLine) {
  std::vector<LanguageText> records;
  std::vector<Error> errors;
  EXPECT_FALSE(ParseSource("0\tok\n1\t\xFF\n2\tok\nx\n4\tok\n", Sequential(), records, errors));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].line, 2u);
  EXPECT_EQ(errors[1].line, 4u);  // line 5 is still taken as number 4
}

// --- the program ---

class Program : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the created folder's name.
    std::string pattern = (fs::temp_directory_path() / "tvx-lcec-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs lcec with the arguments; its error output lands in `errors_`.
  int Run(const std::vector<std::string>& args) {
    // all must outlive the posix_spawn call, since the argv pointers below point into its strings.
    std::vector<std::string> all = {LCEC_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string errorFile = (dir_ / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard error, descriptor 2, goes to stderr.txt, truncated on each run;
    // standard output is inherited.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, LCEC_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
      return -1;
    int status = 0;
    // A failed spawn or wait, or an abnormal end, gives -1 and leaves errors_ from the previous
    // run.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
      return -1;
    errors_ = Read(errorFile);
    return WEXITSTATUS(status);
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  fs::path dir_;
  std::string errors_;
};

TEST_F(Program, CompilesASourceIntoRecords) {
  Write(dir_ / "en.txt", "# texts\n0\tOpen\n1\tNotes\n");
  // A non-ASCII output name checks that paths pass through as given.
  const fs::path out = dir_ / "Portugu\xC3\xAAs.lce";
  ASSERT_EQ(Run({"--filler", "0xF6", "--sequential", "--records", "2", (dir_ / "en.txt").string(),
                 out.string()}),
            0)
      << errors_;
  EXPECT_EQ(fs::file_size(out), 2 * kLanguageRecordSize);
  EXPECT_EQ(ReadLanguageText(out, 1), "Notes");
  // Byte 61 is record 0's filler byte.
  EXPECT_EQ(static_cast<unsigned char>(Read(out)[61]), 0xF6);
  // On success the temporary file has been renamed away.
  EXPECT_FALSE(fs::exists(dir_ / "Portugu\xC3\xAAs.lce.tmp"));
}

TEST_F(Program, ABadSourceWritesNothingAndNamesTheLine) {
  Write(dir_ / "bad.txt", "0\tOpen\n1\t" + std::string(61, 'x') + "\n");
  const fs::path out = dir_ / "bad.lce";
  // Exit 1 with nothing written, not even the temporary file.
  EXPECT_EQ(Run({(dir_ / "bad.txt").string(), out.string()}), 1);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(dir_ / "bad.lce.tmp"));
  EXPECT_NE(errors_.find("bad.txt:2: error: number 1: text is 61 characters long, the limit is 60"),
            std::string::npos)
      << errors_;
}

TEST_F(Program, RefusesBadArguments) {
  Write(dir_ / "en.txt", "0\tOpen\n");
  // Filler 300 passes ParseCount but not the byte range, so the status is 2.
  EXPECT_EQ(Run({"--filler", "300", (dir_ / "en.txt").string(), (dir_ / "x.lce").string()}), 2);
  // --records without a value, and then a single file name: both give status 2.
  EXPECT_EQ(Run({"--records"}), 2);
  EXPECT_EQ(Run({(dir_ / "en.txt").string()}), 2);
  // A missing source gives status 1, and errors_ now holds that last run's output.
  EXPECT_EQ(Run({(dir_ / "missing.txt").string(), (dir_ / "x.lce").string()}), 1);
  EXPECT_NE(errors_.find("cannot read"), std::string::npos) << errors_;
  EXPECT_FALSE(fs::exists(dir_ / "x.lce"));
}

}  // namespace
}  // namespace tvx::lcec
