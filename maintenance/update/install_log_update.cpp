#include "maintenance/update/install_log_update.h"

#include "setup/common/install_log.h"
#include "setup/common/path_checks.h"

namespace tvx::update {
QString InstallLogPath(const Tipo_Programas& product) {
  if (product.LogName.isEmpty())
    return {};
  return setup::WithTrailingSlash(product.Folder) + product.LogName + QStringLiteral(".ini");
}

void AddFilesToInstallLog(const Tipo_Programas& product, const QStringList& addedFiles) {
  const QString path = InstallLogPath(product);
  if (path.isEmpty() || addedFiles.isEmpty())
    return;
  setup::InstallLog log(path);
  // A log that could not be read whole would lose its entries when written back.
  if (log.ini().loadStatus() != IniStatus::Ok)
    return;
  const QString folder = setup::WithTrailingSlash(product.Folder);
  for (const QString& file : addedFiles)
    log.addFile(folder + file);
  log.writeFolders(folder);
  log.save();
}

}  // namespace tvx::update
