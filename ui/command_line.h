#pragma once
// The programs' command lines: every program answers --help and --version, and refuses an
// option it does not know, or an argument more than it takes, with the reason and its usage.
// The whole line is checked before any application object is made, so a window program
// answers where there is no display.
#include <QCommandLineParser>

#include <optional>

namespace tvx {

// The exit code of a command line that cannot be used.
inline constexpr int kExitBadCommandLine = 2;

// Positional arguments without a limit.
inline constexpr qsizetype kAnyArgumentCount = -1;

// Parses `arguments` (the program file first) with the parser's options; help and version are
// added here. No application object is needed. The run ends here with the exit code when the help
// or the version was asked for (printed on standard output, 0) or the line was refused: an
// unknown option or more than `maxArguments` positional arguments (the reason and the usage on
// standard error, kExitBadCommandLine); nothing when the program goes on. `name` is the
// program's name in the usage, whatever its file is called; `usageNotes` follow the parser's
// help (folders read, an example).
std::optional<int> ProcessCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                      const QString& name,
                                      qsizetype maxArguments = kAnyArgumentCount,
                                      const QString& usageNotes = QString());

// The parser's help text with the program's name in its usage line.
QString UsageText(const QCommandLineParser& parser, const QString& programName);

// The arguments without the options that Qt's application object takes for itself (-platform,
// -style, -display, ... as "-name" or "--name", with their values), so that a window program can
// check the rest before it makes that object.
QStringList WithoutQtOptions(const QStringList& arguments);

// Whether a window application can be made: a display is named (DISPLAY or WAYLAND_DISPLAY) or
// a window platform chosen (QT_QPA_PLATFORM). Without any, Qt's application object aborts.
bool DisplayAvailable();

// Says on standard error that `name` has no display to show its window on and that the option
// `windowless` runs it without one; answers the exit code to end with, kExitBadCommandLine.
int RefuseWithoutDisplay(const QString& name, const QString& windowless);

// The raw arguments, program file first.
QStringList ArgumentsOf(int argc, char** argv);

}  // namespace tvx
