#include "maintenance/update/silent_run.h"
#include "maintenance/update/update_texts.h"
#include "maintenance/update/update_window.h"
#include "platform/places.h"

#include <QApplication>
#include <QTextStream>

#include <cstring>

int main(int argc, char* argv[]) {
  bool silent = false;
  for (int i = 1; i < argc; ++i)
    silent = silent || std::strcmp(argv[i], "--silent") == 0;

  if (silent) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvix Update"));
    tvx::SettingsStore store;
    QTextStream out(stdout);
    return tvx::update::RunSilently(store, tvx::update::InstallRoot(store),
                                    tvx::update::TextsBeside(tvx::Places::programFolder()), out);
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarvix Update"));
  tvx::SettingsStore store;
  tvx::update::TfrmUpdate window(store, tvx::update::InstallRoot(store),
                                 tvx::update::TextsBeside(tvx::Places::programFolder()));
  window.show();
  return app.exec();
}
