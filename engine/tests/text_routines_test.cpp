/*
 * These tests cover the engine's text helpers: parsing and printing numbers, find and replace,
 * cutting file names and tokens, padding, searching, and case and blank handling. Number
 * conversion is checked in parameterized tables and again under a process locale with a decimal
 * comma. SetCommaLocale takes that locale from the system or compiles it with localedef. That test
 * puts the "C" locale back at its end so that later tests run under the default.
 */
#include "engine/model/text_routines.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tvx {
namespace {

// ok says whether TextToFloat must return a value, and value is compared exactly, but only when ok
// is true.
struct FloatCase {
  const char* text;
  bool ok;
  long double value;
};

class TextToFloatCases : public ::testing::TestWithParam<FloatCase> {};

TEST_P(TextToFloatCases, ReadsEitherSeparatorAndRejectsTheRest) {
  const FloatCase& c = GetParam();
  const auto v = TextToFloat(c.text);
  // ASSERT ends the case here, so an empty optional is never dereferenced below.
  ASSERT_EQ(v.has_value(), c.ok) << c.text;
  if (c.ok) {
    EXPECT_EQ(*v, c.value) << c.text;
  }
}

// Either "." or "," works as the decimal point, but not both in one text, and no thousands
// grouping is accepted. Surrounding blanks are allowed, only one sign may appear, and an exponent
// needs digits. "1e-6000" underflows to 0 and is accepted, while overflow and NaN or infinity
// words are rejected.
INSTANTIATE_TEST_SUITE_P(
    Table, TextToFloatCases,
    ::testing::Values(
        FloatCase{"12", true, 12.0L}, FloatCase{"1.5", true, 1.5L}, FloatCase{"1,5", true, 1.5L},
        FloatCase{"-0.25", true, -0.25L}, FloatCase{"+2", true, 2.0L},
        FloatCase{"  3.5  ", true, 3.5L}, FloatCase{".5", true, 0.5L}, FloatCase{"5.", true, 5.0L},
        FloatCase{"1E3", true, 1000.0L}, FloatCase{"2,5e-1", true, 0.25L},
        FloatCase{"1e-6000", true, 0.0L},
        // both conventions tried, neither fits
        FloatCase{"1.234,5", false, 0}, FloatCase{"1,234.5", false, 0},
        FloatCase{"1.2.3", false, 0}, FloatCase{"", false, 0}, FloatCase{"   ", false, 0},
        FloatCase{"abc", false, 0}, FloatCase{"1e", false, 0}, FloatCase{"+-2", false, 0},
        FloatCase{"0x10", false, 0}, FloatCase{"12abc", false, 0},
        // never infinite or NaN
        FloatCase{"1e400", false, 0}, FloatCase{"-1e400", false, 0}, FloatCase{"1e5000", false, 0},
        FloatCase{"nan", false, 0}, FloatCase{"NAN", false, 0}, FloatCase{"inf", false, 0},
        FloatCase{"-Infinity", false, 0}));

// The value must equal 0.1L but differ from the double 0.1 widened, so the parse has to produce a
// long double directly and not go through double.
TEST(TextToFloat, KeepsEightyBitPrecision) {
  const auto v = TextToFloat("0.1");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, 0.1L);
  EXPECT_NE(*v, static_cast<long double>(0.1));
}

struct TextCase {
  long double value;
  const char* text;
};

class FloatToTextCases : public ::testing::TestWithParam<TextCase> {};

// Output has at most 15 significant digits, with trailing zeros and a bare point dropped, and
// negative zero prints as "0". A 16-digit integer switches to exponent form with a capital E, no
// plus sign and no padding. At the small end 0.00001 stays fixed while 1.5e-7 does not. The
// widened 0.1f case shows its float error rounded to 15 digits.
TEST_P(FloatToTextCases, GeneralFormatWithPoint) {
  EXPECT_EQ(FloatToText(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FloatToTextCases,
    ::testing::Values(TextCase{0.5L, "0.5"}, TextCase{0.0L, "0"}, TextCase{-0.0L, "0"},
                      TextCase{12.0L, "12"}, TextCase{-2.5L, "-2.5"}, TextCase{100.0L, "100"},
                      TextCase{0.1L, "0.1"}, TextCase{1.0L / 3, "0.333333333333333"},
                      TextCase{static_cast<long double>(0.1f), "0.100000001490116"},
                      TextCase{123456789012345.0L, "123456789012345"},
                      TextCase{1234567890123456.0L, "1.23456789012346E15"}, TextCase{1e20L, "1E20"},
                      TextCase{0.00001L, "0.00001"}, TextCase{1.5e-7L, "1.5E-7"},
                      TextCase{-1e-6L, "-1E-6"}));

// A German locale, from the system or compiled into a temporary folder
// (glibc reads LOCPATH); null when neither works.
const char* SetCommaLocale() {
  // Both common spellings of the UTF-8 codeset are tried before anything is built.
  for (const char* n : {"de_DE.UTF-8", "de_DE.utf8"})
    if (const char* set = std::setlocale(LC_ALL, n))
      return set;
  // create_directories does not fail when the folder already exists from an earlier run.
  const auto dir = std::filesystem::temp_directory_path() / "tvx-text-routines-locale";
  std::filesystem::create_directories(dir);
  // Output is silenced, and a nonzero status, including a missing localedef, means no locale, so
  // the test skips.
  const std::string cmd =
      "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0)
    return nullptr;
  // LOCPATH must be set before setlocale for glibc to search the compiled folder, and the 1
  // overwrites any existing value.
  setenv("LOCPATH", dir.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8");
}

// A locale with "," as decimal separator must change neither direction.
TEST(NumberText, IndependentOfProcessLocale) {
  if (SetCommaLocale() == nullptr)
    GTEST_SKIP() << "no comma-separator locale available";
  // A locale can be set and still not print a comma, so the probe confirms the separator before
  // the real checks run.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5") << "locale does not use a decimal comma";
  EXPECT_EQ(FloatToText(0.5L), "0.5");
  EXPECT_EQ(FloatToText(-1234.25L), "-1234.25");
  EXPECT_EQ(FloatToText(1.5e-7L), "1.5E-7");
  // value_or(0) turns a failed parse into 0, which then fails the comparison.
  EXPECT_EQ(TextToFloat("1.5").value_or(0), 1.5L);
  EXPECT_EQ(TextToFloat("1,5").value_or(0), 1.5L);
  EXPECT_FALSE(TextToFloat("1.234,5"));
  // The "C" locale is restored so that tests after this one are not affected.
  std::setlocale(LC_ALL, "C");
}

TEST(ReplaceAll, ReplacesEveryOccurrence) {
  // The arguments are the text, then the replacement, then the text searched for: here every "."
  // becomes ",".
  EXPECT_EQ(ReplaceAll("1.234.5", ",", "."), "1,234,5");
  EXPECT_EQ(ReplaceAll("a--b--c", "-", "--"), "a-b-c");
  EXPECT_EQ(ReplaceAll("abc", "x", "zz"), "abc");
  EXPECT_EQ(ReplaceAll("", "x", "y"), "");
  EXPECT_EQ(ReplaceAll("abc", "x", ""), "abc");  // empty old text: nothing to find
}

// Scanning resumes after each inserted replacement, so it never matches inside new text: each "a"
// becomes "aa" once, which turns "aaa" into six letters.
TEST(ReplaceAll, NewTextContainingOldTextTerminates) {
  EXPECT_EQ(ReplaceAll("a.b.c", "..", "."), "a..b..c");
  EXPECT_EQ(ReplaceAll("aaa", "aa", "a"), "aaaaaa");
  EXPECT_EQ(ReplaceAll("x", "<x>", "x"), "<x>");
}

// Here the pattern comes first, then the text, and deletion repeats until no match is left. In
// "aabb", removing the inner "ab" leaves "ab", which is removed too.
TEST(RemoveAll, RemovesOccurrencesFormedByDeletion) {
  EXPECT_EQ(RemoveAll("&", "&&File"), "File");
  EXPECT_EQ(RemoveAll("ab", "aabb"), "");  // "a[ab]b" leaves "ab", which goes too
  EXPECT_EQ(RemoveAll("ab", "xaabbx"), "xx");
  EXPECT_EQ(RemoveAll("aba", "ababa"), "ba");  // leftmost first
  EXPECT_EQ(RemoveAll("", "abc"), "abc");
  EXPECT_EQ(RemoveAll("x", ""), "");
}

// An extension counts only after the last "\\" or "/". A name with no extension gets one appended,
// and a trailing bare dot is removed.
TEST(FileNames, ExtensionsOnlyAfterTheLastSeparator) {
  EXPECT_EQ(ChangeExtension("C:\\dwg\\plan.rev2.dxf", "pdb"), "C:\\dwg\\plan.rev2.pdb");
  EXPECT_EQ(ChangeExtension("plan", "pdb"), "plan.pdb");
  EXPECT_EQ(ChangeExtension("/home/a.b/plan", "csx"), "/home/a.b/plan.csx");
  EXPECT_EQ(ChangeExtension("C:\\a.b\\plan", "csx"), "C:\\a.b\\plan.csx");
  EXPECT_EQ(RemoveExtension("plan.dwg.pdb"), "plan.dwg");
  EXPECT_EQ(RemoveExtension("plan."), "plan");
  EXPECT_EQ(RemoveExtension(""), "");
}

// NextToken returns the text before the first delimiter and leaves in t only what follows the
// delimiter. With no delimiter, t is emptied and all of it is returned.
TEST(Tokens, NextTokenCutsAtTheDelimiter) {
  std::string t = "a;b;c";
  EXPECT_EQ(NextToken(t, ";"), "a");
  EXPECT_EQ(t, "b;c");
  t = "abc";
  EXPECT_EQ(NextToken(t, ";"), "abc");
  EXPECT_EQ(t, "");
  t = "key=>value";
  EXPECT_EQ(NextToken(t, "=>"), "key");
  EXPECT_EQ(t, "value");
  t = ";x";
  EXPECT_EQ(NextToken(t, ";"), "");
  EXPECT_EQ(t, "x");
}

TEST(Tokens, TakeFieldDropsLeadingNulsAndClamps) {
  // The length is given explicitly because a plain char pointer constructor would stop at the
  // first NUL.
  std::string t(
      "\0\0ab"
      "cdef",
      8);
  // TakeField cuts the first n characters from t and drops their leading NULs. An n beyond the
  // length takes everything, and an n of zero or less takes nothing and leaves t unchanged.
  EXPECT_EQ(TakeField(t, 4), "ab");
  EXPECT_EQ(t, "cdef");
  EXPECT_EQ(TakeField(t, 10), "cdef");
  EXPECT_EQ(t, "");
  t = "xyz";
  EXPECT_EQ(TakeField(t, 0), "");
  EXPECT_EQ(TakeField(t, -3), "");
  EXPECT_EQ(t, "xyz");
  t = std::string("\0\0", 2);
  EXPECT_EQ(TakeField(t, 2), "");
}

TEST(Padding, LeftRightAndSpaces) {
  // PadLeft pads or cuts to exactly n characters, keeping the leading ones when cutting. PadRight
  // never cuts, and a count of zero or less gives an empty result for PadLeft but no change for
  // the other two.
  EXPECT_EQ(PadLeft("12", '0', 4), "0012");
  EXPECT_EQ(PadLeft("123456", '0', 4), "1234");
  EXPECT_EQ(PadLeft("12", '0', 0), "");
  EXPECT_EQ(PadLeft("12", '0', -1), "");
  EXPECT_EQ(PadRight("ab", '.', 5), "ab...");
  EXPECT_EQ(PadRight("abcdef", '.', 3), "abcdef");
  EXPECT_EQ(PadRight("ab", '.', -2), "ab");
  EXPECT_EQ(PrependSpaces("x", 3), "   x");
  EXPECT_EQ(PrependSpaces("x", 0), "x");
  EXPECT_EQ(PrependSpaces("x", -4), "x");
}

TEST(Search, PositionsAndCounts) {
  // Positions are 1-based, and 0 means nothing was found, including for an empty pattern.
  EXPECT_EQ(LastCharPos("\\", "C:\\a\\b.txt"), 5);
  EXPECT_EQ(LastCharPos("ab", "xabyab"), 6);
  EXPECT_EQ(LastCharPos("q", "abc"), 0);
  EXPECT_EQ(LastCharPos("a", ""), 0);
  EXPECT_EQ(LastCharPos("", "abc"), 0);
  // Overlapping matches count, so "aa" occurs twice in "aaa". An empty pattern counts 0.
  EXPECT_EQ(CountOccurrences("aaa", "aa"), 2);
  EXPECT_EQ(CountOccurrences("abcabc", "bc"), 2);
  EXPECT_EQ(CountOccurrences("abc", "abcd"), 0);
  EXPECT_EQ(CountOccurrences("abc", ""), 0);
  // A position of 0, or one at or past the limit, is replaced by the limit.
  EXPECT_EQ(PositionOrLimit(3, 10), 3);
  EXPECT_EQ(PositionOrLimit(0, 10), 10);
  EXPECT_EQ(PositionOrLimit(10, 10), 10);
  EXPECT_EQ(PositionOrLimit(12, 10), 10);
}

TEST(Digits, DigitsOnly) {
  // An empty input gives "0", but a non-empty input without digits gives "".
  EXPECT_EQ(DigitsOnly(""), "0");
  EXPECT_EQ(DigitsOnly("x7y1"), "71");
  EXPECT_EQ(DigitsOnly("abc"), "");
  EXPECT_EQ(DigitsOnly("1.0.3"), "103");
}

TEST(Case, UpperAndEqualsNoCaseTouchOnlyAsciiLetters) {
  // Only a to z are folded, so bytes above 127 and pairs such as "[" and "{", which differ by the
  // same bit as a letter's two cases, stay distinct.
  EXPECT_EQ(Upper("Layer_0 \xE9x"), "LAYER_0 \xE9X");
  EXPECT_TRUE(EqualsNoCase("CamposPDB", "cAMPOSpdb"));
  EXPECT_TRUE(EqualsNoCase("", ""));
  EXPECT_FALSE(EqualsNoCase("\xE9", "\xC9"));  // not an ASCII letter
  EXPECT_FALSE(EqualsNoCase("abc", "abcd"));
  EXPECT_FALSE(EqualsNoCase("[", "{"));  // same distance as a letter's cases
}

TEST(Trim, CutsOnlyTheGivenBlanksAtBothEnds) {
  // By default only spaces and tabs are blanks. A given set replaces that default, so "\r" and
  // "\n" are kept unless they are named.
  EXPECT_EQ(Trim(" \t a b \t "), "a b");
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("x\r"), "x\r");
  EXPECT_EQ(Trim("\tx\r \n", " \t\r"), "x\r \n");
  EXPECT_EQ(Trim("\t1 ", " "), "\t1");
}

}  // namespace
}  // namespace tvx
