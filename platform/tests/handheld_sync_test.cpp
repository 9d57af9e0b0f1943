/*
 * Tests HandheldSync against user settings written by RecordSyncUsers or written directly. With no
 * sync root there are no users. Users come in the order they were recorded, and a user's folder
 * defaults to the user's name. Names or folders that would lead out of the root are dropped, and
 * unusable counts give no users. A queued file lands in the user's Install folder and replaces any
 * older copy, while a failed queue leaves that folder as it was. The sync manager counts as
 * running only while a channel under its class name listens.
 */
#include "platform/handheld_sync.h"

#include "platform/instance_channel.h"
#include "platform/tests/fake_sync_manager.h"
#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace tvx {
namespace {

// The settings key the sync data lives under, for tests that write values directly instead of
// through configure.
const QString kCore = QString::fromLatin1(HandheldSync::kCoreKey);

class HandheldSyncTest : public ::testing::Test {
 protected:
  void configure(const QString& root, const QList<QPair<QString, QString>>& users) {
    test::RecordSyncUsers(root, users);
  }

  test::TempEnv env;
};

TEST_F(HandheldSyncTest, WithoutASyncRootThereAreNoUsers) {
  HandheldSync sync;
  EXPECT_TRUE(sync.users().isEmpty());
  EXPECT_TRUE(sync.userFolder("CAD").isEmpty());
  test::writeFile(env.path("plan.dwg.pdb"), "table");
  // The file exists, so UnknownUser here comes from the missing root and not from the file.
  EXPECT_EQ(sync.queueFile("CAD", env.path("plan.dwg.pdb")), SyncStatus::UnknownUser);

  // Users recorded but no root: still none.
  configure(QString(), {{"Ana", {}}});
  // A new object, made after the settings were rewritten.
  EXPECT_TRUE(HandheldSync().users().isEmpty());
}

TEST_F(HandheldSyncTest, UsersComeInRecordedOrderWithTheirFolders) {
  configure(env.path("palm"), {{"Bob", "BobS"}, {"Ana", "AnaB"}, {QString::fromUtf8("Zoë"), {}}});
  HandheldSync sync;
  EXPECT_EQ(sync.users(), QStringList({"Bob", "Ana", QString::fromUtf8("Zoë")}));
  EXPECT_EQ(sync.userFolder("Ana"), env.path("palm/AnaB"));
  // Zoë's folder is null, so RecordSyncUsers writes no folder and the folder is the name itself,
  // below the root.
  EXPECT_EQ(sync.userFolder(QString::fromUtf8("Zoë")), env.path("palm/Zoë"));  // folder = name
  EXPECT_TRUE(sync.userFolder("Carl").isEmpty());
}

TEST_F(HandheldSyncTest, NamesThatWouldEscapeTheRootAreNotUsers) {
  configure(env.path("palm"), {{"../evil", {}},
                               {"a/b", {}},
                               {"..", {}},
                               {".", {}},
                               {"back\\slash", {}},
                               {QString("nul") + QChar(0) + "x", {}},
                               {"new\nline", {}},
                               {QString(300, 'n'), {}},
                               {"Ana", "../../etc"},
                               {"Bob", "/abs"},
                               {"Cid", ""},
                               {"Dee", "Dee"}});
  HandheldSync sync;
  // Of twelve entries only Dee survives. The others are refused for one of these reasons: the name
  // holds a separator, a NUL or a control character; the name is a dot part or 300 characters
  // long; or the folder climbs out of the root, is absolute, or is an empty string. Unlike a null
  // folder, an empty string is written and then refused.
  EXPECT_EQ(sync.users(), QStringList({"Dee"}));
  EXPECT_TRUE(sync.userFolder("Ana").isEmpty());
  test::writeFile(env.path("t.pdb"), "x");
  EXPECT_EQ(sync.queueFile("../evil", env.path("t.pdb")), SyncStatus::UnknownUser);
  // Nothing was created beside the root from the refused name.
  EXPECT_FALSE(QFileInfo::exists(env.path("evil")));
}

TEST_F(HandheldSyncTest, AbsurdUserCountsAreHarmless) {
  // Negative, not a number, empty, and too large for an int: each one must give an empty user
  // list.
  for (const char* count : {"-5", "abc", "", "99999999999"}) {
    // Written straight to the settings: a root and a count, with no User entries.
    SettingsStore().writeText(SettingsRoot::CurrentUser, kCore, "Path", env.path("palm"));
    SettingsStore().writeText(SettingsRoot::CurrentUser, kCore, "UserCount", count);
    EXPECT_TRUE(HandheldSync().users().isEmpty()) << count;
  }
}

TEST_F(HandheldSyncTest, QueuedFileReplacesTheOlderCopyAndLeavesNoTemporaryFile) {
  configure(env.path("palm"), {{"Ana", "AnaB"}});
  HandheldSync sync;
  // The test does not make this folder; queueFile creates Install below the user's folder.
  const QString install = env.path("palm/AnaB/Install");
  test::writeFile(env.path("out/plan.dwg.pdb"), "first");
  ASSERT_EQ(sync.queueFile("Ana", env.path("out/plan.dwg.pdb")), SyncStatus::Ok);
  EXPECT_EQ(test::readFile(install + "/plan.dwg.pdb"), "first");

  test::writeFile(env.path("out/plan.dwg.pdb"), "second, longer");
  ASSERT_EQ(sync.queueFile("Ana", env.path("out/plan.dwg.pdb")), SyncStatus::Ok);
  EXPECT_EQ(test::readFile(install + "/plan.dwg.pdb"), "second, longer");
  // QDir::Hidden lists dot files too, so a leftover hidden temporary copy would show up here.
  EXPECT_EQ(QDir(install).entryList(QDir::Files | QDir::Hidden), QStringList({"plan.dwg.pdb"}));
}

TEST_F(HandheldSyncTest, FailedQueueLeavesTheInstallFolderAsItWas) {
  configure(env.path("palm"), {{"Ana", "AnaB"}});
  HandheldSync sync;
  const QString install = env.path("palm/AnaB/Install");
  test::writeFile(install + "/plan.dwg.pdb", "queued before");
  EXPECT_EQ(sync.queueFile("Ana", env.path("missing/plan.dwg.pdb")), SyncStatus::MissingFile);
  QDir().mkpath(env.path("folder.pdb"));
  // A folder named like a data file is not something to queue, and it gets the same status as a
  // missing file.
  EXPECT_EQ(sync.queueFile("Ana", env.path("folder.pdb")), SyncStatus::MissingFile);
  EXPECT_EQ(test::readFile(install + "/plan.dwg.pdb"), "queued before");
  EXPECT_EQ(QDir(install).entryList(QDir::Files | QDir::Hidden), QStringList({"plan.dwg.pdb"}));

  // An Install folder that cannot be made.
  configure(env.path("palm"), {{"Ana", "Blocked"}});
  test::writeFile(env.path("palm/Blocked"), "a file, not a folder");
  test::writeFile(env.path("t.pdb"), "x");
  EXPECT_EQ(HandheldSync().queueFile("Ana", env.path("t.pdb")), SyncStatus::CopyFailed);
}

TEST_F(HandheldSyncTest, SyncManagerRunsWhileItsChannelAnswers) {
  HandheldSync sync;
  EXPECT_FALSE(sync.isSyncManagerRunning());
  // The fixture makes no application, so this test builds its own before the channel listens.
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  InstanceChannel manager(QString::fromLatin1(HandheldSync::kManagerClass));
  // What the handler returns does not matter; what counts is that the channel is reachable.
  ASSERT_TRUE(manager.listen([](const QByteArray&) { return 0u; }));
  EXPECT_TRUE(sync.isSyncManagerRunning());
  manager.close();
  EXPECT_FALSE(sync.isSyncManagerRunning());
}

}  // namespace
}  // namespace tvx
