#pragma once
// The install run: waits until the product no longer runs, extracts the payload into the install
// folder, carries out the rule steps, writes the settings, the uninstall entry and the install
// log, and answers whether it succeeded. No window: the wizard and the unattended start show
// its status and its questions.
#include "platform/associations.h"
#include "platform/dll_registration.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "setup/install_state.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tvx::setup {

// The system layers the run writes through; tests pass fakes or redirected ones.
struct InstallSystem {
  SettingsStore& settings;
  Associations& associations;
  Services& services;
  DllRegistration& dlls;
};

enum class InstallOutcome {
  Succeeded,      // the success page
  Failed,         // the failure page: a counted step, the extraction or the log failed
  Cancelled,      // the product still ran and the user gave up waiting: nothing was written
  AnotherRun,     // another installer, updater or uninstaller works in the folder: nothing written
  FolderRefused,  // the install or update folder breaks the folder rules now: nothing written
};

struct InstallRunResult {
  InstallOutcome outcome = InstallOutcome::Failed;
  QStringList failures;       // one line per failed entry or step, for standard error
  bool rebootNotice = false;  // `Reboot` set and the run succeeded
};

class InstallRun {
 public:
  InstallRun(InstallState& state, InstallSystem system);

  // Status text numbers 600 to 607 as the run reaches them.
  std::function<void(int textNumber)> status;
  // Bytes extracted so far of the payload's total.
  std::function<void(qint64 done, qint64 total)> progress;
  // Asked while the product runs (a window of the rules' `Class` of this user, or a program of
  // the install folder of anyone's): true looks again, false gives up.
  std::function<bool()> askProductClosed;
  // Free bytes where a folder is or would be made; the file system's answer when unset.
  std::function<qint64(const QString& folder)> freeBytes;

  InstallRunResult run();

 private:
  InstallState& state_;
  InstallSystem system_;
};

}  // namespace tvx::setup
