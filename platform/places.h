#pragma once
// Where things live: the standard XDG folders in place of the special folders, and the
// user's data folder in place of the writable parts of the program folder. Every location
// follows HOME and the XDG_* variables, read on each call, so tests can redirect them.
#include <QString>

namespace tvx::Places {

QString homeFolder();
QString configHome();      // $XDG_CONFIG_HOME, else ~/.config
QString dataHome();        // $XDG_DATA_HOME, else ~/.local/share
QString firstConfigDir();  // first entry of $XDG_CONFIG_DIRS, else /etc/xdg
QString firstDataDir();    // first entry of $XDG_DATA_DIRS, else /usr/local/share
QString runtimeFolder();   // $XDG_RUNTIME_DIR when usable, else the temp folder

// Folders of user-dirs.dirs, with the usual fallbacks under HOME.
QString desktopFolder();
QString documentsFolder();
// The user's application menu: $XDG_DATA_HOME/applications.
QString startMenuFolder();

// Where programs are installed for the machine: $TVX_PROGRAM_FILES when absolute, else /opt.
QString programFilesFolder();
// Data shared by every user: firstDataDir()/tarvix.
QString commonDataFolder();

// The folder of the running program file (build/dist/ when run from the build).
QString programFolder();

QString userConfigFolder();     // configHome()/tarvix
QString machineConfigFolder();  // firstConfigDir()/tarvix
QString userDataFolder();       // dataHome()/tarvix
QString simfileFolder();        // userDataFolder()/Simfile
QString defaultFolder();        // userDataFolder()/Default
QString tempFolder();           // userDataFolder()/temp

// Finds `name` in `folder` regardless of letter case, as the shipped files were found on
// Windows; the exact name wins. Empty when nothing matches.
QString findCaseInsensitive(const QString& folder, const QString& name);

}  // namespace tvx::Places
