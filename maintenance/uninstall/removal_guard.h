#pragma once
// Before a removal: the install folder's lock, held until the program ends, no program of the
// installation running, whoever runs it, and any update interrupted there finished or undone, so
// the folder is wholly one version and the log lists what it holds.
#include "maintenance/uninstall/uninstall_start.h"
#include "platform/process_control.h"
#include "platform/settings_store.h"
#include "setup/common/product_folder_lock.h"

#include <QString>

namespace tvx {

struct RemovalGuard {
  setup::ProductFolderLock lock;
  QString problem;          // empty when the removal may go on; else what stops it
  bool logChanged = false;  // a finished update added files to the log: read it again
};

// `start` is ready: its log is at its real path.
RemovalGuard GuardRemoval(const UninstallStart& start, const SettingsStore& settings,
                          const ProcessControl& processes);

}  // namespace tvx
