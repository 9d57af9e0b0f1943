#pragma once
// What the uninstaller learns before it offers to remove anything: the log, the install folder
// it names (which must be the log's own folder), the language file and the places it may act in.
#include "maintenance/uninstall/uninstall_run.h"
#include "platform/ini_file.h"

#include <QString>

#include <memory>

namespace tvx {

enum class StartState {
  Ready,       // page 0: the removal may run
  NoLanguage,  // no language file: page 2, "Some error ocurred."
  BadLog,      // missing or unreadable log, no install folder, or not the log's folder: text 2
};

struct UninstallStart {
  StartState state = StartState::BadLog;
  QString languageFile;  // instlng.lce of the install folder, else the one beside the program
  std::unique_ptr<IniFile> log;
  UninstallPlaces places;
};

// `programFolder` is where tvxremove lies (its own copy of instlng.lce may be there).
// `machine`: the installation is the machine's and root removes it: the menus, icons and file
// types are in the machine's desktop folders.
UninstallStart OpenUninstall(const QString& logPath, const QString& programFolder,
                             SettingsStore& settings, bool machine = false);

// Whether the log records an installation for the machine: its uninstall entry lies under
// HKEY_LOCAL_MACHINE.
bool RecordsMachineInstall(const QString& logPath);

// Text `id` of the language file; empty when it cannot be read.
QString UninstallText(const QString& languageFile, int id);

}  // namespace tvx
