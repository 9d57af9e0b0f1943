#pragma once
// What the installer's pages decide and the install run uses: the folders, the choices, the
// rules read at start-up and the handheld library. The wizard fills it; the run reads it.
#include "platform/settings_store.h"
#include "setup/install_rules.h"
#include "setup/queue_library.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tvx::setup {

struct ShortcutPlaceChoice {
  bool desktop = false;
  bool startMenu = false;
  bool programGroup = false;
};

struct InstallState {
  // This run's private temporary folder (made with mode 0700, removed at every exit).
  QString tempFolder;
  // The installer's own program file, the ZIP payload appended to it.
  QString payload;

  QString rootFolder;     // /opt/tarvix (machine) or the user's data folder
  QString appDataFolder;  // "#A#": the user's data folder + "/" + Nome + "/"
  QString installFolder;  // the folder page's choice, with a trailing "/"
  QString updateFolder;   // root + "/Update/", set by the run

  QString groupName;
  ShortcutPlaceChoice shortcutPlaces;
  QStringList chosenUsers;
  bool handheld = false;
  bool syncRunning = false;

  // "InstRecPT.lce", "InstRecENG.lce" or "InstRecESP.lce", by the language list's choice.
  QString languageFileName = QStringLiteral("InstRecENG.lce");
  // The language list's choice: 0 Português, 1 English, 2 Español.
  int languageIndex = 1;

  SettingsRoot installRoot = SettingsRoot::CurrentUser;
  QString installRootWord = QStringLiteral("HKEY_CURRENT_USER");

  // Parsed once at start-up and kept for repeated runs.
  std::shared_ptr<InstallRuleFile> ruleFile;
  // Loaded from the private folder only; null when HotSync does not run or loading failed.
  std::shared_ptr<setup::QueueLibrary> queueLibrary;
};

}  // namespace tvx::setup
