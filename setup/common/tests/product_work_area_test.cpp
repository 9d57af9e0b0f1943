/*
 * Tests that ProductWorkArea stages a new version's files beside a product folder, places them
 * over the originals while keeping backups, and then either commits (dropping the backups) or puts
 * every original back on failure, on rollback or in a later recover. The fixture seeds the product
 * folder with three old files. staged() builds an area, calls prepare with a version and writes
 * the package into its staging folder, so place and commit only run after prepare and staging. A
 * beforeReplace hook refuses or throws at a chosen replacement to stand in for errors and killed
 * processes. recover, given the version on record, then decides from the journal whether to undo
 * or keep. TamperedJournalTest alters the journal or work folder after an interruption and checks
 * that recovery refuses and changes nothing.
 */
#include "setup/common/product_work_area.h"

#include "maintenance/update/tests/folder_snapshot.h"
#include "setup/common/product_folder_lock.h"
#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>
#include <stdexcept>

namespace tvx::setup {
namespace {

using test::readFile;
using test::Snapshot;
using test::writeFile;

class ProductWorkAreaTest : public ::testing::Test {
 protected:
  // Three originals, one of them in a subfolder; b.bin is not in kPackage, so it must come through
  // every placement untouched.
  ProductWorkAreaTest() {
    writeFile(product("a.txt"), "old a");
    writeFile(product("Language/English.lce"), "old lce");
    writeFile(product("b.bin"), "old b");
  }
  QString product(const QString& rel = {}) const {
    return dir_.path() + "/product" + (rel.isEmpty() ? QString() : "/" + rel);
  }
  // A work area with the new version's files staged.
  std::unique_ptr<ProductWorkArea> staged(const std::map<QString, QByteArray>& files) {
    auto area = std::make_unique<ProductWorkArea>(product());
    // EXPECT, not ASSERT, because gtest's ASSERT macros can only be used in functions returning
    // void.
    EXPECT_TRUE(area->prepare("2.0.5.0"));
    for (const auto& [rel, bytes] : files)
      writeFile(area->stagingFolder() + "/" + rel, bytes);
    return area;
  }
  // Replaces two originals and adds two files, one of them under a new Help/new, so placement must
  // create both Help and Help/new.
  const std::map<QString, QByteArray> kPackage = {
      {"a.txt", "new a"},
      {"Language/English.lce", "new lce"},
      {"Help/new/guide.txt", "guide"},
      {"z.txt", "new z"},
  };
  QTemporaryDir dir_;
};

TEST_F(ProductWorkAreaTest, PlacesEveryFileAndKeepsNoBackupOnceCommitted) {
  auto area = staged(kPackage);
  const PlaceResult r = area->place();
  // detail is printed only on failure, to show why placement stopped.
  ASSERT_EQ(r.status, PlaceStatus::Ok) << r.detail.toStdString();
  EXPECT_EQ(area->commit(), CommitStatus::Ok);
  EXPECT_EQ(readFile(product("a.txt")), "new a");
  EXPECT_EQ(readFile(product("Language/English.lce")), "new lce");
  EXPECT_EQ(readFile(product("Help/new/guide.txt")), "guide");
  EXPECT_EQ(readFile(product("b.bin")), "old b");
  // Only paths that did not exist before are reported as added: a.txt and the .lce file were
  // replaced, so they are not listed.
  EXPECT_EQ(r.addedFiles, QStringList({"Help/new/guide.txt", "z.txt"}));
  EXPECT_EQ(r.addedFolders, QStringList({"Help", "Help/new"}));
  // Once committed, the work folder that held the staging copy and the backups is gone.
  EXPECT_FALSE(QFileInfo::exists(product(ProductWorkArea::kWorkFolderName)));
}

TEST_F(ProductWorkAreaTest, AFailureAtAnyPointPutsEveryOriginalBack) {
  const test::FolderSnapshot before = Snapshot(product());
  // beforeReplace refuses replacement number failAt, counting from 0. With failAt 2, seen 0 and 1
  // pass and seen 2 is refused, so two files are already replaced when placement fails.
  for (int failAt = 0; failAt < 4; ++failAt) {
    SCOPED_TRACE(failAt);
    auto area = staged(kPackage);
    int seen = 0;
    area->beforeReplace = [&](const QString&) { return seen++ < failAt; };
    EXPECT_EQ(area->place().status, PlaceStatus::Failed);
    // The area is destroyed before the comparison, so whatever it clears when destroyed is part of
    // what must match.
    area.reset();
    EXPECT_EQ(Snapshot(product()), before);
  }
  // Recorded and then refused: the caller rolls back after a whole placement.
  auto area = staged(kPackage);
  ASSERT_EQ(area->place().status, PlaceStatus::Ok);
  area->rollback();
  area.reset();
  EXPECT_EQ(Snapshot(product()), before);
}

// Sets up two obstacles: a link named linked that points outside, and a folder named dir.txt where
// a package puts a file.
TEST_F(ProductWorkAreaTest, AFolderOrALinkInTheWayFailsWithoutTouchingAnything) {
  QTemporaryDir outside;
  writeFile(outside.path() + "/victim", "outside");
  ASSERT_TRUE(QFile::link(outside.path(), product("linked")));
  QDir().mkpath(product("dir.txt"));
  const test::FolderSnapshot before = Snapshot(product());
  // A write through the link, a file over a folder, and an empty package; each one must fail
  // before anything changes.
  for (const auto& package : {std::map<QString, QByteArray>{{"a.txt", "x"}, {"linked/victim", "y"}},
                              std::map<QString, QByteArray>{{"a.txt", "x"}, {"dir.txt", "y"}},
                              std::map<QString, QByteArray>{}}) {
    EXPECT_EQ(staged(package)->place().status, PlaceStatus::Failed);
    EXPECT_EQ(Snapshot(product()), before);
    // The file behind the link keeps its content, so the link was never followed.
    EXPECT_EQ(readFile(outside.path() + "/victim"), "outside");
  }
}

TEST_F(ProductWorkAreaTest, AnInterruptedRunIsUndoneOrKeptByTheNextOne) {
  const test::FolderSnapshot before = Snapshot(product());
  {
    // Stopped dead halfway, as a killed process would be.
    auto area = staged(kPackage);
    int seen = 0;
    area->beforeReplace = [&](const QString&) {
      // Throws on the third replacement, so two files are already placed when the exception
      // unwinds out of place().
      if (seen++ == 2)
        throw std::runtime_error("killed");
      return true;
    };
    EXPECT_THROW(area->place(), std::runtime_error);
  }
  // Although unwinding destroyed the area, the half-placed state stays on disk, just as it would
  // after a real kill.
  EXPECT_NE(Snapshot(product()), before);
  // The recorded version is still the old one, so recovery restores the originals from the backup.
  ProductWorkArea(product()).recover("2.0.4.3");
  EXPECT_EQ(Snapshot(product()), before);

  // Everything placed but the version not yet recorded: undone.
  staged(kPackage)->place();
  ProductWorkArea(product()).recover("2.0.4.3");
  EXPECT_EQ(Snapshot(product()), before);

  // Everything placed and the new version recorded: kept.
  staged(kPackage)->place();
  // The version passed matches the one given to prepare, so recovery keeps the new files and only
  // clears the work folder.
  ProductWorkArea(product()).recover("2.0.5.0");
  EXPECT_EQ(readFile(product("z.txt")), "new z");
  EXPECT_FALSE(QFileInfo::exists(product(ProductWorkArea::kWorkFolderName)));
}

TEST(ProductWorkAreaPaths, OnlyPlainPathsOutsideThePrivateNamesArePlaceable) {
  const struct {
    const char* path;
    bool placeable;
  } cases[] = {
      {"a.txt", true},
      {"Help/new/guide.txt", true},
      {"x/.tvxupdate/journal", true},  // private only at the top
      {"tvxupdate", true},
      {"", false},
      {"/etc/passwd", false},
      {"../a.txt", false},
      {"Help/../../a.txt", false},
      {"./a.txt", false},
      {"Help//a.txt", false},
      {"Help/", false},
      {".tvxupdate/journal", false},
      {".tvxupdate", false},
      {".TVXUPDATE/backup/a.txt", false},
      {".tvxupdate.lock", false},
      {"Tarvix CAD.ini", false},
      {"tarvix cad.INI", false},
  };
  // The second argument names files that may not be placed; as .TVXUPDATE and "tarvix cad.INI"
  // show, this matching and the matching of private names ignore case.
  for (const auto& c : cases)
    EXPECT_EQ(ProductWorkArea::IsPlaceablePath(QString::fromUtf8(c.path), {"Tarvix CAD.ini"}),
              c.placeable)
        << c.path;
}

// An interrupted run whose journal or work folder is then tampered with: the recovery refuses
// it and touches nothing, inside the product folder or out.
class TamperedJournalTest : public ProductWorkAreaTest {
 public:
  TamperedJournalTest() {
    // A canary for writes outside the product folder, plus a guide.txt at the same relative path
    // as the package's, so following a link would reach it.
    writeFile(outside("canary"), "canary");
    writeFile(outside("Help/new/guide.txt"), "outside guide");
  }
  QString outside(const QString& rel) const { return dir_.path() + "/outside/" + rel; }
  QString work(const QString& rel = {}) const {
    return product(ProductWorkArea::kWorkFolderName) + (rel.isEmpty() ? QString() : "/" + rel);
  }
  // Stops dead after two of the four files, as a killed process would.
  void interrupt() {
    auto area = staged(kPackage);
    int seen = 0;
    area->beforeReplace = [&](const QString&) {
      if (seen++ == 2)
        throw std::runtime_error("killed");
      return true;
    };
    EXPECT_THROW(area->place(), std::runtime_error);
  }
  // Appends after the journal's existing head and entries, leaving what the interrupted run wrote
  // as it was.
  void append(const QByteArray& line) {
    QFile f(work("journal"));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(line);
  }
};

TEST_F(TamperedJournalTest, IsRefusedAndNothingIsTouched) {
  const struct {
    const char* name;
    std::function<void(TamperedJournalTest&)> tamper;
  } cases[] = {
      {"parent path", [](auto& t) { t.append("file ../outside/canary\n"); }},
      {"encoded parent", [](auto& t) { t.append("file %2e%2e/outside/canary\n"); }},
      {"encoded slash", [](auto& t) { t.append("file ..%2Foutside%2Fcanary\n"); }},
      {"absolute", [](auto& t) { t.append("file /tmp/canary\n"); }},
      {"folder outside", [](auto& t) { t.append("dir ../outside\n"); }},
      {"private name", [](auto& t) { t.append("file .tvxupdate/journal\n"); }},
      {"unknown line", [](auto& t) { t.append("remove everything\n"); }},
      {"after its end", [](auto& t) { t.append("placed\nfile z.txt\n"); }},
      {"committed before placed", [](auto& t) { t.append("committed\n"); }},
      {"old form", [](auto& t) { writeFile(t.work("journal"), "to=2.0.5.0\nfile ../outside/canary\n"); }},
      {"other folder's",
       [](auto& t) {
         QByteArray j = readFile(t.work("journal"));
         // Inserts a 1 before the recorded device number: "folder 2049 ..." becomes "folder 12049
         // ...", so the journal now names a different folder.
         j.replace(j.indexOf("folder "), 7, "folder 1");
         writeFile(t.work("journal"), j);
       }},
      {"readable by others",
       [](auto& t) { QFile::setPermissions(t.work("journal"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther); }},
      {"work folder open to others",
       [](auto& t) { ::chmod(QFile::encodeName(t.work()).constData(), 0755); }},
      {"journal a link",
       [](auto& t) {
         writeFile(t.outside("journal"), readFile(t.work("journal")));
         QFile::remove(t.work("journal"));
         ASSERT_TRUE(QFile::link(t.outside("journal"), t.work("journal")));
       }},
      {"journal a FIFO",
       [](auto& t) {
         QFile::remove(t.work("journal"));
         ASSERT_EQ(::mkfifo(QFile::encodeName(t.work("journal")).constData(), 0600), 0);
       }},
      {"journal a folder",
       [](auto& t) {
         QFile::remove(t.work("journal"));
         ASSERT_EQ(::mkdir(QFile::encodeName(t.work("journal")).constData(), 0700), 0);
       }},
      {"work folder a link",
       [](auto& t) {
         ASSERT_TRUE(QDir().rename(t.work(), t.outside("work")));
         ASSERT_TRUE(QFile::link(t.outside("work"), t.work()));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh interruption, with no journal left over from the previous
    // case.
    QDir(product(ProductWorkArea::kWorkFolderName)).removeRecursively();
    interrupt();
    c.tamper(*this);
    // The snapshot covers the whole temporary folder, outside included, and is taken after the
    // tampering.
    const test::FolderSnapshot before = Snapshot(dir_.path());
    const RecoveryResult r = ProductWorkArea(product()).recover("2.0.4.3");
    EXPECT_EQ(r.status, RecoveryStatus::Refused) << r.detail.toStdString();
    EXPECT_FALSE(r.detail.isEmpty());
    // For the journal-type cases the detail must end with the journal's own path.
    if (QString(c.name).startsWith("journal")) {
      EXPECT_TRUE(r.detail.endsWith(work("journal"))) << r.detail.toStdString();
    }
    EXPECT_EQ(Snapshot(dir_.path()), before);
    EXPECT_EQ(readFile(outside("canary")), "canary");
    // Cleared for the next case, as an administrator would.
    QFile::remove(work());
    QDir(outside("work")).removeRecursively();
    QFile::remove(outside("journal"));
    ::chmod(QFile::encodeName(work()).constData(), 0700);
  }
}

TEST_F(TamperedJournalTest, AJournalStoppedInItsHeadIsClearedOnlyWithNothingToPutBack) {
  const test::FolderSnapshot before = Snapshot(product());
  for (int keep : {0, 10, 20}) {  // nothing, part of the first line, the first line
    SCOPED_TRACE(keep);
    {
      // The area is destroyed right after prepare, before anything is placed, so the backup is
      // still empty.
      ProductWorkArea area(product());
      ASSERT_TRUE(area.prepare("2.0.5.0"));
    }
    writeFile(work("journal"), readFile(work("journal")).left(keep));
    // A head that was cut short is accepted only because there is nothing to restore.
    EXPECT_EQ(ProductWorkArea(product()).recover("2.0.4.3").status, RecoveryStatus::RolledBack);
    EXPECT_EQ(Snapshot(product()), before);
  }
  // With originals in the backup, the same journal is refused: they are never thrown away.
  interrupt();
  // The same empty journal, but now the backup holds two originals.
  writeFile(work("journal"), "");
  const test::FolderSnapshot killed = Snapshot(dir_.path());
  EXPECT_EQ(ProductWorkArea(product()).recover("2.0.4.3").status, RecoveryStatus::Refused);
  EXPECT_EQ(Snapshot(dir_.path()), killed);
}

TEST_F(TamperedJournalTest, ALinkPutInPlaceOfAFolderIsNeverFollowed) {
  const test::FolderSnapshot outsideBefore = Snapshot(dir_.path() + "/outside");
  interrupt();
  // The package's new folder Help, replaced by a link to a folder outside with the same files.
  ASSERT_TRUE(QDir(product("Help")).removeRecursively());
  // outside/Help holds a guide.txt at the same path, so removing the package's Help through the
  // link would delete it.
  ASSERT_TRUE(QFile::link(dir_.path() + "/outside/Help", product("Help")));
  const RecoveryResult r = ProductWorkArea(product()).recover("2.0.4.3");
  // Failed rather than Refused: recovery goes ahead, restores what it can, and reports the link by
  // name.
  EXPECT_EQ(r.status, RecoveryStatus::Failed);
  EXPECT_TRUE(r.detail.contains("Help")) << r.detail.toStdString();
  EXPECT_EQ(Snapshot(dir_.path() + "/outside"), outsideBefore);
  // What could be put back was; the work folder stays for another try.
  EXPECT_EQ(readFile(product("Language/English.lce")), "old lce");
  EXPECT_TRUE(QFileInfo::exists(work("journal")));
}

// The journals the fuzzer kept, after a sound head: whatever they say, nothing outside the
// product folder changes, and a refused one changes nothing at all.
TEST_F(TamperedJournalTest, TheFuzzCorpusNeverReachesOutside) {
  // TVX_SOURCE_DIR is a macro that gives the source tree, where the saved corpus lives.
  const QDir corpus(QStringLiteral(TVX_SOURCE_DIR "/maintenance/update/fuzz/corpus-update_journal"));
  const QStringList journals = corpus.entryList(QDir::Files);
  ASSERT_FALSE(journals.isEmpty());
  // product/out points outside, so any journal entry under out/ would reach outside if links were
  // followed.
  ASSERT_TRUE(QFile::link(dir_.path() + "/outside", product("out")));
  const test::FolderSnapshot outsideBefore = Snapshot(dir_.path() + "/outside");
  for (const QString& name : journals) {
    SCOPED_TRACE(name.toStdString());
    QDir(work()).removeRecursively();
    writeFile(work("backup/a.txt"), "old a");
    ::chmod(QFile::encodeName(work()).constData(), 0700);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(product()).constData(), &st), 0);
    // Writes a head with the product folder's real device and inode, so each journal passes the
    // folder check and its body is actually acted on.
    writeFile(work("journal"), "tvxupdate journal 1\nfolder " + QByteArray::number(qulonglong(st.st_dev)) +
                                   ' ' + QByteArray::number(qulonglong(st.st_ino)) + '\n' +
                                   readFile(corpus.filePath(name)));
    QFile::setPermissions(work("journal"), QFile::ReadOwner | QFile::WriteOwner);
    const test::FolderSnapshot productBefore = Snapshot(product());
    const RecoveryResult r = ProductWorkArea(product()).recover("2.0");
    EXPECT_EQ(Snapshot(dir_.path() + "/outside"), outsideBefore);
    // Journals that are not refused may restore a.txt from the backup, so only refused ones must
    // leave the product folder as it was.
    if (r.status == RecoveryStatus::Refused) {
      EXPECT_EQ(Snapshot(product()), productBefore);
    }
  }
}

TEST_F(ProductWorkAreaTest, OneHolderOfTheFolderAtATime) {
  ProductFolderLock first, second;
  ASSERT_EQ(first.lock(product()), FolderLockStatus::Locked);
  // A bounded wait ends in Busy while first still holds the folder.
  EXPECT_EQ(second.lock(product(), 200), FolderLockStatus::Busy);
  first.unlock();
  EXPECT_EQ(second.lock(product()), FolderLockStatus::Locked);
  // Nothing is left in the folder once let go, and a link or a missing folder is never locked.
  second.unlock();
  EXPECT_FALSE(QDir(product()).entryList(QDir::Hidden | QDir::NoDotAndDotDot | QDir::AllEntries)
                   .join(",")
                   .contains("lock"));
  ASSERT_TRUE(QFile::link(product(), dir_.path() + "/linked"));
  // A link to the product folder counts as Missing, the same as a folder that does not exist.
  EXPECT_EQ(first.lock(dir_.path() + "/linked"), FolderLockStatus::Missing);
  EXPECT_EQ(first.lock(dir_.path() + "/none"), FolderLockStatus::Missing);
}

}  // namespace
}  // namespace tvx::setup
