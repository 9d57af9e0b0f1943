#pragma once
// Where a product's install log stands; the files a package added are recorded there, so the
// uninstaller removes them and their folders too.
#include "maintenance/update/installed_products.h"

#include <QString>

namespace tvx::update {

// The install log of a product: Folder + LogName + ".ini"; empty when it has no log name.
QString InstallLogPath(const InstalledProduct& product);

}  // namespace tvx::update
