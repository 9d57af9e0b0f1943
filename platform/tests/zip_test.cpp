#include "platform/zip.h"

#include "platform/tests/test_env.h"
#include "platform/tests/zip_maker.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>

namespace tvx {
namespace {

using test::MakeZip;
using test::readFile;
using test::writeFile;
using test::ZipItem;

class ZipTest : public ::testing::Test {
 protected:
  QString archive(const QByteArray& bytes, const QString& name = QStringLiteral("a.zip")) {
    writeFile(env_.path(name), bytes);
    return env_.path(name);
  }
  QString target() const { return env_.path(QStringLiteral("out")); }
  // Every file below the temporary folder other than the archives.
  QStringList filesBelow(const QString& folder) const {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
      out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
  }
  test::TempEnv env_;
};

TEST_F(ZipTest, AZipAppendedToAProgramExtractsWithItsFolders) {
  QByteArray program = readFile(QStringLiteral("/bin/true"));
  ASSERT_FALSE(program.isEmpty());
  const QByteArray zip = MakeZip({{"readme.txt", "hello"},
                                  {"Help/", "", 040755},
                                  {"Help/deep/manual.pdf", "%PDF"},
                                  {"tvxdesk",
                                   "\x7f"
                                   "ELF",
                                   0100755}});
  std::vector<QString> seen;
  const ZipResult r = ExtractZip(archive(program + zip, "setup"), target(), {"*.*"},
                                 [&](const ZipEntryResult& e) { seen.push_back(e.name); });
  ASSERT_EQ(r.status, ZipStatus::Ok);
  EXPECT_EQ(seen, (std::vector<QString>{"readme.txt", "Help", "Help/deep/manual.pdf", "tvxdesk"}));
  EXPECT_EQ(r.entries[2].path, target() + "/Help/deep/manual.pdf");
  EXPECT_TRUE(r.entries[1].isFolder);
  EXPECT_EQ(readFile(target() + "/readme.txt"), "hello");
  EXPECT_EQ(readFile(target() + "/Help/deep/manual.pdf"), "%PDF");
}

TEST_F(ZipTest, MasksIgnoreLetterCaseAndNamesSurviveTheCLocale) {
  std::setlocale(LC_ALL, "C");
  const QByteArray zip = MakeZip({{"InstRecENG.lce", "e"},
                                  {"InstrecPT.lce", "p"},
                                  {"defregtvx.ini", "[Principal]"},
                                  {"Language/Espa\xC3\xB1ol.lce", "s"},
                                  {"other.lce", "o"}});
  const QString a = archive(zip);
  ZipResult r = ExtractZip(a, target(), {"instrec*.lce", "defregtvx.ini"});
  ASSERT_EQ(r.status, ZipStatus::Ok);
  EXPECT_EQ(filesBelow(target()),
            (QStringList{"InstRecENG.lce", "InstrecPT.lce", "defregtvx.ini"}));
  r = ExtractZip(a, target(), {"*"});
  ASSERT_EQ(r.status, ZipStatus::Ok);
  EXPECT_EQ(readFile(target() + QString::fromUtf8("/Language/Español.lce")), "s");
}

TEST_F(ZipTest, HostileEntriesAreRefusedAndNothingLandsOutside) {
  const struct {
    const char* what;
    ZipItem item;
    ZipEntryStatus expected;
  } cases[] = {
      {"parent", {"../x", "bad"}, ZipEntryStatus::Refused},
      {"deep parent", {"a/../../x", "bad"}, ZipEntryStatus::Refused},
      {"absolute", {"/abs", "bad"}, ZipEntryStatus::Refused},
      {"backslashes", {"a\\..\\..\\x", "bad"}, ZipEntryStatus::Refused},
      {"empty part", {"a//b", "bad"}, ZipEntryStatus::Refused},
      {"dot part", {"./b", "bad"}, ZipEntryStatus::Refused},
      {"control character", {"a\nb", "bad"}, ZipEntryStatus::Refused},
      // libarchive cannot convert the name and warns.
      {"bad utf-8", {"a\xC3(", "bad"}, ZipEntryStatus::Corrupt},
      {"long name", {QByteArray(1100, 'n'), "bad"}, ZipEntryStatus::Refused},
      {"symlink", {"link", "/etc/passwd", 0120777}, ZipEntryStatus::Refused},
      {"device", {"dev", "", 020644}, ZipEntryStatus::Refused},
      {"lying size", {"lie", "0123456789", 0100644, 4}, ZipEntryStatus::Corrupt},
      {"bad crc",
       {"crc", "0123456789", 0100644, std::nullopt, 0x12345678},
       ZipEntryStatus::Corrupt},
  };
  std::vector<ZipItem> items;
  for (const auto& c : cases)
    items.push_back(c.item);
  items.push_back({"good.txt", "fine"});
  const ZipResult r = ExtractZip(archive(MakeZip(items)), target());
  EXPECT_EQ(r.status, ZipStatus::EntryFailed);
  ASSERT_EQ(r.entries.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(r.entries[i].status, cases[i].expected) << cases[i].what;
    EXPECT_TRUE(r.entries[i].path.isEmpty()) << cases[i].what;
  }
  EXPECT_EQ(r.entries.back().status, ZipEntryStatus::Extracted);
  // Only the good file, and nothing beside the target folder but the archive.
  EXPECT_EQ(filesBelow(target()), QStringList{"good.txt"});
  EXPECT_EQ(filesBelow(env_.path()).filter(QRegularExpression("^(?!out|home|etc|run|a\\.zip)")),
            QStringList());
}

TEST_F(ZipTest, SetuidAndOtherModeBitsAreDroppedAndTimesKept) {
  const ZipResult r = ExtractZip(archive(MakeZip({{"suid", "x", 0104755},
                                                  {"plain", "x", 0100600},
                                                  {"exec", "x", 0100711},
                                                  {"world", "x", 0100666}})),
                                 target());
  ASSERT_EQ(r.status, ZipStatus::Ok);
  const struct {
    const char* name;
    mode_t mode;
  } modes[] = {{"suid", 0755}, {"plain", 0644}, {"exec", 0755}, {"world", 0644}};
  const QDateTime stamp(QDate(2020, 1, 2), QTime(3, 4, 6));
  for (const auto& m : modes) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target() + "/" + m.name).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, m.mode) << m.name;
    EXPECT_EQ(QFileInfo(target() + "/" + m.name).lastModified(), stamp) << m.name;
  }
}

TEST_F(ZipTest, LinksPlantedInTheTargetAreNotFollowed) {
  const QString outside = env_.path("outside");
  QDir().mkpath(outside);
  writeFile(outside + "/victim.txt", "keep");
  QDir().mkpath(target());
  ASSERT_TRUE(QFile::link(outside, target() + "/sub"));
  ASSERT_TRUE(QFile::link(outside + "/victim.txt", target() + "/file.txt"));
  const ZipResult r =
      ExtractZip(archive(MakeZip({{"sub/victim.txt", "evil"}, {"file.txt", "new"}})), target());
  EXPECT_EQ(r.status, ZipStatus::EntryFailed);
  EXPECT_EQ(r.entries[0].status, ZipEntryStatus::WriteFailed);
  EXPECT_EQ(r.entries[1].status, ZipEntryStatus::Extracted);
  EXPECT_EQ(readFile(outside + "/victim.txt"), "keep");
  EXPECT_EQ(filesBelow(outside), QStringList{"victim.txt"});
  // The link itself was replaced by the file.
  EXPECT_FALSE(QFileInfo(target() + "/file.txt").isSymLink());
  EXPECT_EQ(readFile(target() + "/file.txt"), "new");
}

TEST_F(ZipTest, DamagedArchivesAndBoundsFailCleanly) {
  const QByteArray zip = MakeZip({{"a.txt", QByteArray(5000, 'a')}, {"b.txt", "b"}});
  // Cut short: no directory at the end, no archive.
  EXPECT_EQ(ExtractZip(archive(zip.left(zip.size() / 2)), target()).status, ZipStatus::OpenFailed);
  EXPECT_EQ(ExtractZip(archive("not a zip at all"), target()).status, ZipStatus::OpenFailed);
  EXPECT_EQ(ExtractZip(env_.path("missing.zip"), target()).status, ZipStatus::OpenFailed);
  EXPECT_TRUE(filesBelow(target()).isEmpty());

  ZipLimits small;
  small.maxTotalSize = 4096;
  ZipResult r = ExtractZip(archive(zip), target(), {"*"}, {}, small);
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[0].status, ZipEntryStatus::TooLarge);
  EXPECT_EQ(r.entries[1].status, ZipEntryStatus::Extracted);
  small = {};
  small.maxEntries = 1;
  r = ExtractZip(archive(zip), env_.path("out2"), {"*"}, {}, small);
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[1].status, ZipEntryStatus::TooLarge);
  EXPECT_EQ(filesBelow(env_.path("out2")), QStringList{"a.txt"});
  EXPECT_EQ(filesBelow(target()), QStringList{"b.txt"});  // no temporary left behind
}

}  // namespace
}  // namespace tvx
