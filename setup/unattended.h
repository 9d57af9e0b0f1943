#pragma once
// The installer without its window, for scripts and tests:
//   tvxsetup --unattended [--folder DIR] [--language English|Español|Português]
//            [--shortcuts desktop,menu,group|none] [--group NAME] [--users all|none|NAME,...]
// It takes the choices the pages would take, in their order, and runs the install.
#include "setup/install_launch.h"
#include "setup/install_start.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

namespace tvx::setup {

enum ExitCode {
  kExitSucceeded = 0,      // the success page
  kExitFailed = 1,         // the failure page
  kExitStartupError = 2,   // the start-up error, or a command line that cannot be used
  kExitFolderRefused = 3,  // the install folder or the program group was refused
  kExitProductRuns = 4,    // the product still runs
  kExitAnotherCopy = 5,    // another installer runs
  kExitCancelled = 6,      // the window was cancelled or closed before any install ran
};

// The exit code of the last run's outcome; none (no run) is kExitCancelled.
int ExitCodeOf(const std::optional<InstallOutcome>& outcome);

struct CommandLine {
  bool unattended = false;
  std::optional<QString> folder;
  int languageIndex = 1;
  ShortcutPlaceChoice shortcuts{true, true, true};  // the boxes start checked
  std::optional<QString> group;
  enum class Users { All, None, Named } users = Users::All;
  QStringList userNames;
};

// The installer's options, for its parser.
void AddInstallerOptions(QCommandLineParser& parser);
// The choices of a parsed command line; nothing, with `error` set, when they cannot be used.
std::optional<CommandLine> ReadCommandLine(const QCommandLineParser& parser, QString& error);
// The options after the program's name; nothing, with `error` set, when they cannot be used.
std::optional<CommandLine> ParseCommandLine(const QStringList& arguments, QString& error);

// Goes through the pages with the command line's choices and runs the install; messages go to
// standard error. Answers the exit code.
int RunUnattended(const CommandLine& options, InstallerStart& start, const RunInstall& run);

}  // namespace tvx::setup
