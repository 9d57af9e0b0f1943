#include "maintenance/uninstall/removal_guard.h"

#include "engine/message_numbers.h"
#include "platform/trusted_folder.h"
#include "setup/common/product_work_area.h"

#include <unistd.h>

namespace tvx {
namespace {

QString StillRunsText(const QList<RunningProgram>& running) {
  QStringList named;
  for (const RunningProgram& r : running)
    named << RunningProgramText(r);
  const QString text = QStringLiteral(
      "the product still runs (%1): nothing was removed; close it and run the removal again");
  return text.arg(named.join(QStringLiteral(", ")));
}

}  // namespace

RemovalGuard GuardRemoval(const UninstallStart& start, const SettingsStore& settings,
                          const ProcessControl& processes) {
  RemovalGuard guard;
  const QString folder = start.places.installFolder;
  // The folder locked and worked in is the one the walk opened: it is the log's real folder, so
  // a link put in its place meanwhile is refused.
  TrustedFolder opened = OpenTrustedFolder(folder, ::geteuid(), {.followLastLink = false});
  if (!opened.ok() && opened.verdict != FolderTrust::Missing) {
    guard.problem = TrustText(opened);
    return guard;
  }
  const setup::FolderLockStatus locked = guard.lock.lock(std::move(opened.fd), 1000);
  if (locked != setup::FolderLockStatus::Locked) {
    guard.problem = setup::FolderLockText(locked, folder);
    // The machine's installation, seen by a user: only the administrator can remove it.
    if (locked == setup::FolderLockStatus::NotWritable) {
      if (const QString ask =
              UninstallText(start.languageFile, message::installer::kUpdateIncompleteLine3);
          !ask.isEmpty())
        guard.problem += QStringLiteral(". ") + ask;
    }
    return guard;
  }
  // Checked with the folder locked, so no update puts files in place meanwhile.
  if (const QList<RunningProgram> running = processes.findRunningIn(opened.folder);
      !running.isEmpty()) {
    guard.problem = StillRunsText(running);
    return guard;
  }
  // The version the settings record decides whether an update had finished.
  const QString& product = start.places.productName;
  const QString key = QStringLiteral("Software\\Tarvix\\") + product;
  QString version;
  for (SettingsRoot root : {SettingsRoot::CurrentUser, SettingsRoot::LocalMachine})
    if (version.isEmpty() && !product.isEmpty())
      version = settings.readText(root, key, QStringLiteral("Versão"), QString());
  setup::ProductWorkArea area(opened.folder);
  const setup::RecoveryResult recovered = area.recover(version, start.log->path());
  if (!recovered.ok())
    guard.problem = QStringLiteral("an interrupted update in %1 cannot be finished or undone: %2")
                        .arg(folder, recovered.detail);
  guard.logChanged = recovered.status == setup::RecoveryStatus::Completed;
  return guard;
}

}  // namespace tvx
