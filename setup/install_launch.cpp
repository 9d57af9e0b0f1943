#include "setup/install_launch.h"

namespace tvx::setup {

RunInstall MakeInstallRun(InstallSystem system) {
#ifdef TVX_INSTALL_RUN_BUILT
  return [system](InstallState& state, const RunHooks& hooks) {
    InstallRun run(state, system);
    run.status = hooks.status;
    run.progress = hooks.progress;
    run.askProductClosed = hooks.askProductClosed;
    return run.run();
  };
#else
  // Until the run is built the installer starts, checks and asks, and installs nothing.
  (void)system;
  return [](InstallState&, const RunHooks&) {
    return InstallRunResult{
        InstallOutcome::Failed, {QStringLiteral("the install run is not built")}, false};
  };
#endif
}

}  // namespace tvx::setup
