#pragma once
// Writers of one settings file take turns through an advisory lock (flock) on "<file>.lock",
// a file private to its owner, so no other user can hold it. Its holder removes it as it lets
// go, and a waiter checks that the file it locked is still the one at that name. The lock ends
// with its holder, a killed one too: what a killed holder leaves is an unheld file that the
// next writer simply takes over. The lock file is made and removed in the settings file's
// folder as already opened, never through a path looked up again.
#include "platform/unique_fd.h"

#include <QString>

namespace tvx::settings {

enum class LockStatus { Held, Busy, Denied };

class FileLock {
 public:
  // The lock of `settingsName` in the open folder `folderFd` (kept open by the lock).
  FileLock(int folderFd, const QString& settingsName);
  // The same for a settings file's path, its folder reached by the walk as this user.
  explicit FileLock(const QString& settingsFile);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Removes the lock file while it is still held, then lets go.
  ~FileLock();

  // Waits at most `waitMs` for another holder to let go.
  LockStatus take(int waitMs);

 private:
  UniqueFd folder_;
  QByteArray name_;
  UniqueFd fd_;
};

}  // namespace tvx::settings
