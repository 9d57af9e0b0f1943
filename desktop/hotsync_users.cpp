/*
 * Turns the sync software's user list into the user box's entries and derives a user's folders
 * from it. A stored position is checked against the box size, and the Install and Backup folders
 * are built from the user folder with a trailing slash. Orphan side files are deleted by matching
 * their names against the caller's project test.
 */
#include "desktop/hotsync_users.h"

#include "platform/handheld_sync.h"
#include "platform/places.h"

#include <QDir>
#include <QFile>

namespace tvx {

UserBoxEntries MakeUserBoxEntries(const QStringList& syncUsers) {
  UserBoxEntries box;
  box.names = syncUsers;
  box.enabled = !syncUsers.isEmpty();
  if (!box.enabled)
    box.names = {QString::fromLatin1(kNoUserEntry)};
  return box;
}

int ChosenUserPosition(int stored, int count) {
  if (count <= 0)
    return -1;
  // With 3 users a stored 5 or -1 selects position 0; with no users the result is -1, no
  // selection.
  return stored >= 0 && stored < count ? stored : 0;
}

QString UserFolderFor(bool realUser, const QString& userName, const HandheldSync& sync) {
  if (!realUser)
    return Places::defaultFolder();
  return sync.userFolder(userName);
}

static QString SubFolder(const QString& userFolder, const char* name) {
  if (userFolder.isEmpty())
    return {};
  return QDir(userFolder).filePath(QString::fromLatin1(name)) + u'/';
}

QString InstallFolderOf(const QString& userFolder) {
  return SubFolder(userFolder, "Install");
}

QString BackupFolderOf(const QString& userFolder) {
  return SubFolder(userFolder, "Backup");
}

QString SideFileFolderFor(const QString& userName) {
  return HandheldSync::sideFileFolder(userName);
}

QStringList DeleteOrphanSideFiles(const QString& folder,
                                  const std::function<bool(const QString&)>& isKnownProject) {
  QStringList deleted;
  if (folder.isEmpty())
    return deleted;
  QDir dir(folder);
  dir.setNameFilters({QStringLiteral("*.csx")});
  dir.setFilter(QDir::Files | QDir::Hidden);
  for (const QString& file : dir.entryList()) {
    // The name with the first ".csx" removed, as the side file was named.
    QString project = file;
    // For "plan.csx.csx" only the first match goes, leaving "plan.csx".
    project.remove(project.indexOf(QLatin1String(".csx"), 0, Qt::CaseInsensitive), 4);
    // An empty test counts no project as known, so every side file is deleted; a name is listed
    // only once its file was actually removed.
    if (isKnownProject && isKnownProject(project))
      continue;
    if (QFile::remove(dir.filePath(file)))
      deleted << project;
  }
  return deleted;
}

}  // namespace tvx
