#include "maintenance/update/install_log_update.h"

#include "setup/common/path_checks.h"
#include "setup/common/product_work_area.h"

namespace tvx::update {

QString InstallLogPath(const InstalledProduct& product) {
  if (product.LogName.isEmpty())
    return {};
  return setup::WithTrailingSlash(product.Folder) + product.LogName + QStringLiteral(".ini");
}

void AddFilesToInstallLog(const InstalledProduct& product, const QStringList& addedFiles) {
  setup::AddFilesToInstallLog(InstallLogPath(product), product.Folder, addedFiles);
}

}  // namespace tvx::update
