#pragma once
// Files a package added are recorded in the product's install log, so the uninstaller removes
// them and their folders too.
#include "maintenance/update/installed_products.h"

#include <QStringList>

namespace tvx::update {

// The install log of a product: Folder + LogName + ".ini"; empty when it has no log name.
QString InstallLogPath(const InstalledProduct& product);

// Writes [Files] path = 1 for each added file (relative to the product folder) and renumbers
// the [Dir] folder list. A log that cannot be read is left alone.
void AddFilesToInstallLog(const InstalledProduct& product, const QStringList& addedFiles);

}  // namespace tvx::update
