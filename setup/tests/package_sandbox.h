#pragma once
// The real installer package run as a user runs it, with HOME, the XDG folders, TMPDIR and the
// machine's program folder in one temporary folder. The test program itself takes the same
// environment, so the settings it reads back and the channels it opens are the child's.
// Tests and the installer benchmark share it.
#include "platform/settings_store.h"
#include "platform/zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tvx::test {

inline const QString kPackage = QStringLiteral(TVX_BUILD_DIR "/package/tvxsetup");
inline const QString kStub = QStringLiteral(TVX_BUILD_DIR "/setup/tvxsetup-stub");
inline const QString kProduct = QStringLiteral("Tarvix CAD for Palm");

// Whether the stub carries the install run; without it every install fails by design.
constexpr bool kInstallRunBuilt =
#ifdef TVX_INSTALL_RUN_BUILT
    true;
#else
    false;
#endif

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

struct ProcessResult {
  int code = -1;  // -1: crashed or did not end in time
  QString out;
  QString err;
};

// A user who is not root, for per-user installs in a test run as root.
inline constexpr uid_t kOtherUser = 65534;
inline constexpr gid_t kOtherGroup = 65534;

// Root installs for the machine, so a per-user install is made by another user: a test run as
// root takes that user's identity (real and effective, root kept as the saved id) while it
// lives; the programs it starts are that user through and through.
class OtherUserIdentity {
 public:
  explicit OtherUserIdentity(bool take) {
    if (!take || ::geteuid() != 0)
      return;
    groups_.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
    groups_.resize(
        static_cast<std::size_t>(::getgroups(static_cast<int>(groups_.size()), groups_.data())));
    taken_ = ::setgroups(0, nullptr) == 0 && ::setresgid(kOtherGroup, kOtherGroup, 0) == 0 &&
             ::setresuid(kOtherUser, kOtherUser, 0) == 0;
  }
  ~OtherUserIdentity() {
    if (!taken_)
      return;
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 ||
        ::setgroups(groups_.size(), groups_.data()) != 0)
      std::abort();  // the rest of the tests must not run as someone else
  }
  OtherUserIdentity(const OtherUserIdentity&) = delete;
  OtherUserIdentity& operator=(const OtherUserIdentity&) = delete;

 private:
  std::vector<gid_t> groups_;
  bool taken_ = false;
};

class Sandbox {
 public:
  // `machine`: run as root, the install is the machine's; else the user's, made as another
  // user when the test runs as root (and XDG_CONFIG_DIRS lies below a regular file, so no
  // machine settings could be written either).
  explicit Sandbox(bool machine) : identity_(!machine) {
    const QString r = dir_.path();
    for (const char* sub :
         {"home/.config", "home/.local/share", "home/.cache", "usr/share", "tmp", "opt", "run"})
      QDir(r).mkpath(QLatin1String(sub));
    QFile::setPermissions(r + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString configDirs = r + "/etc/xdg";
    if (machine) {
      QDir().mkpath(configDirs);
    } else {
      WriteAll(r + "/blocker", "a file where a folder would go");
      configDirs = r + "/blocker/xdg";
    }
    vars_ = {{"HOME", r + "/home"},
             {"XDG_CONFIG_HOME", r + "/home/.config"},
             {"XDG_DATA_HOME", r + "/home/.local/share"},
             {"XDG_CACHE_HOME", r + "/home/.cache"},
             {"XDG_CONFIG_DIRS", configDirs},
             {"XDG_DATA_DIRS", r + "/usr/share"},
             {"XDG_RUNTIME_DIR", r + "/run"},
             {"TMPDIR", r + "/tmp"},
             {"TVX_PROGRAM_FILES", r + "/opt"},
             {"QT_QPA_PLATFORM", "offscreen"}};
    for (const auto& [name, value] : vars_) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<QByteArray>(old) : std::nullopt});
      qputenv(name, QFile::encodeName(value));
    }
    for (const char* name : {"XDG_DESKTOP_DIR", "DISPLAY", "WAYLAND_DISPLAY"}) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<QByteArray>(old) : std::nullopt});
      qunsetenv(name);
    }
  }
  ~Sandbox() {
    for (const auto& [name, value] : saved_) {
      if (value)
        qputenv(name, *value);
      else
        qunsetenv(name);
    }
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  QString root() const { return dir_.path(); }
  // Everyone may enter the sandbox, as everyone may enter / on a real machine.
  bool openToEveryone() const {
    return QFile::setPermissions(root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::ExeOther);
  }
  QString path(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }

  // Runs a program in this environment; the event loop turns meanwhile, so channels this
  // process listens on answer.
  static ProcessResult Run(const QString& program, const QStringList& args, int timeoutMs = 60000) {
    return RunWith(QProcessEnvironment::systemEnvironment(), program, args, timeoutMs);
  }

  // The same with an environment of the caller's, and a working folder when one is given.
  static ProcessResult RunWith(const QProcessEnvironment& env, const QString& program,
                               const QStringList& args, int timeoutMs = 60000,
                               const QString& workingFolder = {}) {
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
      p.setWorkingDirectory(workingFolder);
    p.start(program, args);
    ProcessResult r;
    if (!p.waitForStarted(10000))
      return r;
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      p.waitForFinished(20);
    }
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(5000);
      return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
  }

 private:
  OtherUserIdentity identity_;  // first in, last out: the folder is made and removed as that user
  QTemporaryDir dir_;
  std::vector<std::pair<const char*, QString>> vars_;
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// Each entry below `root` with its type, mode, size, change time and inode: any write or
// replacement shows, without reading a large installation's bytes.
inline std::map<QString, QByteArray> Fingerprint(const QString& root) {
  std::map<QString, QByteArray> out;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    out[path] = QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(qint64(st.st_size)) +
                ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
                QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' +
                QByteArray::number(qulonglong(st.st_ino));
  }
  return out;
}

}  // namespace tvx::test
