#pragma once
// The programs' command lines: every program answers --help and --version, and refuses an
// option it does not know with the reason and its usage.
#include <QCommandLineParser>

#include <optional>

namespace tvx {

// The exit code of a command line that cannot be used.
inline constexpr int kExitBadCommandLine = 2;

// Parses `arguments` (the program file first) with the parser's options; help and version are
// added here. No application object is needed. The run ends here with the exit code when the help
// or the version was asked for (printed on standard output, 0) or the options were refused (the
// reason and the usage on standard error, kExitBadCommandLine); nothing when the program goes on.
// `name` is the program's name in the usage, whatever its file is called.
std::optional<int> ProcessCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                      const QString& name);

// The parser's help text with the program's name in its usage line.
QString UsageText(const QCommandLineParser& parser, const QString& programName);

// Whether the arguments (program file first) ask only for the help or the version, read as far as
// the first argument that is not an option. Such a run needs no display: a window program answers
// it before it makes its application object.
bool AsksForHelpOrVersion(const QStringList& arguments);

// The raw arguments, program file first.
QStringList ArgumentsOf(int argc, char** argv);

}  // namespace tvx
