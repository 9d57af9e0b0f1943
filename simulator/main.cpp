#include "simulator/sim_command_line.h"
#include "simulator/simulator_run.h"
#include "ui/command_line.h"
#include "ui/file_version.h"

#include <QApplication>
#include <QCoreApplication>

TVX_DEFINE_FILE_VERSION(TVXSIM_VERSION_PARTS);

namespace {

void NameProgram() {
  QCoreApplication::setApplicationName(QStringLiteral("tvxsim"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TVXSIM_VERSION_TEXT));
}

}  // namespace

int main(int argc, char* argv[]) {
  // Help and version need no display.
  if (tvx::AsksForHelpOrVersion(tvx::ArgumentsOf(argc, argv))) {
    QCoreApplication app(argc, argv);
    NameProgram();
    return tvx::sim::ReadSimCommandLine(QCoreApplication::arguments()).exit.value_or(0);
  }
  QApplication app(argc, argv);
  NameProgram();
  const tvx::sim::SimCommandLine line = tvx::sim::ReadSimCommandLine(QApplication::arguments());
  if (line.exit)
    return *line.exit;
  return tvx::sim::RunSimulator(app, line.arguments);
}
