#pragma once
// Where the updater's texts and settings root come from: the installer family's language file
// "instlng.lce" in the program's own folder, and the install root the installer chose.
#include "maintenance/update/update_run.h"
#include "platform/settings_store.h"

namespace tvx::update {

// Texts by number from a language file; every text is empty when it is missing.
UpdateRun::Texts TextsFrom(const QString& languageFile);
// The program's own: `folder` + "/instlng.lce".
UpdateRun::Texts TextsBeside(const QString& folder);

// The machine root when this user may write there, else the user root.
SettingsRoot InstallRoot(SettingsStore& store);

}  // namespace tvx::update
