#include "platform/folder_watcher.h"

#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace tvx {
namespace {

class FolderWatcherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication<QCoreApplication>(); }
  void SetUp() override {
    folder = env.path("palm/Ana/Install");
    QDir().mkpath(folder);
    watcher.setDelay(kDelay);
  }
  // Waits for the count-th report, however slow the machine, up to a generous bound.
  static bool reportsReach(QSignalSpy& spy, int count) {
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 10000);
  }
  // The reports once the watcher has been quiet for several delays: a report that should not
  // come has had time to, and a burst time to be coalesced.
  static int reportsWhenQuiet(QSignalSpy& spy) {
    QTest::qWait(4 * kDelay);
    return static_cast<int>(spy.count());
  }

  static constexpr int kDelay = 150;

  test::TempEnv env;
  QString folder;
  FolderWatcher watcher;
};

TEST_F(FolderWatcherTest, BurstOfChangesGivesOneReport) {
  watcher.setFolder(folder);
  watcher.setActive(true);
  ASSERT_TRUE(watcher.isWatching());
  QSignalSpy spy(&watcher, &FolderWatcher::changed);
  test::writeFile(folder + "/a.pdb", "a");
  test::writeFile(folder + "/b.pdb", "b");
  QFile::rename(folder + "/b.pdb", folder + "/c.pdb");
  QFile::remove(folder + "/a.pdb");
  EXPECT_TRUE(reportsReach(spy, 1));
  EXPECT_EQ(reportsWhenQuiet(spy), 1);
}

TEST_F(FolderWatcherTest, SizeChangeOfAFileIsReportedAlsoForFilesAddedLater) {
  test::writeFile(folder + "/old.pdb", "a");
  watcher.setFolder(folder);
  watcher.setActive(true);
  QSignalSpy spy(&watcher, &FolderWatcher::changed);
  test::writeFile(folder + "/old.pdb", "longer");
  EXPECT_TRUE(reportsReach(spy, 1));
  EXPECT_EQ(reportsWhenQuiet(spy), 1);

  test::writeFile(folder + "/new.pdb", "a");
  EXPECT_TRUE(reportsReach(spy, 2));
  EXPECT_EQ(reportsWhenQuiet(spy), 2);
  QFile f(folder + "/new.pdb");
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("more");
  f.close();
  EXPECT_TRUE(reportsReach(spy, 3));
  EXPECT_EQ(reportsWhenQuiet(spy), 3);
}

TEST_F(FolderWatcherTest, SubFoldersAndInactiveWatchersReportNothing) {
  QDir().mkpath(folder + "/sub");
  watcher.setFolder(folder);
  watcher.setActive(true);
  QSignalSpy spy(&watcher, &FolderWatcher::changed);
  test::writeFile(folder + "/sub/deep.pdb", "x");
  EXPECT_EQ(reportsWhenQuiet(spy), 0);

  watcher.setActive(false);
  test::writeFile(folder + "/a.pdb", "a");
  EXPECT_EQ(reportsWhenQuiet(spy), 0);

  // A change already pending when the watcher is switched off is not reported either.
  watcher.setActive(true);
  test::writeFile(folder + "/b.pdb", "b");
  QTest::qWait(20);
  watcher.setActive(false);
  EXPECT_EQ(reportsWhenQuiet(spy), 0);
}

TEST_F(FolderWatcherTest, SwitchingFoldersWatchesOnlyTheNewOne) {
  const QString backup = env.path("palm/Ana/Backup");
  QDir().mkpath(backup);
  watcher.setFolder(folder);
  watcher.setActive(true);
  watcher.setFolder(backup);
  QSignalSpy spy(&watcher, &FolderWatcher::changed);
  test::writeFile(folder + "/a.pdb", "a");
  EXPECT_EQ(reportsWhenQuiet(spy), 0);
  test::writeFile(backup + "/a_dwg.pdb", "a");
  EXPECT_TRUE(reportsReach(spy, 1));
  EXPECT_EQ(reportsWhenQuiet(spy), 1);
}

TEST_F(FolderWatcherTest, MissingFolderIsNotWatched) {
  watcher.setFolder(env.path("nothing/here"));
  watcher.setActive(true);
  EXPECT_FALSE(watcher.isWatching());
}

TEST_F(FolderWatcherTest, FolderMadeLaterIsWatchedAndOneThatGoesIsReported) {
  // Two levels missing: the watch starts at the nearest parent that exists.
  const QString later = env.path("palm/Bob/Backup");
  watcher.setFolder(later);
  watcher.setActive(true);
  ASSERT_FALSE(watcher.isWatching());
  QSignalSpy spy(&watcher, &FolderWatcher::changed);
  // Other names coming and going beside it are none of its business.
  QDir().mkpath(env.path("palm/Other"));
  EXPECT_EQ(reportsWhenQuiet(spy), 0);

  // One level at a time, as a sync program might make them.
  QDir().mkpath(env.path("palm/Bob"));
  QTest::qWait(300);
  QDir().mkpath(later);
  EXPECT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 1; }, 5000));
  EXPECT_TRUE(watcher.isWatching());
  spy.clear();
  test::writeFile(later + "/plan_dwg.pdb", "p");
  EXPECT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 1; }, 5000));

  spy.clear();
  QDir(env.path("palm/Bob")).removeRecursively();
  EXPECT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 1; }, 5000));
  EXPECT_FALSE(watcher.isWatching());
  // And it is noticed again when it comes back.
  QDir().mkpath(later);
  EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.isWatching(); }, 5000));
}

}  // namespace
}  // namespace tvx
