#include "setup/common/product_folder_lock.h"

#include "platform/unique_fd.h"
#include "setup/common/path_checks.h"
#include "setup/common/private_file.h"

#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <utility>

namespace tvx::setup {
namespace {

enum class LockFileOpen { Opened, Gone, NotWritable, Refused, Failed };

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the lock file named in the folder is the open one.
bool NamesFile(int folderFd, int fileFd) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fileFd, &held) == 0 &&
         ::fstatat(folderFd, ProductFolderLock::kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(held, named);
}

// Opens the folder's existing lock file: only a file no one else may open can be the lock.
// Gone when it went between two looks.
LockFileOpen OpenExistingLockFile(int folderFd, UniqueFd& out) {
  switch (
      OpenPrivateFileAt(folderFd, ProductFolderLock::kLockFileName, O_RDONLY | O_NONBLOCK, out)) {
    case PrivateFileOpen::Opened:
      return LockFileOpen::Opened;
    case PrivateFileOpen::Missing:
      return LockFileOpen::Gone;
    case PrivateFileOpen::NotRegular:
    case PrivateFileOpen::NotPrivate:
      return LockFileOpen::Refused;
    case PrivateFileOpen::Failed:
      break;
  }
  return LockFileOpen::Failed;
}

// Opens the folder's lock file, making it when missing.
LockFileOpen OpenLockFile(int folderFd, UniqueFd& out) {
  out = UniqueFd(::openat(folderFd, ProductFolderLock::kLockFileName,
                          O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.ok())
    return LockFileOpen::Opened;
  if (errno == ENOENT)
    return LockFileOpen::Gone;  // the folder itself went
  if (errno == EACCES || errno == EPERM || errno == EROFS)
    return LockFileOpen::NotWritable;
  if (errno != EEXIST)
    return LockFileOpen::Failed;
  return OpenExistingLockFile(folderFd, out);
}

// One try at the open folder's lock file: Locked (`file` holds it), or why not; Gone when the
// file went between two looks.
enum class LockTry { Locked, Gone, Busy, NotWritable, Refused, Failed };

LockTry TryLockAt(int folderFd, UniqueFd& file) {
  // Asked first: a lock file of the user who may write here is no business of anyone else's.
  if (::faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
    return errno == EACCES || errno == EPERM || errno == EROFS ? LockTry::NotWritable
                                                               : LockTry::Failed;
  switch (OpenLockFile(folderFd, file)) {
    case LockFileOpen::Opened:
      break;
    case LockFileOpen::Gone:
      return LockTry::Gone;
    case LockFileOpen::NotWritable:
      return LockTry::NotWritable;
    case LockFileOpen::Refused:
      return LockTry::Refused;
    case LockFileOpen::Failed:
      return LockTry::Failed;
  }
  if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0)
    return LockTry::Locked;
  return errno == EWOULDBLOCK || errno == EINTR ? LockTry::Busy : LockTry::Failed;
}

FolderLockStatus StatusOf(LockTry tried) {
  switch (tried) {
    case LockTry::Locked:
      return FolderLockStatus::Locked;
    case LockTry::Busy:
      return FolderLockStatus::Busy;
    case LockTry::Gone:
      return FolderLockStatus::Missing;
    case LockTry::NotWritable:
      return FolderLockStatus::NotWritable;
    case LockTry::Refused:
      return FolderLockStatus::Refused;
    case LockTry::Failed:
      break;
  }
  return FolderLockStatus::Failed;
}

// Whether the open folder was removed from its file system.
bool Unlinked(int folderFd) {
  struct stat st {};
  return ::fstat(folderFd, &st) != 0 || st.st_nlink == 0;
}

}  // namespace

ProductFolderLock::ProductFolderLock(ProductFolderLock&& other) noexcept
    : folderFd_(std::exchange(other.folderFd_, -1)), fileFd_(std::exchange(other.fileFd_, -1)) {}

ProductFolderLock& ProductFolderLock::operator=(ProductFolderLock&& other) noexcept {
  if (this != &other) {
    unlock();
    folderFd_ = std::exchange(other.folderFd_, -1);
    fileFd_ = std::exchange(other.fileFd_, -1);
  }
  return *this;
}

ProductFolderLock::~ProductFolderLock() {
  unlock();
}

void ProductFolderLock::unlock() {
  if (fileFd_ >= 0) {
    // Removed while still held, so no one takes a lock on a file about to go. A file of a later
    // holder (ours was already removed with the folder's contents) stays.
    if (NamesFile(folderFd_, fileFd_))
      ::unlinkat(folderFd_, kLockFileName, 0);
    ::close(fileFd_);  // closing the only descriptor lets the lock go
  }
  if (folderFd_ >= 0)
    ::close(folderFd_);
  fileFd_ = -1;
  folderFd_ = -1;
}

FolderLockStatus ProductFolderLock::lock(const QString& folder, int waitMs) {
  unlock();
  // A trailing "/" would make the last name be followed when it is a link.
  const QByteArray path = QFile::encodeName(WithoutTrailingSlash(folder));
  for (int waited = 0;;) {
    UniqueFd dir(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.ok())
      return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? FolderLockStatus::Missing
                                                                   : FolderLockStatus::Failed;
    UniqueFd file;
    const LockTry tried = TryLockAt(dir.get(), file);
    if (tried == LockTry::Gone)
      continue;  // its holder removed it as it let go: the next look finds the current one
    if (tried == LockTry::Locked) {
      // A folder removed and made again while we waited is another folder: look again.
      struct stat held {};
      struct stat now {};
      const bool sameFolder = ::fstat(dir.get(), &held) == 0 &&
                              ::lstat(path.constData(), &now) == 0 && SameFile(held, now);
      if (sameFolder && NamesFile(dir.get(), file.get())) {
        folderFd_ = dir.release();
        fileFd_ = file.release();
        return FolderLockStatus::Locked;
      }
      if (sameFolder)
        continue;  // the holder before us removed the file we locked: take the current one
      if (waited >= waitMs)
        return FolderLockStatus::Missing;
    } else if (tried != LockTry::Busy || waited >= waitMs) {
      return StatusOf(tried);
    }
    QThread::msleep(50);
    waited += 50;
  }
}

FolderLockStatus ProductFolderLock::lock(UniqueFd folder, int waitMs) {
  unlock();
  if (!folder.ok())
    return FolderLockStatus::Missing;
  for (int waited = 0;;) {
    UniqueFd file;
    const LockTry tried = TryLockAt(folder.get(), file);
    if (tried == LockTry::Gone ||
        (tried == LockTry::Locked && !NamesFile(folder.get(), file.get()))) {
      // The holder before us removed the file as it let go: take the current one, unless the
      // folder itself went.
      if (Unlinked(folder.get()))
        return FolderLockStatus::Missing;
      continue;
    }
    if (tried == LockTry::Locked) {
      folderFd_ = folder.release();
      fileFd_ = file.release();
      return FolderLockStatus::Locked;
    }
    if (tried != LockTry::Busy || waited >= waitMs)
      return StatusOf(tried);
    QThread::msleep(50);
    waited += 50;
  }
}

bool IsLeftOverLockFile(const QString& folder) {
  const UniqueFd dir(::open(QFile::encodeName(WithoutTrailingSlash(folder)).constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  UniqueFd file;
  // Only looked at: a shared lock, let go on return, shows whether anyone holds it.
  return dir.ok() && OpenExistingLockFile(dir.get(), file) == LockFileOpen::Opened &&
         ::flock(file.get(), LOCK_SH | LOCK_NB) == 0;
}

QString FolderLockText(FolderLockStatus status, const QString& folder) {
  switch (status) {
    case FolderLockStatus::Locked:
      return {};
    case FolderLockStatus::Busy:
      return QStringLiteral("another installer, updater or uninstaller is working in ") + folder;
    case FolderLockStatus::Missing:
      return QStringLiteral("no folder stands at ") + folder;
    case FolderLockStatus::NotWritable:
      return QStringLiteral("this user cannot change the folder ") + folder;
    case FolderLockStatus::Refused:
      return QStringLiteral("the lock file is not a private file of this user's: ") +
             WithTrailingSlash(folder) + QLatin1String(ProductFolderLock::kLockFileName);
    case FolderLockStatus::Failed:
      break;
  }
  return QStringLiteral("the folder cannot be locked: ") + folder;
}

}  // namespace tvx::setup
