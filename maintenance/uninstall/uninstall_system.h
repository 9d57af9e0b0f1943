#pragma once
// The removal's system effects over the platform layers.
#include "maintenance/uninstall/uninstall_run.h"
#include "platform/process_control.h"

namespace tvx {

UninstallSystem MakeUninstallSystem(ProcessControl& processes, SettingsStore& settings);

}  // namespace tvx
