#include "desktop/main_window.h"
#include "ui/command_line.h"
#include "ui/file_version.h"
#include "ui/texts.h"

#include <QApplication>

TVX_DEFINE_FILE_VERSION(TVXDESK_VERSION_PARTS);

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tvxdesk"));
  QApplication::setApplicationVersion(QStringLiteral(TVX_PRODUCT_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Turns DXF, DWG and DWT drawings into handheld drawing tables."));
  parser.addPositionalArgument(QStringLiteral("drawings"),
                               QStringLiteral("Drawings to convert once the window is up."),
                               QStringLiteral("[DRAWING...]"));
  // The Qt options the application object took are gone from its argument list.
  if (const std::optional<int> code =
          tvx::ProcessCommandLine(parser, QApplication::arguments(), QStringLiteral("tvxdesk")))
    return *code;
  return tvx::RunDesktop(app, parser.positionalArguments());
}
