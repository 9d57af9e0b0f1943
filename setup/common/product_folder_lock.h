#pragma once
// One installer, updater or uninstaller per product folder at a time, across sessions and
// users: an advisory lock (flock) on the folder itself, so nothing is added to the install and
// nothing is left behind when the folder is removed. The lock ends with the process, also when
// it is killed.
#include <QString>

namespace tvx::setup {

enum class FolderLockStatus {
  Locked,
  Busy,     // another program holds the folder
  Missing,  // no folder (or a link) stands at the path
  Failed,   // the folder could not be opened or locked
};

class ProductFolderLock {
 public:
  ProductFolderLock() = default;
  ProductFolderLock(const ProductFolderLock&) = delete;
  ProductFolderLock& operator=(const ProductFolderLock&) = delete;
  ProductFolderLock(ProductFolderLock&& other) noexcept;
  ProductFolderLock& operator=(ProductFolderLock&& other) noexcept;
  ~ProductFolderLock();

  // Takes the lock of the existing folder `folder`, waiting at most `waitMs` for another
  // holder to let go. The path must still name the locked folder once held.
  FolderLockStatus lock(const QString& folder, int waitMs = 0);
  void unlock();
  bool held() const { return fd_ >= 0; }
  // The open folder while held: the holder may work relative to it.
  int descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

// Text for a refused lock, naming the folder.
QString FolderLockText(FolderLockStatus status, const QString& folder);

}  // namespace tvx::setup
