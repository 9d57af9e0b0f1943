#include "maintenance/update/install_log_update.h"

#include "setup/common/install_log.h"

namespace tvx::update {
namespace {

QString FolderWithSeparator(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

QString InstallLogPath(const Tipo_Programas& product) {
  if (product.LogName.isEmpty())
    return {};
  return FolderWithSeparator(product.Folder) + product.LogName + QStringLiteral(".ini");
}

void AddFilesToInstallLog(const Tipo_Programas& product, const QStringList& addedFiles) {
  const QString path = InstallLogPath(product);
  if (path.isEmpty() || addedFiles.isEmpty())
    return;
  setup::InstallLog log(path);
  // A log that could not be read whole would lose its entries when written back.
  if (log.ini().loadStatus() != IniStatus::Ok)
    return;
  const QString folder = FolderWithSeparator(product.Folder);
  for (const QString& file : addedFiles)
    log.addFile(folder + file);
  log.writeFolders(folder);
  log.save();
}

}  // namespace tvx::update
