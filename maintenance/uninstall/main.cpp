// tvxremove [--silent] [--remove-user-data] LOG   (also --help, --version)
// Removes the installation that the install log LOG describes. With --silent no window shows:
// the removal runs at once, what stays is named on standard error, and the exit code is 0 when
// everything the log lists is gone, else 1.
#include "engine/message_numbers.h"
#include "maintenance/uninstall/removal_guard.h"
#include "maintenance/uninstall/uninstall_system.h"
#include "maintenance/uninstall/uninstall_window.h"
#include "platform/desktop_places.h"
#include "platform/process_control.h"
#include "setup/common/caller_environment.h"
#include "ui/command_line.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>

#include <unistd.h>

using namespace tvx;

namespace {

void PrintLeft(const QStringList& left) {
  for (const QString& line : left)
    std::fprintf(stderr, "tvxremove: left %s\n", line.toLocal8Bit().constData());
}

// The start, once the folder is locked and left wholly one version; `problem` when it cannot be
// or the log is not this user's to act on.
UninstallStart GuardedStart(const QString& log, SettingsStore& settings, bool machine,
                            const ProcessControl& processes, RemovalGuard& guard) {
  UninstallStart start =
      OpenUninstall(log, QCoreApplication::applicationDirPath(), settings, machine);
  if (start.state == StartState::Refused)
    guard.problem = start.problem;
  if (start.state != StartState::Ready)
    return start;
  guard = GuardRemoval(start, settings, processes);
  if (guard.logChanged)
    start = OpenUninstall(log, QCoreApplication::applicationDirPath(), settings, machine);
  return start;
}

int Silent(UninstallStart start, const RemovalGuard& guard, SettingsStore& settings,
           const UninstallSystem& system, bool removeUserData) {
  if (!guard.problem.isEmpty()) {
    std::fprintf(stderr, "tvxremove: %s\n", guard.problem.toLocal8Bit().constData());
    return 1;
  }
  if (start.state != StartState::Ready) {
    const QString corrupt =
        UninstallText(start.languageFile, tvx::message::installer::kUninstallLogDamaged);
    std::fprintf(stderr, "tvxremove: %s\n",
                 (start.state == StartState::BadLog && !corrupt.isEmpty()
                      ? corrupt
                      : QStringLiteral("Some error ocurred."))
                     .toLocal8Bit()
                     .constData());
    return 1;
  }
  // Read now: a complete removal deletes the language file with the rest.
  const QString success =
      UninstallText(start.languageFile, tvx::message::installer::kUninstallSucceeded);
  const QString failure =
      UninstallText(start.languageFile, tvx::message::installer::kUninstallFailed);
  UninstallRun run(*start.log, start.places, settings, system);
  const UninstallOutcome outcome = run.run(removeUserData);
  for (const QString& file : outcome.halfWritten)
    std::fprintf(stderr, "tvxremove: removed half-written %s\n", file.toLocal8Bit().constData());
  PrintLeft(outcome.left);
  std::printf("%s\n", (outcome.complete ? success : failure).toLocal8Bit().constData());
  return outcome.complete ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  setup::UseOwnModes();
  if (setup::UseRootsOwnEnvironment() == setup::EnvironmentStatus::Failed) {
    std::fprintf(stderr, "tvxremove: cannot set up root's own environment\n");
    return 2;
  }
  QCoreApplication::setApplicationVersion(QStringLiteral(TVX_PRODUCT_VERSION));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Removes the installation that the install log LOG describes."));
  const QCommandLineOption silentOption(
      QStringLiteral("silent"),
      QStringLiteral("No window: removes at once; exit 0 when everything is gone, else 1."));
  const QCommandLineOption userDataOption(
      QStringLiteral("remove-user-data"),
      QStringLiteral("Also removes your drawings and settings."));
  parser.addOption(silentOption);
  parser.addOption(userDataOption);
  parser.addPositionalArgument(QStringLiteral("LOG"), QStringLiteral("The installation's log."));
  if (const std::optional<int> code =
          ProcessCommandLine(parser, ArgumentsOf(argc, argv), QStringLiteral("tvxremove"), 1))
    return *code;
  const bool silent = parser.isSet(silentOption);
  const bool removeUserData = parser.isSet(userDataOption);
  const QString log = parser.positionalArguments().value(0);

  // Root removes the machine's installations: never from settings another user controls.
  QString refusal;
  if (::geteuid() == 0) {
    if (const QString foreign = setup::ForeignHomeFolder(); !foreign.isEmpty())
      refusal = setup::ForeignHomeText(foreign, QStringLiteral("uninstaller"));
  }
  // Nor, for anyone, from settings files another user controls.
  if (refusal.isEmpty()) {
    if (const QString place = setup::ForeignSettingsPlace(); !place.isEmpty())
      refusal = setup::ForeignSettingsText(place, QStringLiteral("uninstaller"));
  }
  if (!refusal.isEmpty())
    std::fprintf(stderr, "tvxremove: %s\n", refusal.toLocal8Bit().constData());
  if (!refusal.isEmpty() && silent)
    return 2;

  // Root removing the machine's installation works in the machine's settings and folders, as
  // the installer did; anything else in the user's own.
  const bool machine = RunsForTheMachine() && RecordsMachineInstall(log);
  if (silent) {
    QCoreApplication app(argc, argv);
    SettingsStore settings = machine ? SettingsStore::forTheMachine() : SettingsStore();
    ProcessControl processes;
    RemovalGuard guard;
    UninstallStart start = GuardedStart(log, settings, machine, processes, guard);
    return Silent(std::move(start), guard, settings, MakeUninstallSystem(processes, settings),
                  removeUserData);
  }

  if (!DisplayAvailable())
    return RefuseWithoutDisplay(QStringLiteral("tvxremove"), QStringLiteral("--silent"));
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TVX UnInstall"));
  if (!refusal.isEmpty()) {
    QMessageBox::critical(nullptr, QStringLiteral("TVX UnInstall"), refusal);
    return 2;
  }
  SettingsStore settings = machine ? SettingsStore::forTheMachine() : SettingsStore();
  ProcessControl processes;
  RemovalGuard guard;
  UninstallStart start = GuardedStart(log, settings, machine, processes, guard);
  if (!guard.problem.isEmpty()) {
    std::fprintf(stderr, "tvxremove: %s\n", guard.problem.toLocal8Bit().constData());
    QMessageBox::critical(nullptr, QStringLiteral("TVX UnInstall"), guard.problem);
    return 1;
  }
  UninstallWindow window(std::move(start), settings, MakeUninstallSystem(processes, settings));
  window.setRemoveUserData(removeUserData);
  window.show();
  const int code = app.exec();
  PrintLeft(window.left());
  return code;
}
