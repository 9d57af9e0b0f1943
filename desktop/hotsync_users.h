#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tvx {

class HandheldSync;

// Shown in the user box when the sync software knows no user.
inline constexpr char kNoUserEntry[] = "CAD";

struct UserBoxEntries {
  QStringList names;
  bool enabled = false;  // false: no HotSync user, the Default folder is used
};

// The users in the order the sync software reports them; the single disabled
// entry "CAD" when there is none.
UserBoxEntries MakeUserBoxEntries(const QStringList& syncUsers);

// Position to select for a stored one: a position outside the list falls back
// to the first user, so a name is always chosen while the box is enabled.
int ChosenUserPosition(int stored, int count);

// A real user's folder from the sync software, or the Default folder of the
// user's data when there is no user. Empty when the user is unknown.
QString UserFolderFor(bool realUser, const QString& userName, const HandheldSync& sync);

// Folder + "/Install/" and + "/Backup/"; empty for an empty user folder, so
// nothing is ever listed or written at the file system's root.
QString InstallFolderOf(const QString& userFolder);
QString BackupFolderOf(const QString& userFolder);

// Simfile/<user>/ under the user's data, where the simulator's side files lie.
QString SideFileFolderFor(const QString& userName);

// Deletes the side files (".csx") of `folder` whose project is not known;
// a file in use stays quietly. Returns the names deleted.
QStringList DeleteOrphanSideFiles(const QString& folder,
                                  const std::function<bool(const QString&)>& isKnownProject);

}  // namespace tvx
