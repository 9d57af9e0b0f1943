#include "platform/settings_lock.h"

#include <QFile>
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
bool StillNamed(int fd, const QByteArray& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

FileLock::FileLock(QString settingsFile)
    : path_(std::move(settingsFile) + QStringLiteral(".lock")) {}

LockStatus FileLock::take(int waitMs) {
  const QByteArray path = QFile::encodeName(path_);
  for (int waited = 0;;) {
    UniqueFd fd(::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.ok())
      return LockStatus::Denied;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      if (StillNamed(fd.get(), path)) {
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
  if (fd_.ok() && StillNamed(fd_.get(), QFile::encodeName(path_)))
    ::unlink(QFile::encodeName(path_).constData());
}

}  // namespace tvx::settings
