#include "platform/settings_lock.h"

#include "platform/trusted_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace tvx::settings {
namespace {

// Whether the open lock file is still the one at its name: a holder before us may have removed
// it as the settings file went.
bool StillNamed(int fd, int folderFd, const QByteArray& name) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 &&
         ::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

QByteArray LockName(const QString& settingsName) {
  return QFile::encodeName(settingsName + QStringLiteral(".lock"));
}

}  // namespace

FileLock::FileLock(int folderFd, const QString& settingsName)
    : folder_(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0)), name_(LockName(settingsName)) {}

FileLock::FileLock(const QString& settingsFile)
    : name_(LockName(QFileInfo(settingsFile).fileName())) {
  TrustedFolder folder = OpenTrustedFolder(QFileInfo(settingsFile).absolutePath(), ::geteuid());
  if (folder.ok())
    folder_ = std::move(folder.fd);
}

LockStatus FileLock::take(int waitMs) {
  if (!folder_.ok())
    return LockStatus::Denied;
  for (int waited = 0;;) {
    UniqueFd fd(::openat(folder_.get(), name_.constData(),
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
      return LockStatus::Denied;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      if (StillNamed(fd.get(), folder_.get(), name_)) {
        fd_ = std::move(fd);
        return LockStatus::Held;
      }
      continue;  // taken over a file that went meanwhile: the next look finds the current one
    }
    if (errno != EWOULDBLOCK && errno != EINTR)
      return LockStatus::Denied;
    if (waited >= waitMs)
      return LockStatus::Busy;
    QThread::msleep(20);
    waited += 20;
  }
}

FileLock::~FileLock() {
  if (fd_.ok() && StillNamed(fd_.get(), folder_.get(), name_))
    ::unlinkat(folder_.get(), name_.constData(), 0);
}

}  // namespace tvx::settings
