#include "desktop/main_window.h"
#include "ui/file_version.h"
#include "ui/texts.h"

#include <QApplication>

TVX_DEFINE_FILE_VERSION(TVXDESK_VERSION_PARTS);

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tvxdesk"));
  return tvx::RunDesktop(app);
}
