#include "maintenance/update/silent_run.h"
#include "maintenance/update/update_window.h"
#include "platform/places.h"
#include "setup/common/setup_language.h"
#include "setup/common/setup_utilities.h"

#include <QApplication>
#include <QTextStream>

#include <cstring>
#include <memory>

int main(int argc, char* argv[]) {
  bool silent = false;
  for (int i = 1; i < argc; ++i)
    silent = silent || std::strcmp(argv[i], "--silent") == 0;

  std::unique_ptr<QCoreApplication> app;
  if (silent)
    app = std::make_unique<QCoreApplication>(argc, argv);
  else
    app = std::make_unique<QApplication>(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Tarvix Update"));

  // The installer family's texts, from the program's own folder.
  tvx::setup::CurrentSetupLanguage() = {tvx::Places::programFolder(),
                                        QStringLiteral("instlng.lce")};
  tvx::SettingsStore store;
  const tvx::SettingsRoot root = tvx::setup::GetInstallRootKey(store);

  if (silent) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    return tvx::update::RunSilently(store, root, &tvx::setup::ReadLanguageText, out, err);
  }
  tvx::update::TfrmUpdate window(store, root, &tvx::setup::ReadLanguageText);
  window.show();
  return app->exec();
}
