#include "setup/private_temp_folder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace tvx::setup {

namespace {

// The folder a signal handler removes; one per program. Only what a handler may use: a fixed
// buffer and system calls.
char g_signalFolder[4096];
// The half-written file: set after the name is in place, cleared before it changes.
char g_halfWrittenName[256];
int g_halfWrittenFolder = -1;
volatile std::sig_atomic_t g_halfWrittenSet = 0;

struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// The folder holds only the files taken out of the payload, no sub-folders.
void RemoveOnSignal(int signal) {
  if (g_halfWrittenSet)
    ::unlinkat(g_halfWrittenFolder, g_halfWrittenName, 0);
  const int fd = ::open(g_signalFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char buffer[4096];
    for (int pass = 0; pass < 8; ++pass) {
      ::lseek(fd, 0, SEEK_SET);
      bool removed = false;
      long n = 0;
      while ((n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
        for (long at = 0; at < n;) {
          const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
          const char* name = entry->d_name;
          if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            removed = ::unlinkat(fd, name, 0) == 0 || removed;
          at += entry->d_reclen;
        }
      }
      if (!removed)
        break;
    }
    ::close(fd);
  }
  ::rmdir(g_signalFolder);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void RemoveOnSignals(const QByteArray& folder) {
  if (folder.size() >= static_cast<qsizetype>(sizeof g_signalFolder))
    return;
  std::memcpy(g_signalFolder, folder.constData(), static_cast<std::size_t>(folder.size()) + 1);
  struct sigaction action {};
  action.sa_handler = RemoveOnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void MarkHalfWrittenFile(int folderFd, const QByteArray& name) {
  g_halfWrittenSet = 0;
  if (folderFd < 0 || name.isEmpty() ||
      name.size() >= static_cast<qsizetype>(sizeof g_halfWrittenName))
    return;
  std::memcpy(g_halfWrittenName, name.constData(), static_cast<std::size_t>(name.size()) + 1);
  g_halfWrittenFolder = folderFd;
  g_halfWrittenSet = 1;
}

void ClearHalfWrittenFile() {
  g_halfWrittenSet = 0;
}

std::unique_ptr<PrivateTempFolder> PrivateTempFolder::make() {
  QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/tvxsetup-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    return nullptr;
  // mkdtemp makes it 0700 already; the umask cannot widen that.
  return std::unique_ptr<PrivateTempFolder>(new PrivateTempFolder(QFile::decodeName(pattern)));
}

PrivateTempFolder::~PrivateTempFolder() {
  remove();
}

void PrivateTempFolder::removeOnSignals() {
  if (!path_.isEmpty())
    RemoveOnSignals(QFile::encodeName(path_));
}

void PrivateTempFolder::remove() {
  if (!path_.isEmpty())
    QDir(path_).removeRecursively();
  path_.clear();
}

}  // namespace tvx::setup
