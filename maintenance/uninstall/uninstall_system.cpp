/*
 * Builds the removal's system effects as callbacks over the platform layers. The two service
 * callbacks share one Services object that they keep alive, while the others hold references to
 * `processes` and `settings`, which must outlive the returned value and every copy of it.
 */
#include "maintenance/uninstall/uninstall_system.h"

#include "platform/associations.h"
#include "setup/common/setup_utilities.h"

#include <memory>

namespace tvx {

UninstallSystem MakeUninstallSystem(ProcessControl& processes, SettingsStore& settings) {
  // Shared rather than made in each lambda, so both service callbacks and every copy of the system
  // use the same object and its waits.
  auto services = std::make_shared<Services>(processes);
  // A service program has as long to uninstall itself as any program the removal runs.
  services->setWaits(ProcessControl::kRunWaitMs, Services::kStateWaitMs, 250);
  UninstallSystem system;
  system.stopService = [services](const QString& name) {
    return setup::StopWinService(*services, QString(), name);
  };
  system.uninstallServiceProgram = [services](const QString& program) {
    return setup::UninstallServiceExe(*services, program) == ServiceStatus::Ok;
  };
  system.unregisterDll = [&settings](const QString& dll) {
    // Recorded under whichever root the installation used; no record is nothing to undo.
    bool ok = true;
    for (const SettingsRoot root : {SettingsRoot::CurrentUser, SettingsRoot::LocalMachine}) {
      DllRegistration dlls(settings, root);
      // Only a write failure makes the result false: a root with no record is skipped, and any
      // other outcome of the unregistering still counts as done.
      if (dlls.isRegistered(dll) && dlls.unregisterServer(dll) == DllStatus::WriteFailed)
        ok = false;
    }
    return ok;
  };
  system.removeClassesKey = [&settings, &processes](const QString& key,
                                                    const DesktopPlaces& places) {
    Associations associations(settings, processes, places);
    return associations.unregisterFileType(key) == AssociationStatus::Ok;
  };
  system.refreshDesktop = [&processes](const DesktopPlaces& places) {
    FreedesktopTools tools(processes, places);
    tools.refreshDesktopDatabase();
    tools.refreshMimeDatabase();
    tools.refreshIcons();
  };
  return system;
}

}  // namespace tvx
