/*
 * Starts the updater. It sets its modes and root's own environment, parses the command line, and
 * refuses to run from a home folder or settings files that another user controls. After loading
 * the installer's texts, it picks the root that holds the products. It then either runs silently,
 * writing to standard output and error, or shows the update window. Exit code 2 marks a failed
 * environment setup or a refusal.
 */
#include "maintenance/update/installed_products.h"
#include "maintenance/update/silent_run.h"
#include "maintenance/update/update_window.h"
#include "platform/places.h"
#include "setup/common/caller_environment.h"
#include "setup/common/setup_language.h"
#include "setup/common/setup_utilities.h"

#include "ui/command_line.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>

#include <cstdio>
#include <memory>

#include <unistd.h>

int main(int argc, char* argv[]) {
  tvx::setup::UseOwnModes();
  // This runs before any Qt object exists, so only standard error can report the failure.
  if (tvx::setup::UseRootsOwnEnvironment() == tvx::setup::EnvironmentStatus::Failed) {
    std::fprintf(stderr, "tvxupdate: cannot set up root's own environment\n");
    return 2;
  }
  QCoreApplication::setApplicationVersion(QStringLiteral(TVX_PRODUCT_VERSION));
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Fetches and puts in place newer versions of the installed products."));
  const QCommandLineOption silentOption(
      QStringLiteral("silent"),
      QStringLiteral("No window: checks, then updates every product with a newer version."));
  parser.addOption(silentOption);
  // It takes no argument.
  if (const std::optional<int> code = tvx::ProcessCommandLine(parser, tvx::ArgumentsOf(argc, argv),
                                                              QStringLiteral("tvxupdate"), 0))
    return *code;
  const bool silent = parser.isSet(silentOption);
  // The window needs a display. Without one, the run is refused and --silent is named as the
  // alternative.
  if (!silent && !tvx::DisplayAvailable())
    return tvx::RefuseWithoutDisplay(QStringLiteral("tvxupdate"), QStringLiteral("--silent"));

  // The silent run gets a console-only application, so it needs no display.
  std::unique_ptr<QCoreApplication> app;
  if (silent)
    app = std::make_unique<QCoreApplication>(argc, argv);
  else
    app = std::make_unique<QApplication>(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Tarvix Update"));

  // Root updates the machine's installations: never from settings another user controls.
  QString refusal;
  if (::geteuid() == 0) {
    if (const QString foreign = tvx::setup::ForeignHomeFolder(); !foreign.isEmpty())
      refusal = tvx::setup::ForeignHomeText(foreign, QStringLiteral("updater"));
  }
  // Nor, for anyone, from settings files another user controls.
  if (refusal.isEmpty()) {
    if (const QString place = tvx::setup::ForeignSettingsPlace(); !place.isEmpty())
      refusal = tvx::setup::ForeignSettingsText(place, QStringLiteral("updater"));
  }
  // A refusal is always printed. It is also shown in a dialog, but only when a QApplication was
  // created for a window.
  if (!refusal.isEmpty()) {
    std::fprintf(stderr, "tvxupdate: %s\n", refusal.toLocal8Bit().constData());
    if (!silent)
      QMessageBox::critical(nullptr, QStringLiteral("Tarvix Update"), refusal);
    return 2;
  }

  // The installer family's texts, from the program's own folder.
  tvx::setup::CurrentSetupLanguage() = {tvx::Places::programFolder(),
                                        QStringLiteral("instlng.lce")};
  tvx::SettingsStore store;
  // The root is chosen once here, and both the silent run and the window read and write products
  // under it.
  const tvx::SettingsRoot root = tvx::update::ProductsRoot(store);

  if (silent) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Texts are fetched by number through ReadLanguageText, from the language file set just above.
    return tvx::update::RunSilently(store, root, &tvx::setup::ReadLanguageText, out, err);
  }
  tvx::update::UpdateWindow window(store, root, &tvx::setup::ReadLanguageText);
  window.show();
  return app->exec();
}
