// Runs a helper program with an argument list (never through a shell) and
// waits for it within a time limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tvx::cadconverter {

struct ChildOutcome {
  enum class Kind { Exited, Signalled, TimedOut, NotStarted };
  Kind kind = Kind::NotStarted;
  int status = 0;  // exit status, or the signal's number
};

// Starts `program` with `args` (argv[1] onwards), standard input and output on
// /dev/null, standard error shared with ours. Past `timeLimit` the child and
// anything it started in its process group are killed.
ChildOutcome RunChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                      std::chrono::milliseconds timeLimit);

}  // namespace tvx::cadconverter
