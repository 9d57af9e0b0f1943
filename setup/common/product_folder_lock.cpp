#include "setup/common/product_folder_lock.h"

#include "setup/common/path_checks.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tvx::setup {

ProductFolderLock::ProductFolderLock(ProductFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

ProductFolderLock& ProductFolderLock::operator=(ProductFolderLock&& other) noexcept {
  if (this != &other) {
    unlock();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ProductFolderLock::~ProductFolderLock() {
  unlock();
}

void ProductFolderLock::unlock() {
  if (fd_ >= 0)
    ::close(fd_);  // closing the only descriptor lets the lock go
  fd_ = -1;
}

FolderLockStatus ProductFolderLock::lock(const QString& folder, int waitMs) {
  unlock();
  // A trailing "/" would make the last name be followed when it is a link.
  const QByteArray path = QFile::encodeName(WithoutTrailingSlash(folder));
  for (int waited = 0;; waited += 50) {
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
      return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? FolderLockStatus::Missing
                                                                    : FolderLockStatus::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // A folder removed and made again while we waited is another folder: look again.
      struct stat held {}, now {};
      if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &now) == 0 &&
          held.st_dev == now.st_dev && held.st_ino == now.st_ino) {
        fd_ = fd;
        return FolderLockStatus::Locked;
      }
      ::close(fd);
      if (waited >= waitMs)
        return FolderLockStatus::Missing;
    } else {
      const int error = errno;
      ::close(fd);
      if (error != EWOULDBLOCK && error != EINTR)
        return FolderLockStatus::Failed;
      if (waited >= waitMs)
        return FolderLockStatus::Busy;
    }
    QThread::msleep(50);
  }
}

QString FolderLockText(FolderLockStatus status, const QString& folder) {
  switch (status) {
    case FolderLockStatus::Locked:
      return {};
    case FolderLockStatus::Busy:
      return QStringLiteral("another installer, updater or uninstaller is working in ") + folder;
    case FolderLockStatus::Missing:
      return QStringLiteral("no folder stands at ") + folder;
    case FolderLockStatus::Failed:
      break;
  }
  return QStringLiteral("the folder cannot be locked: ") + folder;
}

}  // namespace tvx::setup
