#pragma once
// tvxsim's command line: --help and --version, and the arguments the desktop passes (user,
// user's folder, page, drawing name). Unknown options stop the program with the usage.
#include <QStringList>

#include <optional>

namespace tvx::sim {

// Exit statuses of a command line that does not start the window.
inline constexpr int kExitShown = 0;      // --help or --version printed
inline constexpr int kExitBadOption = 2;  // an unknown option: the usage on standard error

struct SimCommandLine {
  QStringList arguments;    // the positional arguments, as the window takes them
  std::optional<int> exit;  // set when the program ends at once with this status
};

// Reads `args` (the program's name first). Prints the help or version on standard output,
// or an unknown option's error and the usage on standard error.
SimCommandLine ReadSimCommandLine(const QStringList& args);

// The usage text: arguments, the table each page opens and the folders the program reads.
QString SimUsageText();

}  // namespace tvx::sim
