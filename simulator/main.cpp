#include "simulator/sim_command_line.h"
#include "simulator/simulator_run.h"
#include "ui/command_line.h"
#include "ui/file_version.h"

#include <QApplication>
#include <QCoreApplication>

TVX_DEFINE_FILE_VERSION(TVXSIM_VERSION_PARTS);

int main(int argc, char* argv[]) {
  QCoreApplication::setApplicationName(QStringLiteral("tvxsim"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TVXSIM_VERSION_TEXT));
  // The whole line is checked before the window application is made, which needs a display;
  // Qt's own options are left to it.
  const tvx::sim::SimCommandLine line =
      tvx::sim::ReadSimCommandLine(tvx::WithoutQtOptions(tvx::ArgumentsOf(argc, argv)));
  if (line.exit)
    return *line.exit;
  QApplication app(argc, argv);
  return tvx::sim::RunSimulator(app, line.arguments);
}
