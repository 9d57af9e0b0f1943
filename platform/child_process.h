// Starts helper programs with an argument list (never through a shell), waits
// for them within a time limit and reaps those left running. Standard C++ and
// POSIX only, so the converter library can link it as well as the programs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tvx {

struct ChildOutcome {
  enum class Kind { Exited, Signalled, TimedOut, NotStarted };
  Kind kind = Kind::NotStarted;
  int status = 0;  // exit status, or the signal's number
};

struct SpawnOptions {
  // Standard output on /dev/null instead of ours (standard input always is).
  bool quietOutput = true;
};

// Starts `program` (a path; no search) with `args` as argv[1] onwards, in a
// process group of its own, with the host's signal settings reset and its
// other descriptors closed. The child's pid, or nothing when it could not start.
std::optional<pid_t> SpawnChild(const std::filesystem::path& program,
                                const std::vector<std::string>& args,
                                const SpawnOptions& options = {});

// Called between looks at a waited-for child with the time spent so far, so
// the caller's window can stay alive meanwhile.
using WaitingCall = std::function<void(std::chrono::milliseconds spent)>;

// Waits at most `timeLimit` for a child of ours to end; nothing while it runs.
std::optional<ChildOutcome> WaitChild(pid_t pid, std::chrono::milliseconds timeLimit,
                                      const WaitingCall& waiting = {});

// Lets a child run on; its exit is collected in the background, so it never
// lingers as a zombie.
void ReapLater(pid_t pid);

// Starts `program` with `args`, standard output on /dev/null, standard error
// shared with ours. Past `timeLimit` the child and anything it started in its
// process group are killed.
ChildOutcome RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                      std::chrono::milliseconds timeLimit, const WaitingCall& waiting = {});

}  // namespace tvx
