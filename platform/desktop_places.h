#pragma once
// The freedesktop folders one installation's menu entries, icons, file types and defaults go
// into: the user's own ($XDG_DATA_HOME, $XDG_CONFIG_HOME) or, for a program run by root, the
// machine's (the first $XDG_DATA_DIRS and $XDG_CONFIG_DIRS entries), which every user's
// desktop reads.
#include <QString>

namespace tvx {

struct DesktopPlaces {
  bool machine = false;
  QString dataFolder;    // the XDG data folder written into
  QString configFolder;  // the XDG config folder written into

  static DesktopPlaces forUser();
  static DesktopPlaces forMachine();
  // The machine's when the effective user is root, else the user's.
  static DesktopPlaces forRunningUser();

  QString applications() const { return dataFolder + QStringLiteral("/applications"); }
  QString desktopDirectories() const { return dataFolder + QStringLiteral("/desktop-directories"); }
  QString mergedMenus() const {
    return configFolder + QStringLiteral("/menus/applications-merged");
  }
  QString mimeFolder() const { return dataFolder + QStringLiteral("/mime"); }
  QString mimePackages() const { return dataFolder + QStringLiteral("/mime/packages"); }
  QString iconTheme() const { return dataFolder + QStringLiteral("/icons/hicolor"); }
  QString mimeDefaults() const { return configFolder + QStringLiteral("/mimeapps.list"); }
};

// Whether this program runs for the machine: its effective user is root.
bool RunsForTheMachine();

}  // namespace tvx
