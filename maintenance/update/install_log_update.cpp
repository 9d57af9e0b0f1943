/*
 * Joins a product's folder, log name and ".ini" into its install log path; empty without a log
 * name.
 */
#include "maintenance/update/install_log_update.h"

#include "setup/common/path_checks.h"

namespace tvx::update {

QString InstallLogPath(const InstalledProduct& product) {
  if (product.LogName.isEmpty())
    return {};
  return setup::WithTrailingSlash(product.Folder) + product.LogName + QStringLiteral(".ini");
}

}  // namespace tvx::update
