/*
 * Tests the helpers behind the HotSync user box and its folders. These cover the entries shown for
 * a list of user names, the fallback for a stored user position, and the paths of a user's own,
 * Install, Backup and side-file folders. The path tests read users through a HandheldSync over a
 * SettingsStore seeded under HandheldSync::kCoreKey. The last test covers removal of side files
 * whose drawing is no longer known.
 */
#include "desktop/hotsync_users.h"
#include "desktop/tests/desk_test_env.h"
#include "platform/handheld_sync.h"
#include "platform/places.h"

#include <QDir>
#include <QFile>

namespace tvx {
namespace {

TEST(HotSyncUsers, UserBoxEntries) {
  // With no users the box shows a single disabled "CAD" entry. Given names keep their order and
  // are not sorted.
  const UserBoxEntries none = MakeUserBoxEntries({});
  EXPECT_EQ(none.names, QStringList{QStringLiteral("CAD")});
  EXPECT_FALSE(none.enabled);

  const UserBoxEntries two = MakeUserBoxEntries({QStringLiteral("Bob"), QStringLiteral("Ana")});
  EXPECT_EQ(two.names, (QStringList{QStringLiteral("Bob"), QStringLiteral("Ana")}));
  EXPECT_TRUE(two.enabled);
}

TEST(HotSyncUsers, StoredPositionOutsideTheListFallsBackToTheFirstUser) {
  struct Case {
    int stored, count, chosen;
  };
  // A stored position inside [0, count) is kept and anything else gives 0. With no users at all
  // the result is -1; for example, 57 of 3 gives 0 and 0 of 0 gives -1.
  const Case cases[] = {{1, 2, 1},  {0, 2, 0}, {2, 2, 0}, {57, 3, 0},
                        {-1, 3, 0}, {0, 1, 0}, {3, 1, 0}, {0, 0, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(ChosenUserPosition(c.stored, c.count), c.chosen) << c.stored << " of " << c.count;
}

TEST(HotSyncUsers, FoldersOfAUser) {
  QTemporaryDir dir;
  SettingsStore store(dir.filePath(QStringLiteral("u.reg")), dir.filePath(QStringLiteral("m.reg")),
                      dir.filePath(QStringLiteral("c.reg")));
  const QString core = QString::fromLatin1(HandheldSync::kCoreKey);
  // The user's folder is Path joined with UserFolder0 ("Palm/AnaB"), not with the user name.
  store.writeText(SettingsRoot::CurrentUser, core, QStringLiteral("Path"), dir.filePath("Palm"));
  store.writeText(SettingsRoot::CurrentUser, core, QStringLiteral("UserCount"),
                  QStringLiteral("1"));
  store.writeText(SettingsRoot::CurrentUser, core, QStringLiteral("User0"), QStringLiteral("Ana"));
  store.writeText(SettingsRoot::CurrentUser, core, QStringLiteral("UserFolder0"),
                  QStringLiteral("AnaB"));
  HandheldSync sync(store);

  // A name not among the stored users gives an empty path. Without HotSync users (false) the
  // default folder comes back whatever the name.
  EXPECT_EQ(UserFolderFor(true, QStringLiteral("Ana"), sync), dir.filePath("Palm/AnaB"));
  EXPECT_EQ(UserFolderFor(true, QStringLiteral("Nobody"), sync), QString());
  EXPECT_EQ(UserFolderFor(false, QStringLiteral("CAD"), sync), Places::defaultFolder());

  // Install and Backup paths end with a slash so file names can be appended directly.
  EXPECT_EQ(InstallFolderOf(dir.filePath("Palm/AnaB")), dir.filePath("Palm/AnaB/Install/"));
  EXPECT_EQ(BackupFolderOf(dir.filePath("Palm/AnaB")), dir.filePath("Palm/AnaB/Backup/"));
  // An unknown user's folder never turns into the file system's root.
  EXPECT_EQ(InstallFolderOf(QString()), QString());
  EXPECT_EQ(BackupFolderOf(QString()), QString());

  // Side-file folders sit under Places::simfileFolder() by user name. ".." and an empty name give
  // an empty path, which keeps the result inside that folder.
  EXPECT_EQ(SideFileFolderFor(QStringLiteral("CAD")), Places::simfileFolder() + "/CAD/");
  EXPECT_EQ(SideFileFolderFor(QStringLiteral("..")), QString());
  EXPECT_EQ(SideFileFolderFor(QString()), QString());
}

TEST(HotSyncUsers, OrphanSideFilesAreDeleted) {
  QTemporaryDir dir;
  const QString folder = dir.path() + u'/';
  // Only regular files ending in .csx are candidates. Each one is kept when the predicate knows
  // its name without ".csx". Here the predicate matches whatever the case, so "Keep.DXF.csx"
  // survives.
  for (const char* name : {"plan.dwg.csx", "gone.dxf.csx", "Keep.DXF.csx", "notes.txt"})
    ASSERT_TRUE(test::WriteFile(folder + QString::fromLatin1(name), 3));
  QDir().mkpath(folder + QStringLiteral("sub.csx"));

  const QStringList known = {QStringLiteral("plan.dwg"), QStringLiteral("keep.dxf")};
  const QStringList deleted = DeleteOrphanSideFiles(
      folder, [&](const QString& n) { return known.contains(n, Qt::CaseInsensitive); });
  // The returned list names each deleted drawing without the .csx ending. The folder sub.csx and
  // notes.txt are not touched.
  EXPECT_EQ(deleted, QStringList{QStringLiteral("gone.dxf")});
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("plan.dwg.csx")));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Keep.DXF.csx")));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("gone.dxf.csx")));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("notes.txt")));
  EXPECT_TRUE(QDir(folder + QStringLiteral("sub.csx")).exists());

  // No folder (no user): nothing is touched.
  EXPECT_TRUE(DeleteOrphanSideFiles(QString(), nullptr).isEmpty());
}

}  // namespace
}  // namespace tvx
