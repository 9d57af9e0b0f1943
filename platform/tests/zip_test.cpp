#include "platform/zip.h"

#include "platform/tests/test_env.h"
#include "platform/tests/zip_maker.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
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

// ZIP has no hard links: libarchive's own writer stores one as an empty plain file, and that
// is all extraction makes of it, never a second name for the file it pointed at.
TEST_F(ZipTest, AHardLinkArrivesAsAPlainFileOfItsOwn) {
  const QString outside = env_.path(QStringLiteral("secret.txt"));
  writeFile(outside, "keep");
  const QString zip = env_.path(QStringLiteral("hard.zip"));
  {
    struct archive* a = archive_write_new();
    ASSERT_EQ(archive_write_set_format_zip(a), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(zip).constData()), ARCHIVE_OK);
    archive_entry* e = archive_entry_new();
    const QByteArray target = QFile::encodeName(outside);
    for (const char* link : {"inside", target.constData()}) {
      archive_entry_clear(e);
      archive_entry_set_pathname(e, link == target.constData() ? "out-link" : "in-link");
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      archive_entry_set_hardlink(e, link);
      archive_entry_set_size(e, 0);
      ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK);
    }
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
  }
  const ZipResult r = ExtractZip(zip, target());
  ASSERT_EQ(r.status, ZipStatus::Ok);
  for (const char* name : {"in-link", "out-link"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(target() + "/" + name).constData(), &st), 0) << name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(st.st_nlink, 1u) << name;
    EXPECT_EQ(st.st_size, 0) << name;
  }
  EXPECT_EQ(readFile(outside), "keep");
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

TEST_F(ZipTest, ListingAPayloadAfterAProgramGivesNamesTypesSizesAndModes) {
  const QByteArray program = readFile(QStringLiteral("/bin/true"));
  ASSERT_FALSE(program.isEmpty());
  const QString a = archive(program + MakeZip({{"Help/", "", 040755},
                                               {"Help/manual.pdf", "%PDF-1"},
                                               {"tvxdesk",
                                                "\x7f"
                                                "ELF",
                                                0100755},
                                               {"Language/Espa\xC3\xB1ol.lce", "s"}}),
                            "setup");
  const ZipListing l = ListZip(a);
  ASSERT_EQ(l.status, ZipStatus::Ok) << l.problem.toStdString();
  EXPECT_TRUE(l.problem.isEmpty());
  ASSERT_EQ(l.entries.size(), 4u);
  const QDateTime stamp(QDate(2020, 1, 2), QTime(3, 4, 6));
  const struct {
    QString name;
    ZipEntryType type;
    std::int64_t size;
    std::uint32_t mode;
  } expected[] = {{"Help", ZipEntryType::Folder, 0, 040755},
                  {"Help/manual.pdf", ZipEntryType::File, 6, 0100644},
                  {"tvxdesk", ZipEntryType::File, 4, 0100755},
                  {QString::fromUtf8("Language/Español.lce"), ZipEntryType::File, 1, 0100644}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(l.entries[i].name, expected[i].name);
    EXPECT_EQ(l.entries[i].type, expected[i].type) << i;
    EXPECT_EQ(l.entries[i].size, expected[i].size) << i;
    EXPECT_EQ(l.entries[i].mode, expected[i].mode) << i;
    EXPECT_EQ(l.entries[i].mtime, stamp.toSecsSinceEpoch()) << i;
  }
  EXPECT_EQ(l.totalSize, 11);
  // Listing writes nothing.
  EXPECT_EQ(filesBelow(env_.path()).filter(QRegularExpression("^(?!home|etc|run|setup$)")),
            QStringList());
}

TEST_F(ZipTest, ListingRefusesAnArchiveWithAnyUnsafeEntry) {
  ZipLimits small;
  small.maxEntries = 3;
  small.maxTotalSize = 100;
  const struct {
    const char* what;
    ZipItem item;
    ZipStatus status;
    const char* problem;
  } cases[] = {
      {"parent", {"../x", "bad"}, ZipStatus::EntryFailed, "unsafe name: ../x"},
      {"absolute", {"/tmp/abs", "bad"}, ZipStatus::EntryFailed, "unsafe name: /tmp/abs"},
      {"backslashes", {"a\\..\\..\\x", "bad"}, ZipStatus::EntryFailed, "unsafe name"},
      {"deep parent", {"a/../../x", "bad"}, ZipStatus::EntryFailed, "unsafe name"},
      {"symlink", {"link", "/etc", 0120777}, ZipStatus::EntryFailed, "link or special file: link"},
      {"device", {"dev", "", 020644}, ZipStatus::EntryFailed, "link or special file"},
      {"fifo", {"fifo", "", 010644}, ZipStatus::EntryFailed, "link or special file: fifo"},
      {"nul in the name",
       {QByteArray("ok\0.txt", 7), "bad"},
       ZipStatus::EntryFailed,
       "unsafe name: ok\\0.txt"},
      {"bad utf-8", {"a\xC3(", "bad"}, ZipStatus::EntryFailed, "damaged entry header"},
      {"too large", {"big", QByteArray(101, 'b')}, ZipStatus::EntryFailed, "too large"},
  };
  for (const auto& c : cases) {
    const ZipListing l =
        ListZip(archive(MakeZip({{"good.txt", "fine"}, c.item, {"after.txt", "x"}})), small);
    EXPECT_EQ(l.status, c.status) << c.what;
    EXPECT_TRUE(l.problem.contains(QString::fromUtf8(c.problem)))
        << c.what << ": " << l.problem.toStdString();
  }
  // A symlinked folder with a file through it: the link alone already refuses the archive.
  ZipListing l = ListZip(archive(MakeZip({{"d", "/tmp", 0120777}, {"d/x", "bad"}})));
  EXPECT_EQ(l.status, ZipStatus::EntryFailed);
  l = ListZip(archive(MakeZip({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}})), small);
  EXPECT_EQ(l.status, ZipStatus::EntryFailed);
  EXPECT_EQ(l.problem, "too many entries");

  const QByteArray zip = MakeZip({{"a.txt", QByteArray(5000, 'a')}, {"b.txt", "b"}});
  for (const QString& bad :
       {archive(zip.left(zip.size() / 2)), archive("not a zip at all"), env_.path("missing.zip")}) {
    l = ListZip(bad);
    EXPECT_EQ(l.status, ZipStatus::OpenFailed) << bad.toStdString();
    EXPECT_FALSE(l.problem.isEmpty());
  }
}

TEST_F(ZipTest, TheRenameHookSeesEachFileBeforeItIsInPlaceAndCanStopIt) {
  QDir().mkpath(target());
  writeFile(target() + "/kept.txt", "old");
  struct Seen {
    QString name, path;
    bool existedWithNewData;
  };
  std::vector<Seen> seen;
  const ZipBeforeRename hook = [&](const ZipEntryResult& e) {
    seen.push_back({e.name, e.path, readFile(e.path) == "new"});
    return e.name != "kept.txt";  // e.g. the log naming this file could not be saved
  };
  const ZipResult r =
      ExtractZip(archive(MakeZip({{"sub/", "", 040755},
                                  {"sub/a.txt", "new"},
                                  {"crc", "0123456789", 0100644, std::nullopt, 0x12345678},
                                  {"kept.txt", "new"},
                                  {"b.txt", "new"}})),
                 target(), {"*"}, {}, {}, hook);
  EXPECT_EQ(r.status, ZipStatus::EntryFailed);
  ASSERT_EQ(seen.size(), 3u);  // files only; the damaged one never reaches its rename
  EXPECT_EQ(seen[0].name, "sub/a.txt");
  EXPECT_EQ(seen[0].path, target() + "/sub/a.txt");
  EXPECT_EQ(seen[1].name, "kept.txt");
  EXPECT_EQ(seen[2].name, "b.txt");
  for (const Seen& s : seen)
    EXPECT_FALSE(s.existedWithNewData) << s.name.toStdString();
  ASSERT_EQ(r.entries.size(), 5u);
  EXPECT_EQ(r.entries[3].status, ZipEntryStatus::WriteFailed);
  EXPECT_TRUE(r.entries[3].path.isEmpty());
  EXPECT_EQ(r.entries[4].status, ZipEntryStatus::Extracted);
  EXPECT_EQ(readFile(target() + "/kept.txt"), "old");
  EXPECT_EQ(filesBelow(target()), (QStringList{"b.txt", "kept.txt", "sub", "sub/a.txt"}));
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

// The local header bytes (and data) an entry of its own would have, to hide inside another
// entry's data.
QByteArray LocalEntryBytes(const QByteArray& name, const QByteArray& data) {
  const QByteArray zip = MakeZip({{name, data}});
  return zip.left(30 + name.size() + data.size());
}

TEST_F(ZipTest, ADirectoryThatListsOtherThanTheEntriesHoldIsRefusedWithNothingWritten) {
  const QByteArray hidden = LocalEntryBytes("evil.txt", "EVIL");
  auto lie = [](ZipItem item, auto change) {
    change(item);
    return item;
  };
  const struct {
    const char* what;
    std::vector<ZipItem> items;
  } cases[] = {
      {"an offset pointing at another entry",
       {{"a.txt", "aaa"}, lie(ZipItem("b.txt", "bbb"), [](ZipItem& i) { i.offsetOfItem = 0; })}},
      {"a name other than the local header's",
       {{"a.txt", "aaa"},
        lie(ZipItem("b.txt", "bbb"), [](ZipItem& i) { i.centralName = "c.txt"; })}},
      {"another method",
       {{"a.txt", "aaa"}, lie(ZipItem("b.txt", "bbb"), [](ZipItem& i) { i.centralMethod = 8; })}},
      {"another CRC",
       {{"a.txt", "aaa"},
        lie(ZipItem("b.txt", "bbb"), [](ZipItem& i) { i.centralCrc = 0x12345678; })}},
      {"other sizes",
       {{"a.txt", "aaa"}, lie(ZipItem("b.txt", "bbb"), [](ZipItem& i) { i.centralSize = 2; })}},
      {"an offset one byte off",
       {{"a.txt", "aaa"}, lie(ZipItem("b.txt", "bbb"), [](ZipItem& i) { i.offsetShift = 1; })}},
      {"an offset past the entries",
       {{"a.txt", "aaa"},
        lie(ZipItem("b.txt", "bbb"), [](ZipItem& i) { i.offsetShift = 100000; })}},
      {"an entry hidden inside another's data",
       {{"a.txt", hidden},
        lie(ZipItem("evil.txt", "EVIL"),
            [](ZipItem& i) {
              i.offsetOfItem = 0;
              i.offsetShift = 30 + 5;  // past a.txt's header and name
            })}},
      {"one name listed twice", {{"a.txt", "first"}, {"a.txt", "second"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray program = readFile(QStringLiteral("/bin/true"));
    const QString path = archive(program + MakeZip(c.items));
    writeFile(env_.path("canary"), "canary");
    const ZipResult r = ExtractZip(path, target());
    EXPECT_NE(r.status, ZipStatus::Ok);
    ASSERT_FALSE(r.entries.empty());
    EXPECT_EQ(r.entries.front().status, ZipEntryStatus::Corrupt);
    EXPECT_TRUE(filesBelow(target()).isEmpty()) << filesBelow(target()).join(' ').toStdString();
    const ZipListing listing = ListZip(path);
    EXPECT_EQ(listing.status, ZipStatus::EntryFailed);
    EXPECT_FALSE(listing.problem.isEmpty());
    EXPECT_EQ(readFile(env_.path("canary")), "canary");
    QDir(target()).removeRecursively();
  }
}

// The reader cuts a name at a NUL byte and reads a FIFO as a plain file: only the directory
// shows them, and the archive is refused there before anything is written.
TEST_F(ZipTest, ANulInANameOrAFifoRefusesTheArchiveWithNothingWritten) {
  const struct {
    const char* what;
    ZipItem item;
    const char* problem;
  } cases[] = {
      {"nul in the name", {QByteArray("ok\0.txt", 7), "bad"}, "unsafe name: ok\\0.txt"},
      {"nul in a folder name", {QByteArray("sub\0/x", 6), "bad"}, "unsafe name: sub\\0/x"},
      {"fifo", {"fifo", "", 010644}, "link or special file: fifo"},
      {"fifo with data", {"pipe", "data", 010755}, "link or special file: pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = archive(MakeZip({{"before.txt", "1"}, c.item, {"after.txt", "2"}}));
    const ZipResult r = ExtractZip(path, target());
    EXPECT_EQ(r.status, ZipStatus::EntryFailed);
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries.front().status, ZipEntryStatus::Refused);
    EXPECT_EQ(r.entries.front().name, QString::fromUtf8(c.problem));
    EXPECT_TRUE(filesBelow(target()).isEmpty()) << filesBelow(target()).join(' ').toStdString();
    const ZipListing listing = ListZip(path);
    EXPECT_EQ(listing.status, ZipStatus::EntryFailed);
    EXPECT_EQ(listing.problem, QString::fromUtf8(c.problem));
    QDir(target()).removeRecursively();
  }
  // A FIFO's mode bits from a system other than Unix mean nothing: a plain file.
  ZipItem dos("dos.txt", "plain");
  dos.mode = 010644;
  QByteArray fromDos = MakeZip({dos});
  const qsizetype central = fromDos.indexOf("PK\x01\x02");
  ASSERT_GT(central, 0);
  fromDos[central + 5] = 0;  // made on MS-DOS
  const ZipResult r = ExtractZip(archive(fromDos), target());
  EXPECT_EQ(r.status, ZipStatus::Ok);
  EXPECT_EQ(readFile(target() + "/dos.txt"), "plain");
}

TEST_F(ZipTest, AnHonestArchiveAfterAProgramPassesTheDirectoryCheck) {
  // The local headers carry a data descriptor flag and zero sizes, as streaming writers do.
  QString path = env_.path("streamed.zip");
  {
    struct archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_zip_set_compression_deflate(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const char* name : {"one.txt", "sub/two.txt"}) {
      struct archive_entry* e = archive_entry_new();
      archive_entry_set_pathname(e, name);
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      const QByteArray data = QByteArray(name).repeated(100);
      archive_write_header(a, e);  // no size given: the sizes follow the data
      archive_write_data(a, data.constData(), static_cast<std::size_t>(data.size()));
      archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
  }
  const QByteArray program = readFile(QStringLiteral("/bin/true"));
  const QString setup = archive(program + readFile(path), "setup");
  const ZipResult r = ExtractZip(setup, target());
  ASSERT_EQ(r.status, ZipStatus::Ok);
  EXPECT_EQ(readFile(target() + "/sub/two.txt"), QByteArray("sub/two.txt").repeated(100));
  EXPECT_EQ(ListZip(setup).status, ZipStatus::Ok);
}

}  // namespace
}  // namespace tvx
