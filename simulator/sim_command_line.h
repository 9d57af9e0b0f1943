#pragma once
// tvxsim's command line: --help and --version, and the arguments the desktop passes (user,
// user's folder, page, drawing name). An unknown option or a fifth argument stops the program
// with the usage.
#include <QStringList>

#include <optional>

namespace tvx::sim {

// User, folder, page and drawing name.
inline constexpr qsizetype kMaxArguments = 4;

struct SimCommandLine {
  QStringList arguments;    // the positional arguments, as the window takes them
  std::optional<int> exit;  // set when the program ends at once with this status
};

// Reads `args` (the program's name first; Qt's own options already taken out). Needs no
// application object. Prints the help or version on standard output (exit 0), or the refusal
// and the usage on standard error (exit kExitBadCommandLine).
SimCommandLine ReadSimCommandLine(const QStringList& args);

}  // namespace tvx::sim
