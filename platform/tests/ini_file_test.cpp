/*
 * Tests of IniFile on files in a temporary folder. Each test writes raw bytes with writeFile and
 * opens an IniFile on them. It checks the reads, then edits through the object, calls save and
 * compares the exact bytes with readFile. Together they fix the rules for names without case where
 * the first occurrence wins, kept line breaks and untouched lines, readInteger's number rules, the
 * file's encoding, refused names and values, the size bound and failed writes. Edits stay in the
 * object until save writes them.
 */
#include "platform/ini_file.h"

#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

namespace tvx {
namespace {

using test::readFile;
using test::writeFile;

class IniFileTest : public ::testing::Test {
 protected:
  // Paths resolve inside env_, so every test that passes no name shares a.ini in that folder.
  QString file(const QString& name = QStringLiteral("a.ini")) { return env_.path(name); }
  test::TempEnv env_;
};

// Section and key names match without case, so MAIN finds [Main] and OTHER finds ' other = x ',
// whose spaces around name and value are dropped on load. Of Name and NAME, the first line wins.
TEST_F(IniFileTest, NamesMatchInAnyCaseAndTheFirstOccurrenceWins) {
  writeFile(file(),
            "[Main]\r\nName=first\r\nNAME=second\r\n other = x \r\n"
            "[main]\r\nname=third\r\nlater=1\r\n[Next]\r\nk=v\r\n");
  IniFile ini(file());
  EXPECT_EQ(ini.loadStatus(), IniStatus::Ok);
  EXPECT_EQ(ini.readString("MAIN", "name", "-"), "first");
  EXPECT_EQ(ini.readString("main", "OTHER", "-"), "x");
  // Keys of a repeated section are not seen: the first section of that name is the section.
  EXPECT_EQ(ini.readString("Main", "later", "-"), "-");
  EXPECT_EQ(ini.sections(), (QStringList{"Main", "Next"}));
  // Each key is listed once with the spelling of its first line, so Name and NAME give only Name;
  // sections() likewise lists [Main] once despite the later [main].
  EXPECT_EQ(ini.keys("mAIN"), (QStringList{"Name", "other"}));
  EXPECT_TRUE(ini.sectionExists("NEXT"));
  EXPECT_FALSE(ini.keyExists("Next", "missing"));
  EXPECT_EQ(ini.keys("none"), QStringList());
}

// deleteKey removes only the first matching line: K matches k=1, which goes, while K=2, the
// comment and the blank line stay. A missing key or section still gives Ok.
TEST_F(IniFileTest, DeletingAKeyKeepsEveryOtherLine) {
  writeFile(file(), "; note\n[A]\nk=1\nK=2\nother=3\n\n[B]\nk=4\n");
  IniFile ini(file());
  EXPECT_EQ(ini.deleteKey("a", "K"), IniStatus::Ok);
  EXPECT_EQ(ini.deleteKey("a", "missing"), IniStatus::Ok);
  EXPECT_EQ(ini.deleteKey("none", "k"), IniStatus::Ok);
  ASSERT_EQ(ini.save(), IniStatus::Ok);
  EXPECT_EQ(readFile(file()), "; note\n[A]\nK=2\nother=3\n\n[B]\nk=4\n");
}

// The same edits run on LF text and on CR LF text, and the expected bytes get the same
// replacement, so every line, new ones included, must take the file's own break.
TEST_F(IniFileTest, LfAndCrLfFilesReadAlikeAndKeepTheirLineBreaks) {
  for (const QByteArray& eol : {QByteArray("\n"), QByteArray("\r\n")}) {
    QByteArray text = "; comment\n[S]\nk=1\n\nm=2\n[T]\nz=3\n";
    text.replace("\n", eol);
    writeFile(file(), text);
    IniFile ini(file());
    EXPECT_EQ(ini.readString("S", "k", "-"), "1");
    EXPECT_EQ(ini.readString("S", "m", "-"), "2");
    EXPECT_EQ(ini.readString("T", "z", "-"), "3");
    // s/K rewrites k=9 in place with the file's spelling k. The new key goes after m=2, the
    // section's last key, not after the blank line. New section U is appended after a blank line.
    ASSERT_EQ(ini.writeString("s", "K", "9"), IniStatus::Ok);
    ASSERT_EQ(ini.writeString("S", "new", "n"), IniStatus::Ok);
    ASSERT_EQ(ini.writeString("U", "u", "w"), IniStatus::Ok);
    ASSERT_EQ(ini.save(), IniStatus::Ok);
    QByteArray expected = "; comment\n[S]\nk=9\n\nm=2\nnew=n\n[T]\nz=3\n\n[U]\nu=w\n";
    expected.replace("\n", eol);
    EXPECT_EQ(readFile(file()), expected);
  }
}

// A missing file still loads as Ok and empty, so every read returns the default it was given.
TEST_F(IniFileTest, AMissingFileReadsAsEmptyAndIsCreatedOnSave) {
  IniFile ini(file("sub/none.ini"));
  EXPECT_EQ(ini.loadStatus(), IniStatus::Ok);
  EXPECT_TRUE(ini.sections().isEmpty());
  EXPECT_EQ(ini.readInteger("A", "b", 7), 7);
  EXPECT_TRUE(ini.readBool("A", "b", true));
  // The folder is not made on the caller's behalf.
  ASSERT_EQ(ini.writeInteger("A", "b", 1), IniStatus::Ok);
  EXPECT_EQ(ini.save(), IniStatus::WriteFailed);
  QDir().mkpath(file("sub"));
  EXPECT_EQ(ini.save(), IniStatus::Ok);
  // This file was made from nothing with the default encoding and has CR LF breaks, unlike the
  // Utf8 log.ini made later, which gets LF.
  EXPECT_EQ(readFile(file("sub/none.ini")), "[A]\r\nb=1\r\n");
}

// Each case becomes key k<i> in [N] and is read with default -1, so -1 in the table means refused
// text. For example, '2147483648' is one past the int range and gives -1, while '  34  ' reads 34
// because outer spaces are dropped. Only an optional sign before decimal digits in range is taken;
// hex, fractions, inner spaces and doubled signs are not.
TEST_F(IniFileTest, IntegersReadAsTheProfileRoutinesReadThem) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {"12", 12},
      {"+12", 12},
      {"-12", -12},
      {"  34  ", 34},
      {"0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", -1},
      {"-2147483649", -1},
      {"99999999999", -1},
      {"12abc", -1},
      {"abc", -1},
      {"", -1},
      {"+", -1},
      {"-", -1},
      {"1 2", -1},
      {"0x10", -1},
      {"1.5", -1},
      {"+-1", -1},
      {"True", -1},
  };
  QByteArray text = "[N]\n";
  int i = 0;
  for (const auto& c : cases)
    text += "k" + QByteArray::number(i++) + "=" + c.text + "\n";
  writeFile(file(), text);
  IniFile ini(file());
  i = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(ini.readInteger("N", "k" + QString::number(i++), -1), c.expected) << c.text;
  }
  EXPECT_EQ(ini.readInteger("N", "missing", 5), 5);
  // Booleans are integers other than 0; text that is no number gives the default.
  writeFile(file(), "[B]\na=0\nb=1\nc=-3\nd=True\n");
  IniFile b(file());
  EXPECT_FALSE(b.readBool("B", "a", true));
  EXPECT_TRUE(b.readBool("B", "b", false));
  EXPECT_TRUE(b.readBool("B", "c", false));
  // True is no number, so each call returns its own default: false here, true on the next line.
  EXPECT_FALSE(b.readBool("B", "d", false));
  EXPECT_TRUE(b.readBool("B", "d", true));
}

// The encoding passed to the constructor turns bytes into text before any matching, so DIRETÓRIO
// finds the key without case across accented letters. On save € becomes one byte of the code page.
TEST_F(IniFileTest, TextIsConvertedFromTheFilesEncoding) {
  // "Diretório" and "Versão" in Windows-1252, as the rules file carries them.
  writeFile(file(), "[Registro]\nDiret\xF3rio=C:\\Arquivos\n[Dados]\nVers\xE3o=2.0\n");
  IniFile ini(file(), IniEncoding::Windows1252);
  EXPECT_EQ(ini.readString(QString::fromUtf8("registro"), QString::fromUtf8("DIRETÓRIO"), "-"),
            "C:\\Arquivos");
  EXPECT_EQ(ini.readString("Dados", QString::fromUtf8("Versão"), "-"), "2.0");
  ASSERT_EQ(ini.writeString("Dados", "Nome", QString::fromUtf8("Ação €")), IniStatus::Ok);
  // Text the code page cannot hold would come back as something else.
  EXPECT_EQ(ini.writeString("Dados", "x", QString::fromUtf8("日本")), IniStatus::InvalidName);
  ASSERT_EQ(ini.save(), IniStatus::Ok);
  EXPECT_TRUE(readFile(file()).contains("Nome=A\xE7\xE3o \x80\n"));

  // In a Utf8 file, keys that look like paths are stored as raw UTF-8, and matching without case
  // still holds, as /OPT/日本.TXT finds the key written in lower case.
  IniFile utf8(file("log.ini"), IniEncoding::Utf8);
  ASSERT_EQ(utf8.writeString("Files", QString::fromUtf8("/opt/Tarvix/Language/Español.lce"), "1"),
            IniStatus::Ok);
  ASSERT_EQ(utf8.writeString("Files", QString::fromUtf8("/opt/日本.txt"), "1"), IniStatus::Ok);
  ASSERT_EQ(utf8.save(), IniStatus::Ok);
  EXPECT_EQ(
      readFile(file("log.ini")),
      "[Files]\n/opt/Tarvix/Language/Espa\xC3\xB1ol.lce=1\n/opt/\xE6\x97\xA5\xE6\x9C\xAC.txt=1\n");
  IniFile back(file("log.ini"), IniEncoding::Utf8);
  EXPECT_EQ(back.keys("files").size(), 2);
  EXPECT_EQ(back.readInteger("Files", QString::fromUtf8("/OPT/日本.TXT"), 0), 1);
}

// Each refused name or value would change meaning on reload: an empty name, ']' or a break in a
// section, '=' or a break in a key, a key shaped like a header, outer spaces that load would drop,
// or a control character. A refused write adds no section.
TEST_F(IniFileTest, NamesAndValuesThatWouldNotReadBackAreRefused) {
  IniFile ini(file());
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } refused[] = {
      {"", "k", "v"},         {"a]b", "k", "v"},         {"a\nb", "k", "v"},
      {"S", "", "v"},         {"S", "/a=b", "v"},        {"S", "/a\nb", "v"},
      {"S", "/a\rb", "v"},    {"S", "[x]", "v"},         {"S", " lead", "v"},
      {"S", "trail ", "v"},   {"S", "k", "line\nbreak"}, {"S", "k", "nul\x01"},
      {"S", "k", " padded "},
  };
  for (const auto& r : refused)
    EXPECT_EQ(ini.writeString(r.section, r.key, r.value), IniStatus::InvalidName) << r.key;
  EXPECT_TRUE(ini.sections().isEmpty());
  // Characters that break nothing stay as written: ';', inner spaces and a tab in the key, and '='
  // and spaces inside the value.
  EXPECT_EQ(ini.writeString("S", "a;b c\td", "x = y"), IniStatus::Ok);
  ASSERT_EQ(ini.save(), IniStatus::Ok);
  EXPECT_EQ(IniFile(file()).readString("S", "a;b c\td", "-"), "x = y");
}

// kDefaultMaxSize semicolons after a small header put the file over the default bound. Loading
// then gives TooLarge and no sections. Writes are still accepted in memory, but save returns
// NotLoaded and the file keeps every byte.
TEST_F(IniFileTest, AFileOverTheBoundIsNotReadNorOverwritten) {
  QByteArray big = "[S]\nk=v\n";
  big += QByteArray(IniFile::kDefaultMaxSize, ';');
  writeFile(file(), big);
  IniFile ini(file());
  EXPECT_EQ(ini.loadStatus(), IniStatus::TooLarge);
  EXPECT_FALSE(ini.sectionExists("S"));
  ASSERT_EQ(ini.writeString("S", "k", "w"), IniStatus::Ok);
  EXPECT_EQ(ini.save(), IniStatus::NotLoaded);
  EXPECT_EQ(readFile(file()), big);
  // A larger bound reads it.
  IniFile larger(file(), IniEncoding::Utf8, 4 * 1024 * 1024);
  EXPECT_EQ(larger.loadStatus(), IniStatus::Ok);
  EXPECT_EQ(larger.readString("S", "k", "-"), "v");
  // A folder in the file's place is reported.
  QDir().mkpath(file("dir.ini"));
  EXPECT_EQ(IniFile(file("dir.ini")).loadStatus(), IniStatus::ReadFailed);
}

// 64 KiB of x is far over the 4096-byte limit set inside the braces, so save must report
// WriteFailed and the file must still hold the old value.
TEST_F(IniFileTest, AFailedWriteLeavesTheOldFile) {
  writeFile(file(), "[S]\nk=old\n");
  IniFile ini(file());
  ASSERT_EQ(ini.writeString("S", "k", QString(64 * 1024, 'x')), IniStatus::Ok);
  {
    const test::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.ok());
    EXPECT_EQ(ini.save(), IniStatus::WriteFailed);
  }
  EXPECT_EQ(readFile(file()), "[S]\nk=old\n");
  EXPECT_EQ(QDir(env_.path()).entryList(QDir::Files), QStringList{"a.ini"});  // no leftovers

  // A small file cut short by the limit is reported too, not left cut.
  ASSERT_EQ(ini.writeString("S", "k", QString(600, 'y')), IniStatus::Ok);
  {
    const test::FileSizeLimit limit(300);
    ASSERT_TRUE(limit.ok());
    EXPECT_EQ(ini.save(), IniStatus::WriteFailed);
  }
  EXPECT_EQ(readFile(file()), "[S]\nk=old\n");
}

// Many keys written at once give the very file that writing them one by one gives: new keys
// after the section's last key, rewritten keys in place with their spelling, repeats counted
// once, a new section at the end; a name that would not read back refuses the whole batch.
TEST_F(IniFileTest, ABatchOfKeysWritesWhatOneByOneWrites) {
  // Two sections with a blank line and a comment between them, so appends must land after Y=2 and
  // before the blank line. A, b (found as B) and the new C are each tried with every batch on two
  // copies of this text.
  const QByteArray start = "; head\n[A]\nx=1\nY=2\n\n; between\n[B]\nz=3\n";
  // The first batch writes NEW after new, and y where the file spells Y. The empty batch must
  // leave the file as it was.
  const QList<QPair<QString, QString>> batches[] = {
      {{"new", "n"}, {"y", "changed"}, {"NEW", "again"}, {"other", "o"}},
      {},
      {{"x", "only a rewrite"}},
  };
  for (const QString& section : {QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("C")}) {
    for (const auto& batch : batches) {
      writeFile(file("one.ini"), start);
      writeFile(file("batch.ini"), start);
      IniFile one(file("one.ini"));
      IniFile many(file("batch.ini"));
      for (const auto& [key, value] : batch)
        ASSERT_EQ(one.writeString(section, key, value), IniStatus::Ok);
      ASSERT_EQ(many.writeStrings(section, batch), IniStatus::Ok);
      ASSERT_EQ(one.save(), IniStatus::Ok);
      ASSERT_EQ(many.save(), IniStatus::Ok);
      EXPECT_EQ(readFile(file("batch.ini")), readFile(file("one.ini"))) << section.toStdString();
      // entries gives the same pairs in memory too, not only on disk after save.
      EXPECT_EQ(many.entries(section), one.entries(section));
    }
  }
  IniFile ini(file("batch.ini"));
  const QByteArray before = readFile(file("batch.ini"));
  // One bad key or value among good ones makes writeStrings return InvalidName and write none of
  // the batch, so the next save leaves the file's bytes unchanged.
  EXPECT_EQ(ini.writeStrings("A", {{"fine", "1"}, {"bad=name", "2"}}), IniStatus::InvalidName);
  EXPECT_EQ(ini.writeStrings("A", {{"fine", "line\nbreak"}}), IniStatus::InvalidName);
  EXPECT_EQ(ini.save(), IniStatus::Ok);
  EXPECT_EQ(readFile(file("batch.ini")), before);
}

}  // namespace
}  // namespace tvx
