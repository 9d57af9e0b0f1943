#pragma once
// How the wizard and the unattended run start the install run: the run itself, or a fake in
// the window's tests.
#include "setup/install_run.h"

#include <functional>

namespace tvx::setup {

struct RunHooks {
  std::function<void(int textNumber)> status;
  std::function<void(qint64 done, qint64 total)> progress;
  std::function<bool()> askProductClosed;
};

using RunInstall = std::function<InstallRunResult(InstallState&, const RunHooks&)>;

// The real run over the system layers given.
RunInstall MakeInstallRun(InstallSystem system);

}  // namespace tvx::setup
