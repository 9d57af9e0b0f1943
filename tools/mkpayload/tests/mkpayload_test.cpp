/*
 * Tests MakePayload by building trees in a temporary folder and unpacking the result with
 * ExtractZip. The cases cover bytes, modes, times, sort order, the UTF-8 flag and the stub prefix,
 * links to files and folders, refused names and broken trees, and skipping an unchanged folder.
 */
#include "tools/mkpayload/mkpayload.h"
#include "platform/zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace tvx::tools {
namespace {

// Each test gets its own temporary folder, removed with the fixture.
class MkPayloadTest : public ::testing::Test {
 protected:
  QString path(const QString& rel) const { return dir_.filePath(rel); }
  // A file with the given bytes, mode and time (seconds since 1970).
  void put(const QString& rel, const QByteArray& bytes, QFile::Permissions mode = {},
           time_t mtime = 1600000000) {
    QDir().mkpath(QFileInfo(path(rel)).path());
    QFile f(path(rel));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // Without a mode the file keeps the default it was created with.
    if (mode)
      f.setPermissions(mode);
    // Access and modification times are both set to whole seconds, and flag 0 follows links.
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(rel)).constData(), times, 0), 0);
  }
  static QByteArray read(const QString& p) {
    QFile f(p);
    // A marker instead of empty bytes, so a missing file never compares equal to an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // A failed stat returns the zeroed struct.
  static struct stat info(const QString& p) {
    struct stat st {};
    ::stat(QFile::encodeName(p).constData(), &st);
    return st;
  }
  QTemporaryDir dir_;
};

// Equals mode 0755.
constexpr auto kExec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

TEST_F(MkPayloadTest, RoundTripKeepsBytesModesTimesAndSortsEntries) {
  // The literal is split because a hex escape would take the following "E" as one more digit; the
  // 12 bytes are the escape plus 11 letters.
  put("dist/tvxdesk",
      QByteArray("\x7f"
                 "ELF program",
                 12),
      kExec, 1700000001);
  put("dist/Language/Español.lce", "texts", {}, 1600000000);
  put("dist/SkinPalm/Maple Tall/skin.ini", "[Screen]\n", {}, 1500000002);
  // 70000 bytes exceed WriteEntry's 64 KiB buffer, so this entry is copied in two reads.
  put("dist/InstRecENG.lce", QByteArray(70000, 'x'), {}, 1650000003);
  put("stub", QByteArray(5000, '\x01'));

  for (const bool withStub : {false, true}) {
    SCOPED_TRACE(withStub);
    const QString out = path(withStub ? "package/tvxsetup" : "payload.zip");
    const PayloadResult r = MakePayload(path("dist"), out, withStub ? path("stub") : QString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.entries, 4);
    // Sizes 12, 5, 9 ("[Screen]\n") and 70000 give 70026; the stub is not counted.
    EXPECT_EQ(r.bytes, 12 + 5 + 9 + 70000);
    // Only the stub run gets the 0755 mode.
    EXPECT_EQ(QFileInfo(out).isExecutable(), withStub);
    if (withStub) {
      EXPECT_EQ(read(out).left(5000), QByteArray(5000, '\x01'));
    }

    const QString target = path(withStub ? "x2" : "x1");
    const ZipResult z = ExtractZip(out, target);
    ASSERT_EQ(z.status, ZipStatus::Ok);
    std::vector<QString> names;
    for (const ZipEntryResult& e : z.entries)
      names.push_back(e.name);
    // Sorted by bytes: "I" < "L" < "S" < "t".
    EXPECT_EQ(names, (std::vector<QString>{"InstRecENG.lce", "Language/Español.lce",
                                           "SkinPalm/Maple Tall/skin.ini", "tvxdesk"}));
    for (const QString& name : names) {
      SCOPED_TRACE(name.toStdString());
      const struct stat a = info(path("dist/" + name));
      const struct stat b = info(target + "/" + name);
      EXPECT_EQ(read(target + "/" + name), read(path("dist/" + name)));
      EXPECT_EQ(b.st_mode & 0777, a.st_mode & 0777);
      EXPECT_EQ(b.st_mtim.tv_sec, a.st_mtim.tv_sec);
    }
  }
  // Each stored name is flagged as UTF-8 (general purpose bit 11 of the local header).
  const QByteArray zip = read(path("payload.zip"));
  const qsizetype at = zip.indexOf("Language/Espa");
  // The fixed part of a ZIP local header is 30 bytes, so the name cannot start earlier than that.
  ASSERT_GT(at, 30);
  const qsizetype header = zip.lastIndexOf("PK\x03\x04", at);
  ASSERT_GE(header, 0);
  // The general-purpose flag is bytes 6 and 7 of the local header; bit 11 is 0x08 in byte 7.
  EXPECT_TRUE(static_cast<unsigned char>(zip[header + 7]) & 0x08);
}

TEST_F(MkPayloadTest, LinksAreFollowedAndStoredAsFiles) {
  put("source/node_modules/pkg/index.js", "code");
  put("outside.txt", "linked file");
  put("dist/tvxdesk", "p", kExec);
  // The linked folder lies outside dist, so its files are reached only by following the link.
  ASSERT_EQ(::symlink(QFile::encodeName(path("source/node_modules")).constData(),
                      QFile::encodeName(path("dist/node_modules")).constData()),
            0);
  // A relative target, resolved from dist's folder.
  ASSERT_EQ(::symlink("../outside.txt", QFile::encodeName(path("dist/readme.txt")).constData()), 0);
  const PayloadResult r = MakePayload(path("dist"), path("p.zip"));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  const ZipResult z = ExtractZip(path("p.zip"), path("x"));
  ASSERT_EQ(z.status, ZipStatus::Ok);
  EXPECT_EQ(read(path("x/node_modules/pkg/index.js")), "code");
  EXPECT_EQ(read(path("x/readme.txt")), "linked file");
  // The link's target is stored as an ordinary file.
  EXPECT_FALSE(QFileInfo(path("x/readme.txt")).isSymLink());
}

// Each fault fails the tool with a message naming it, and an earlier output stays as it was.
TEST_F(MkPayloadTest, RefusedNamesAndBrokenTreesFailWithoutTouchingTheOutput) {
  struct Case {
    const char* what;
    QByteArray name;      // a file name in the folder, or
    QByteArray linkTo;    // a link of that name to this target
    const char* message;  // part of the error
    bool fifo = false;    // a FIFO of that name
  };
  // Names with "../" land directly in dist, so their stored names sit at the top level; "loop"
  // points at sub, which is already on the walk's path.
  const Case cases[] = {
      {"backslash", "a\\..\\x", {}, "refuse"},
      {"control character", "bad\x01name", {}, "refuse"},
      {"invalid UTF-8", "caf\xe9.txt", {}, "refuse"},
      {"broken link", "gone", "missing-target", "gone"},
      {"link loop", "loop", ".", "loop"},
      {"fifo", "pipe", {}, "not a file or folder", true},
      // Beside sub/ok.txt: the install log would name only one of the two.
      {"a name differing only in case", "OK.txt", {}, "differ only in letter case"},
      {"the updater's lock file", "../.tvxupdate.lock", {}, "would refuse this name"},
      {"a name of the updater's in other letters", "../.TVXupdate-old", {}, "would refuse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir tmp;
    const QByteArray dist = QFile::encodeName(tmp.filePath("dist"));
    // sub/ok.txt exists in every case; it gives "OK.txt" a name equal apart from case.
    QDir().mkpath(tmp.filePath("dist/sub"));
    QFile ok(tmp.filePath("dist/sub/ok.txt"));
    ASSERT_TRUE(ok.open(QIODevice::WriteOnly));
    ok.close();
    const QByteArray bad = dist + "/sub/" + c.name;
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(bad.constData(), 0644), 0);
    } else if (c.linkTo.isEmpty()) {
      // Raw bytes: the name need not be valid UTF-8.
      const int fd = ::open(bad.constData(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    } else {
      ASSERT_EQ(::symlink(c.linkTo.constData(), bad.constData()), 0);
    }
    const QString out = tmp.filePath("out.zip");
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier payload");
    old.close();

    const PayloadResult r = MakePayload(QFile::decodeName(dist), out);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QLatin1String(c.message))) << r.error.toStdString();
    EXPECT_EQ(read(out), "earlier payload");
    // Hidden files are listed too, so a leftover temporary file or ".out.zip.list" would show up
    // here.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.zip"});
    ::unlink(bad.constData());  // a name QTemporaryDir cannot remove
  }
}

TEST_F(MkPayloadTest, AnUnchangedFolderKeepsItsOutputAndAChangeRemakesIt) {
  put("dist/a.txt", "one");
  put("stub", "#!stub");
  const QString out = path("tvxsetup");
  // The first run writes the output and records its manifest.
  ASSERT_TRUE(MakePayload(path("dist"), out, path("stub"), true).ok);
  const PayloadResult again = MakePayload(path("dist"), out, path("stub"), true);
  EXPECT_TRUE(again.ok && again.unchanged);

  // "one" and "two" are both 3 bytes, so it is the new time that changes the manifest.
  put("dist/a.txt", "two", {}, 1600000100);
  const PayloadResult changed = MakePayload(path("dist"), out, path("stub"), true);
  ASSERT_TRUE(changed.ok);
  EXPECT_FALSE(changed.unchanged);
  ASSERT_EQ(ExtractZip(out, path("x")).status, ZipStatus::Ok);
  EXPECT_EQ(read(path("x/a.txt")), "two");
}

}  // namespace
}  // namespace tvx::tools
