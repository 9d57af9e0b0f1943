// tvxremove [--silent] [--remove-user-data] LOG
// Removes the installation that the install log LOG describes. With --silent no window shows:
// the removal runs at once, what stays is named on standard error, and the exit code is 0 when
// everything the log lists is gone, else 1.
#include "maintenance/uninstall/uninstall_system.h"
#include "maintenance/uninstall/uninstall_window.h"
#include "platform/process_control.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>

#include <cstdio>

using namespace tvx;

namespace {

void PrintLeft(const QStringList& left) {
  for (const QString& line : left)
    std::fprintf(stderr, "tvxremove: left %s\n", line.toLocal8Bit().constData());
}

int Silent(UninstallStart start, SettingsStore& settings, const UninstallSystem& system,
           bool removeUserData) {
  if (start.state != StartState::Ready) {
    const QString corrupt = UninstallText(start.languageFile, 2);
    std::fprintf(stderr, "tvxremove: %s\n",
                 (start.state == StartState::BadLog && !corrupt.isEmpty()
                      ? corrupt
                      : QStringLiteral("Some error ocurred."))
                     .toLocal8Bit()
                     .constData());
    return 1;
  }
  // Read now: a complete removal deletes the language file with the rest.
  const QString success = UninstallText(start.languageFile, 83);
  const QString failure = UninstallText(start.languageFile, 84);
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
  bool silent = false;
  bool removeUserData = false;
  QString log;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == u"--silent")
      silent = true;
    else if (arg == u"--remove-user-data")
      removeUserData = true;
    else if (log.isEmpty())
      log = arg;
  }

  if (silent) {
    QCoreApplication app(argc, argv);
    SettingsStore settings;
    ProcessControl processes;
    UninstallStart start = OpenUninstall(log, QCoreApplication::applicationDirPath(), settings);
    return Silent(std::move(start), settings, MakeUninstallSystem(processes, settings),
                  removeUserData);
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TVX UnInstall"));
  SettingsStore settings;
  ProcessControl processes;
  UninstallStart start = OpenUninstall(log, QCoreApplication::applicationDirPath(), settings);
  TForm1 window(std::move(start), settings, MakeUninstallSystem(processes, settings));
  window.removeUserDataBox->setChecked(removeUserData);
  window.show();
  const int code = app.exec();
  PrintLeft(window.left());
  return code;
}
