#pragma once
// One installer, updater or uninstaller per product folder at a time, across sessions and
// users: an advisory lock (flock) on a lock file in the folder. The file is private to the user
// who may change the folder (mode 600, in a folder only that user writes), so no other user can
// hold it and stop that user's work. It is made when missing, so an installation that never had
// one gets one, and removed when the lock is let go; the lock ends with the process, also when
// it is killed, and a file left by a killed process is simply taken over.
#include "platform/unique_fd.h"

#include <QString>

namespace tvx::setup {

enum class FolderLockStatus {
  Locked,
  Busy,         // another program holds the folder
  Missing,      // no folder (or a link) stands at the path
  NotWritable,  // this user cannot change the folder, so cannot lock it either
  Refused,      // something other than this user's private lock file stands at its name
  Failed,       // the folder could not be opened or locked
};

class ProductFolderLock {
 public:
  // The lock file's name in the product folder; the updater's packages may never write it.
  static constexpr char kLockFileName[] = ".tvxupdate.lock";

  ProductFolderLock() = default;
  ProductFolderLock(const ProductFolderLock&) = delete;
  ProductFolderLock& operator=(const ProductFolderLock&) = delete;
  ProductFolderLock(ProductFolderLock&& other) noexcept;
  ProductFolderLock& operator=(ProductFolderLock&& other) noexcept;
  ~ProductFolderLock();

  // Takes the lock of the existing folder `folder`, waiting at most `waitMs` for another
  // holder to let go. The path must still name the locked folder once held.
  FolderLockStatus lock(const QString& folder, int waitMs = 0);
  // The same for a folder already open (and judged) as `folder`, which the lock keeps: the
  // folder locked is the one that was judged, whatever its path names meanwhile.
  FolderLockStatus lock(UniqueFd folder, int waitMs = 0);
  // Removes the lock file (when it is still the one held) and lets the lock go.
  void unlock();
  bool held() const { return fileFd_ >= 0; }
  // The open folder while held: the holder may work relative to it.
  int descriptor() const { return folderFd_; }

 private:
  int folderFd_ = -1;
  int fileFd_ = -1;
};

// Whether the lock file in `folder` is one lock() would take over (a private file of this
// user's) and no program holds it now: what a killed holder leaves behind.
bool IsLeftOverLockFile(const QString& folder);

// Text for a refused lock, naming the folder (or the lock file when that is what is wrong).
QString FolderLockText(FolderLockStatus status, const QString& folder);

}  // namespace tvx::setup
