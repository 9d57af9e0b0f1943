#include "maintenance/uninstall/uninstall_system.h"

namespace tvx {

UninstallSystem MakeUninstallSystem(ProcessControl& processes, SettingsStore& settings) {
  UninstallSystem system;
  system.uninstallServiceProgram = [&processes](const QString& program) {
    return processes.runAndWait(program, {QStringLiteral("/uninstall"), QStringLiteral("/silent")},
                                ProcessControl::kRunWaitMs) == 0;
  };
  Q_UNUSED(settings);
  return system;
}

}  // namespace tvx
