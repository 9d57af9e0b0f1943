#include "maintenance/uninstall/removal_guard.h"

#include "setup/common/product_work_area.h"

#include <QFileInfo>

namespace tvx {

RemovalGuard GuardRemoval(const UninstallStart& start, const SettingsStore& settings) {
  RemovalGuard guard;
  const QString folder = start.places.installFolder;
  const setup::FolderLockStatus locked = guard.lock.lock(folder, 1000);
  if (locked != setup::FolderLockStatus::Locked) {
    guard.problem = setup::FolderLockText(locked, folder);
    return guard;
  }
  // The version the settings record decides whether an update had finished.
  const QString product =
      start.log->readString(QStringLiteral("Dados"), QStringLiteral("Nome"), QString());
  const QString key = QStringLiteral("Software\\Tarvix\\") + product;
  QString version;
  for (SettingsRoot root : {SettingsRoot::CurrentUser, SettingsRoot::LocalMachine})
    if (version.isEmpty() && !product.isEmpty())
      version = settings.readText(root, key, QStringLiteral("Versão"), QString());
  setup::ProductWorkArea area(QFileInfo(folder).canonicalFilePath());
  const setup::RecoveryResult recovered = area.recover(version, start.log->path());
  if (!recovered.ok())
    guard.problem = QStringLiteral("an interrupted update in %1 cannot be finished or undone: %2")
                        .arg(folder, recovered.detail);
  guard.logChanged = recovered.status == setup::RecoveryStatus::Completed;
  return guard;
}

}  // namespace tvx
