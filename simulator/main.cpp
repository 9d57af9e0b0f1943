#include "simulator/simulator_run.h"
#include "ui/file_version.h"

#include <QApplication>

TVX_DEFINE_FILE_VERSION(TVXSIM_VERSION_PARTS);

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tvxsim"));
  return tvx::sim::RunSimulator(app);
}
