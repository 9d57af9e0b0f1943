#include "desktop/main_window.h"
#include "ui/command_line.h"
#include "ui/file_version.h"
#include "ui/texts.h"

#include <QApplication>
#include <QCoreApplication>

TVX_DEFINE_FILE_VERSION(TVXDESK_VERSION_PARTS);

int main(int argc, char* argv[]) {
  QCoreApplication::setApplicationName(QStringLiteral("tvxdesk"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TVX_PRODUCT_VERSION));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Turns DXF, DWG and DWT drawings into handheld drawing tables."));
  parser.addPositionalArgument(QStringLiteral("drawings"),
                               QStringLiteral("Drawings to convert once the window is up."),
                               QStringLiteral("[DRAWING...]"));
  // The whole line is checked before the window application is made, which needs a display;
  // Qt's own options are left to it.
  if (const std::optional<int> code = tvx::ProcessCommandLine(
          parser, tvx::WithoutQtOptions(tvx::ArgumentsOf(argc, argv)), QStringLiteral("tvxdesk")))
    return *code;
  QApplication app(argc, argv);
  return tvx::RunDesktop(app, parser.positionalArguments());
}
