// tvxsetup: the installer. The payload is a ZIP appended to this program file. Without
// --unattended the wizard window leads the user; with it the choices come from the command
// line (see unattended.h) and the exit code tells the outcome.
#include "engine/message_numbers.h"
#include "platform/associations.h"
#include "platform/dll_registration.h"
#include "platform/process_control.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "setup/common/caller_environment.h"
#include "setup/common/setup_language.h"
#include "setup/common/setup_utilities.h"
#include "setup/install_wizard.h"
#include "setup/unattended.h"
#include "ui/command_line.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

using namespace tvx;
using namespace tvx::setup;

namespace {

// The system layers the run writes through, alive as long as the program.
struct System {
  // The desktop places come from the install root: LocalMachine uses the machine's places and any
  // other root uses the user's. The run is built last, from the other layers.
  explicit System(SettingsStore& settings, SettingsRoot installRoot)
      : associations(settings, processes,
                     installRoot == SettingsRoot::LocalMachine ? DesktopPlaces::forMachine()
                                                               : DesktopPlaces::forUser()),
        services(processes),
        dlls(settings, installRoot),
        run(MakeInstallRun({settings, associations, services, dlls})) {}
  // Members are initialised in declaration order, not initializer order. processes comes first
  // because associations and services are given it by reference.
  ProcessControl processes;
  Associations associations;
  Services services;
  DllRegistration dlls;
  RunInstall run;
};

// The payload is this program file.
InstallerStart Start(SettingsStore& settings) {
  InstallerStart start = StartInstaller(settings, QCoreApplication::applicationFilePath());
  // Only a start-up that made a temporary folder has one to guard. From here on, SIGINT, SIGTERM
  // or SIGHUP remove it before the program ends.
  if (start.temp)
    start.temp->removeOnSignals();
  return start;
}

// Without a window, start-up failures go to stderr and become exit codes. The system layers are
// built only once start-up has ended Ready.
int Unattended(const CommandLine& options) {
  SettingsStore settings = SettingsForThisRun();
  InstallerStart start = Start(settings);
  switch (start.status) {
    case StartStatus::AnotherCopy:
      std::fprintf(stderr, "tvxsetup: another installer is running\n");
      return kExitAnotherCopy;
    case StartStatus::StartupError:
      std::fprintf(stderr, "tvxsetup: %s\n",
                   StartupErrorText(start.message).toLocal8Bit().constData());
      return kExitStartupError;
    case StartStatus::Ready:
      break;
  }
  System system(settings, start.state.installRoot);
  return RunUnattended(options, start, system.run);
}

}  // namespace

int main(int argc, char** argv) {
  // The process modes and root's environment are set before any Qt object exists. If the
  // environment cannot be set, the program ends with the start-up error code.
  UseOwnModes();
  if (UseRootsOwnEnvironment() == EnvironmentStatus::Failed) {
    std::fprintf(stderr, "tvxsetup: cannot set up root's own environment\n");
    return kExitStartupError;
  }
  QCoreApplication::setApplicationVersion(QStringLiteral(TVX_PRODUCT_VERSION));
  QCommandLineParser parser;
  AddInstallerOptions(parser);
  // When this returns a code, the program ends with it before any application object is made.
  if (const std::optional<int> code =
          ProcessCommandLine(parser, ArgumentsOf(argc, argv), QStringLiteral("tvxsetup"), 0))
    return *code;
  QString error;
  const std::optional<CommandLine> options = ReadCommandLine(parser, error);
  if (!options) {
    std::fprintf(stderr, "tvxsetup: %s\n\n%s", error.toLocal8Bit().constData(),
                 UsageText(parser, QStringLiteral("tvxsetup")).toLocal8Bit().constData());
    return kExitStartupError;
  }

  if (options->unattended) {
    // An unattended run needs no display, so a core application is enough.
    QCoreApplication app(argc, argv);
    return Unattended(*options);
  }

  if (!DisplayAvailable())
    return RefuseWithoutDisplay(QStringLiteral("tvxsetup"), QStringLiteral("--unattended"));
  QApplication app(argc, argv);
  SettingsStore settings = SettingsForThisRun();
  InstallerStart start = Start(settings);
  switch (start.status) {
    case StartStatus::AnotherCopy:
      // Unlike an unattended run, a second copy here ends quietly, with no message.
      return kExitAnotherCopy;
    case StartStatus::StartupError: {
      QMessageBox box(QMessageBox::Critical, ReadLanguageText(tvx::message::installer::kError),
                      StartupErrorText(start.message), QMessageBox::Ok);
      box.exec();
      return kExitStartupError;
    }
    case StartStatus::Ready:
      break;
  }
  // system is declared before window, so it is destroyed after it. The run the wizard holds
  // therefore stays valid for the window's whole life.
  System system(settings, start.state.installRoot);
  InstallWizard window(start, system.run);
  RestartNotice restartNotice;
  window.show();
  app.exec();
  // The outcome is empty when the window closed without a run, and ExitCodeOf decides the code for
  // that case.
  return ExitCodeOf(window.outcome());
}
