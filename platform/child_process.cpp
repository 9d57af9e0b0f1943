/*
 * Starts helper programs with posix_spawn and collects their ends with waitpid. SpawnSetup builds
 * the spawn attributes and file actions and frees them when it leaves scope. WaitChild polls
 * without blocking under a steady-clock deadline, and ReapLater hands the wait to a detached
 * thread. RunChild chains these: spawn, a bounded wait, then past the limit a kill of the whole
 * process group and a blocking reap.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

// The calling process's environment, passed unchanged to every child.
extern char** environ;

namespace tvx {
namespace {

// posix_spawn's attribute and file-action objects, released on every path.
struct SpawnSetup {
  posix_spawnattr_t attr{};
  posix_spawn_file_actions_t actions{};
  bool ok = false;

  // ok is set only when both objects were initialised, so the destructor never destroys one that
  // was not; when the second init fails, the first is undone here.
  SpawnSetup() {
    if (posix_spawnattr_init(&attr) != 0)
      return;
    if (posix_spawn_file_actions_init(&actions) != 0) {
      posix_spawnattr_destroy(&attr);
      return;
    }
    ok = true;
  }
  ~SpawnSetup() {
    if (!ok)
      return;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool Prepare(const SpawnOptions& options) {
    // Its own process group, so a timeout ends everything it started.
    short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none;
    sigemptyset(&none);
    // The host program may ignore or block some of these; the child starts clean.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
      sigaddset(&defaults, sig);
    // Process group 0 makes the child's group id equal to its own pid, which RunChild relies on
    // when it kills the negative pid. The empty mask leaves the child blocking no signals.
    if (posix_spawnattr_setflags(&attr, flags) != 0 || posix_spawnattr_setpgroup(&attr, 0) != 0 ||
        posix_spawnattr_setsigmask(&attr, &none) != 0 ||
        posix_spawnattr_setsigdefault(&attr, &defaults) != 0)
      return false;
    if (posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0)
      return false;
    if (options.quietOutput &&
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0)
      return false;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The host's other descriptors (sockets, files) are none of the child's business.
    if (posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) != 0)
      return false;
#endif
    return true;
  }
};

// A status that is neither an exit nor a killing signal, such as a stopped child, is reported as
// Signalled with signal 0.
ChildOutcome OutcomeOf(int wstatus) {
  if (WIFEXITED(wstatus))
    return {ChildOutcome::Kind::Exited, WEXITSTATUS(wstatus)};
  if (WIFSIGNALED(wstatus))
    return {ChildOutcome::Kind::Signalled, WTERMSIG(wstatus)};
  return {ChildOutcome::Kind::Signalled, 0};
}

// Blocks until the child is reaped; retries when a signal interrupts.
int ReapBlocking(pid_t pid) {
  int wstatus = 0;
  // Any failure other than EINTR ends the loop, and the status returned is then still 0.
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  return wstatus;
}

}  // namespace

std::optional<pid_t> SpawnChild(const std::filesystem::path& program,
                                const std::vector<std::string>& args, const SpawnOptions& options) {
  SpawnSetup setup;
  if (!setup.ok || !setup.Prepare(options))
    return std::nullopt;

  // posix_spawn takes mutable char pointers, so argv points into local copies that live until the
  // call returns; argv[0] is the program path and the list ends with a null.
  std::vector<char*> argv;
  std::string argv0 = program.native();
  argv.push_back(argv0.data());
  std::vector<std::string> copies(args);
  for (std::string& a : copies)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ) != 0)
    return std::nullopt;
  return pid;
}

std::optional<ChildOutcome> WaitChild(pid_t pid, std::chrono::milliseconds timeLimit,
                                      const WaitingCall& waiting) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + timeLimit;
  // Poll pauses double from 1 ms while below 20: 1, 2, 4, 8, 16, then 32 ms from there on, each
  // cut short so the last one ends at the deadline.
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    int wstatus = 0;
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid)
      return OutcomeOf(wstatus);
    // A waitpid failure other than an interrupt, such as no such child, is reported as Signalled
    // with status 0 instead of being waited out.
    if (done < 0 && errno != EINTR)
      return ChildOutcome{ChildOutcome::Kind::Signalled, 0};
    const Clock::time_point now = Clock::now();
    if (now >= deadline)
      return std::nullopt;
    if (waiting)
      waiting(std::chrono::duration_cast<std::chrono::milliseconds>(now - started));
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    if (pause < std::chrono::milliseconds(20))
      pause *= 2;
  }
}

void ReapLater(pid_t pid) {
  // One waiting thread per child; it ends when the child does.
  std::thread([pid] { ReapBlocking(pid); }).detach();
}

ChildOutcome RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                      std::chrono::milliseconds timeLimit, const WaitingCall& waiting) {
  // Default options put standard output on /dev/null. A child that cannot start gives the default
  // outcome, NotStarted.
  const std::optional<pid_t> pid = SpawnChild(program, args);
  if (!pid)
    return {};
  if (std::optional<ChildOutcome> outcome = WaitChild(*pid, timeLimit, waiting))
    return *outcome;

  // The group id is the child's own pid, so this reaches only what we started.
  kill(-*pid, SIGKILL);
  // The killed child is reaped before TimedOut is returned, so no zombie remains.
  ReapBlocking(*pid);
  return {ChildOutcome::Kind::TimedOut, 0};
}

}  // namespace tvx
