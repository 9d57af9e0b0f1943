#include "desktop/main_window.h"
#include "ui/command_line.h"
#include "ui/file_version.h"
#include "ui/texts.h"

#include <QApplication>
#include <QCoreApplication>

TVX_DEFINE_FILE_VERSION(TVXDESK_VERSION_PARTS);

namespace {

void NameProgram() {
  QCoreApplication::setApplicationName(QStringLiteral("tvxdesk"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TVX_PRODUCT_VERSION));
}

void DescribeCommandLine(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      QStringLiteral("Turns DXF, DWG and DWT drawings into handheld drawing tables."));
  parser.addPositionalArgument(QStringLiteral("drawings"),
                               QStringLiteral("Drawings to convert once the window is up."),
                               QStringLiteral("[DRAWING...]"));
}

}  // namespace

int main(int argc, char* argv[]) {
  // Help and version need no display.
  if (tvx::AsksForHelpOrVersion(tvx::ArgumentsOf(argc, argv))) {
    QCoreApplication app(argc, argv);
    NameProgram();
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    return tvx::ProcessCommandLine(parser, QCoreApplication::arguments(), QStringLiteral("tvxdesk"))
        .value_or(0);
  }
  QApplication app(argc, argv);
  NameProgram();
  QCommandLineParser parser;
  DescribeCommandLine(parser);
  // The Qt options the application object took are gone from its argument list.
  if (const std::optional<int> code =
          tvx::ProcessCommandLine(parser, QApplication::arguments(), QStringLiteral("tvxdesk")))
    return *code;
  return tvx::RunDesktop(app, parser.positionalArguments());
}
