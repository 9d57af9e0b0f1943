#include "platform/process_control.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/trusted_folder.h"

namespace tvx {
namespace {

std::vector<std::string> ArgumentBytes(const QStringList& args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const QString& a : args)
    out.push_back(a.toLocal8Bit().toStdString());
  return out;
}

std::optional<pid_t> Spawn(const QString& program, const QStringList& args, bool quietOutput) {
  if (program.isEmpty())
    return std::nullopt;
  SpawnOptions options;
  options.quietOutput = quietOutput;
  return SpawnChild(QFile::encodeName(program).toStdString(), ArgumentBytes(args), options);
}

// The program file a process must run from: its path as the kernel shows it in
// /proc/<pid>/exe, and its identity while the file exists.
struct ProgramFile {
  std::string path;
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;

  explicit ProgramFile(const QString& program) {
    const QFileInfo info(program);
    const QString canonical = info.canonicalFilePath();
    path = QFile::encodeName(canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                                                 : canonical)
               .toStdString();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      known = true;
      dev = st.st_dev;
      ino = st.st_ino;
    }
  }

  // Whether the process runs from this file (also when the file was replaced since it started).
  bool runs(pid_t pid) const {
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    struct stat st {};
    if (known && ::stat(exe.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino)
      return true;
    char link[4096];
    const ssize_t n = ::readlink(exe.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof link)
      return false;
    const std::string target(link, static_cast<size_t>(n));
    return target == path || target == path + " (deleted)";
  }
};

bool OwnedByUs(pid_t pid) {
  struct stat st {};
  const std::string dir = "/proc/" + std::to_string(pid);
  return ::stat(dir.c_str(), &st) == 0 && st.st_uid == ::getuid();
}

std::optional<pid_t> PidOfEntry(const char* name) {
  pid_t pid = 0;
  if (*name == '\0')
    return std::nullopt;
  for (const char* c = name; *c; ++c) {
    if (*c < '0' || *c > '9' || pid > 99999999)
      return std::nullopt;
    pid = pid * 10 + (*c - '0');
  }
  return pid;
}

// Still one of ours and not yet ended (a zombie has no executable left to match).
bool StillRunning(const ProgramFile& file, pid_t pid) {
  return OwnedByUs(pid) && file.runs(pid);
}

// Waits at most `waitMs` until none of `pids` runs from `file`; the ones still running.
QList<qint64> WaitForEnd(const ProgramFile& file, QList<qint64> pids, int waitMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    pids.removeIf([&](qint64 pid) { return !StillRunning(file, static_cast<pid_t>(pid)); });
    if (pids.isEmpty() || Clock::now() >= deadline)
      return pids;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Signals a process only after checking again that it is one of ours, so a number the
// system has given to another process since is left alone.
void SignalIfOurs(const ProgramFile& file, qint64 pid, int sig) {
  if (StillRunning(file, static_cast<pid_t>(pid)))
    ::kill(static_cast<pid_t>(pid), sig);
}

// The value of `name` in the environment a process started with; nothing when unset.
std::optional<std::string> StartingEnvironment(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::string entry;
  const std::string prefix = name + "=";
  while (std::getline(in, entry, '\0'))
    if (entry.compare(0, prefix.size(), prefix) == 0)
      return entry.substr(prefix.size());
  return std::nullopt;
}

std::optional<std::string> OurEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

bool OnOurDisplay(pid_t pid) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (StartingEnvironment(pid, name) != OurEnvironment(name))
      return false;
  return true;
}

// The program file a process runs, as the kernel shows it (" (deleted)" once it was replaced);
// nothing when the process is gone or not ours to look at.
std::optional<std::string> ProgramOf(pid_t pid) {
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  char link[4096];
  const ssize_t n = ::readlink(exe.c_str(), link, sizeof link);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof link)
    return std::nullopt;
  return std::string(link, static_cast<size_t>(n));
}

std::optional<uid_t> OwnerOf(pid_t pid) {
  struct stat st {};
  const std::string dir = "/proc/" + std::to_string(pid);
  if (::stat(dir.c_str(), &st) != 0)
    return std::nullopt;
  return st.st_uid;
}

// Asks each of `pids` to end, waits, then kills what is left.
void EndProcesses(const ProgramFile& file, const QList<qint64>& pids, int waitMs) {
  for (qint64 pid : pids)
    SignalIfOurs(file, pid, SIGTERM);
  const QList<qint64> stubborn = WaitForEnd(file, pids, std::max(waitMs, 0));
  for (qint64 pid : stubborn)
    SignalIfOurs(file, pid, SIGKILL);
  // A killed process is gone at once; the short wait only lets the system catch up.
  WaitForEnd(file, stubborn, 1000);
}

}  // namespace

bool ProcessControl::startDetached(const QString& program, const QStringList& args) {
  const std::optional<pid_t> pid = Spawn(program, args, false);
  if (!pid)
    return false;
  ReapLater(*pid);
  return true;
}

std::uint32_t ProcessControl::runAndWait(const QString& program, const QStringList& args,
                                         int waitMs) {
  const std::optional<pid_t> pid = Spawn(program, args, true);
  if (!pid)
    return 0;
  const std::optional<ChildOutcome> outcome =
      WaitChild(*pid, std::chrono::milliseconds(std::max(waitMs, 0)));
  if (!outcome) {
    ReapLater(*pid);
    return kStillActive;
  }
  if (outcome->kind == ChildOutcome::Kind::Signalled)
    return 128 + static_cast<std::uint32_t>(outcome->status);
  return static_cast<std::uint32_t>(outcome->status);
}

namespace {

// Every process but this one, by id.
std::vector<pid_t> OtherProcesses() {
  std::vector<pid_t> pids;
  DIR* proc = ::opendir("/proc");
  if (!proc)
    return pids;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(proc)) {
    const std::optional<pid_t> pid = PidOfEntry(entry->d_name);
    if (pid && *pid != self)
      pids.push_back(*pid);
  }
  ::closedir(proc);
  return pids;
}

}  // namespace

QList<qint64> ProcessControl::findRunning(const QString& program) const {
  QList<qint64> found;
  if (program.isEmpty())
    return found;
  const ProgramFile file(program);
  for (const pid_t pid : OtherProcesses()) {
    if (StillRunning(file, pid))
      found.append(pid);
  }
  return found;
}

int ProcessControl::endAll(const QString& program, int waitMs) {
  const QList<qint64> pids = findRunning(program);
  if (pids.isEmpty())
    return 0;
  EndProcesses(ProgramFile(program), pids, waitMs);
  return static_cast<int>(pids.size());
}

QList<qint64> ProcessControl::findRunningOnThisDisplay(const QString& program) const {
  QList<qint64> found = findRunning(program);
  found.removeIf([](qint64 pid) { return !OnOurDisplay(static_cast<pid_t>(pid)); });
  return found;
}

int ProcessControl::endAllOnThisDisplay(const QString& program, int waitMs) {
  const QList<qint64> pids = findRunningOnThisDisplay(program);
  if (pids.isEmpty())
    return 0;
  EndProcesses(ProgramFile(program), pids, waitMs);
  return static_cast<int>(pids.size());
}

QList<RunningProgram> ProcessControl::findRunningIn(const QString& folder) const {
  QList<RunningProgram> found;
  const QString clean = QDir::cleanPath(folder);
  if (!QDir::isAbsolutePath(clean) || clean == QLatin1String("/"))
    return found;
  const std::string prefix = QFile::encodeName(clean).toStdString() + '/';
  for (const pid_t pid : OtherProcesses()) {
    const std::optional<std::string> program = ProgramOf(pid);
    const std::optional<uid_t> owner = OwnerOf(pid);
    if (program && owner && program->compare(0, prefix.size(), prefix) == 0)
      found.append({pid, *owner, QFile::decodeName(QByteArray::fromStdString(*program))});
  }
  return found;
}

QString RunningProgramText(const RunningProgram& running) {
  return QStringLiteral("%1 (process %2 of %3)")
      .arg(running.program)
      .arg(running.pid)
      .arg(UserName(running.user));
}

QList<RunningProgram> FakeProcessControl::findRunningIn(const QString& /*folder*/) const {
  return runningIn;
}

QList<qint64> FakeProcessControl::findRunningOnThisDisplay(const QString& program) const {
  return findRunning(program);
}

int FakeProcessControl::endAllOnThisDisplay(const QString& program, int waitMs) {
  return endAll(program, waitMs);
}

bool FakeProcessControl::startDetached(const QString& program, const QStringList& args) {
  if (startFails)
    return false;
  started.append({program, args});
  return true;
}

std::uint32_t FakeProcessControl::runAndWait(const QString& program, const QStringList& args,
                                             int /*waitMs*/) {
  if (startFails)
    return 0;
  started.append({program, args});
  return exitCode;
}

QList<qint64> FakeProcessControl::findRunning(const QString& /*program*/) const {
  return running;
}

int FakeProcessControl::endAll(const QString& program, int /*waitMs*/) {
  ended.append(program);
  const int n = static_cast<int>(running.size());
  running.clear();
  return n;
}

}  // namespace tvx
