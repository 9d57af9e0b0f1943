#pragma once
// What the uninstaller learns before it offers to remove anything: the log, the install folder
// it names (which must be the log's own folder, by its real path), the language file and the
// places it may act in. Only a log in the hands of the user running the removal is used.
#include "maintenance/uninstall/uninstall_run.h"
#include "platform/ini_file.h"

#include <QString>

#include <memory>

namespace tvx {

enum class StartState {
  Ready,       // page 0: the removal may run
  NoLanguage,  // no language file: page 2, "Some error ocurred."
  BadLog,      // missing or unreadable log, no install folder, or not the log's folder: text 2
  Refused,     // the log or a folder above it is another user's or others may write it
};

struct UninstallStart {
  StartState state = StartState::BadLog;
  QString languageFile;  // instlng.lce of the install folder, else the one beside the program
  std::unique_ptr<IniFile> log;  // read from the log's real path
  UninstallPlaces places;
  QString problem;  // why a refused log is not used, naming the owner
};

// `logPath` may be reached through links; the log is used at its real path, which must lie in
// folders that are this user's or root's and that no one else may write, as an install folder
// must, and be a regular file of this user's or root's that no one else may write.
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
