#pragma once
// The handheld sync software's users, their folders and the install queue, in place of the
// Palm Desktop user-data and install-aide libraries. The sync software records under
// "Software\U.S. Robotics\Pilot Desktop\Core" of the user settings:
//   Path            the sync root folder (absolute)
//   UserCount       the number of users, decimal
//   User<i>         the name of user i (i from 0), in the order the sync software reports them
//   UserFolder<i>   the user's own folder below the root; the user name when absent
// With no root recorded there are no users.
#include "platform/settings_store.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tvx {

enum class SyncStatus {
  Ok,
  UnknownUser,  // no such user, or a name or folder that cannot be a path component
  MissingFile,  // the file to queue cannot be read
  CopyFailed,   // the Install folder or the copy could not be written
};

class HandheldSync {
 public:
  static constexpr const char* kCoreKey = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
  // The window class under which the sync manager announces itself.
  static constexpr const char* kManagerClass = "KittyHawk";

  explicit HandheldSync(SettingsStore store = SettingsStore());

  // The users with valid names, in the recorded order; empty without a sync root.
  QStringList users() const;
  // Root joined with the user's own folder; empty for an unknown or invalid user.
  QString userFolder(const QString& user) const;
  // Copies `path` into the user's Install folder for the next sync: written under a
  // temporary name in that folder, then renamed over any older copy.
  SyncStatus queueFile(const QString& user, const QString& path) const;
  bool isSyncManagerRunning() const;

  // A name that may safely become one path component: not empty, not "." or "..", no
  // separator ("/" or "\"), no NUL or other control character, at most 255 bytes.
  static bool isSafePathComponent(const QString& name);
  // Simfile/<user>/ under the user's data, where a user's side files lie; empty for a
  // name that cannot safely be a path component.
  static QString sideFileFolder(const QString& userName);

 private:
  struct User {
    QString name;
    QString folder;
  };
  std::optional<User> findUser(const QString& name) const;
  QList<User> readUsers() const;
  QString root() const;

  SettingsStore store_;
};

// Copies a file into `folder` as `name` by temporary name and rename, so a reader never sees
// a half-written file and an older copy is replaced at once.
SyncStatus copyIntoFolder(const QString& source, const QString& folder, const QString& name);

}  // namespace tvx
