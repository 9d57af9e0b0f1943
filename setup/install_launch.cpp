/*
 * Each call builds an InstallRun over the state and the captured system, copies in the hooks and
 * runs it.
 */
#include "setup/install_launch.h"

namespace tvx::setup {

RunInstall MakeInstallRun(InstallSystem system) {
  return [system](InstallState& state, const RunHooks& hooks) {
    InstallRun run(state, system);
    run.status = hooks.status;
    run.progress = hooks.progress;
    run.askProductClosed = hooks.askProductClosed;
    return run.run();
  };
}

}  // namespace tvx::setup
