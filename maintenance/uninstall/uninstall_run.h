#pragma once
// The removal of one installation as its install log lists it, and nothing else: every entry is
// checked against the places this installation owns before anything is deleted, run or
// unregistered; a failing entry is left and the removal goes on.
#include "maintenance/uninstall/safe_remove.h"
#include "platform/desktop_places.h"
#include "platform/ini_file.h"
#include "platform/settings_store.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tvx {

// Where an installation may have put things.
struct UninstallPlaces {
  QString installFolder;       // `Inst`, the folder holding the log
  QString updateFolder;        // recorded in the settings, else found by the layout; may be empty
  // The settings did not record the update folder: it was found where the installer puts it,
  // and whether another product of the family still uses it is told by the folders alone.
  bool updateFolderByLayout = false;
  QString serviceFolder;       // recorded in the settings; may be empty
  QString productDataFolder;   // the "#A#" folder: user data folder + product name
  QString userDataFolder;      // $XDG_DATA_HOME/tarvix: user data lives here
  QString exportFolder;        // where the desktop exports drawings; goes with the user data
  QStringList shortcutPlaces;  // desktop folder, the menus', icons' and file types' folders
  DesktopPlaces desktop = DesktopPlaces::forUser();  // where the menus and file types went
  // Nome of [Dados]; a log an interrupted installer left has none, and its name is the
  // rules' `Ini` name, the product's. Empty: read from the log.
  QString productName;
};

// The system effects the removal asks for; the program wires them to the platform layers and
// tests record them.
struct UninstallSystem {
  std::function<bool(const QString& service)> stopService;
  std::function<bool(const QString& program)> uninstallServiceProgram;
  std::function<bool(const QString& dll)> unregisterDll;
  // A classes-root key of a file association: its records, defaults and MIME type.
  std::function<bool(const QString& key, const DesktopPlaces& places)> removeClassesKey;
  // The desktop's caches rebuilt after the removal, and their folders that hold nothing of
  // anyone's removed.
  std::function<void(const DesktopPlaces&)> refreshDesktop;
};

struct UninstallOutcome {
  bool complete = false;    // every entry the log asks to remove is gone
  QStringList left;         // what stayed, one line each, for standard error
  QStringList halfWritten;  // an interrupted writer's temporary files found and removed
};

class UninstallRun {
 public:
  UninstallRun(const IniFile& log, const UninstallPlaces& places, SettingsStore& settings,
               UninstallSystem system);

  // Number of keys of every section together, the progress bar's maximum.
  int entryCount() const;
  // Called after each entry with the entries done so far.
  std::function<void(int done)> progress;

  // Removes what the log lists; with `removeUserData` the user's drawings, side files and the
  // desktop's settings go too. Deletes the log and the install folder's language file only when
  // everything else is gone.
  UninstallOutcome run(bool removeUserData);

  // The product title, value Nome of [Dados] (or as the places tell it).
  QString productName() const;

 private:
  void removeShortcuts(const QString& section);
  void removeRegistry(const QString& section);
  void removeFiles(const QString& section);
  void removeFolders(const QString& section);
  // The folders below the install folder that hold what [Files] names: what [Dir] would list,
  // for a log an interrupted installer left without it.
  void removeFileFolders();
  // The folders an install made above the install folder, once it is gone, while empty.
  void removeMadeAbove();
  void removeServices(const QString& section);
  void removeDlls(const QString& section);
  void removeUserData();
  // When no product of the family is left in the root the installation used: the update
  // folder's own files, the family's keys.
  void removeFamily();
  // Whether a folder beside the update folder holds an install log: with an update folder the
  // settings did not record, another installation may still use it.
  bool anotherInstallationBeside() const;
  // Whether `key`, right below the family's key, is one the suite's programs write: a
  // product's, the updater's, the service's or the programs' own settings.
  bool isSuiteKey(SettingsRoot root, const QString& key) const;
  // The settings root the installation wrote the family's keys to.
  SettingsRoot familyRoot() const;
  void removeHalfWritten();
  // The log, the language file and the folder when nothing else is left, then the family.
  void finish();
  // Whether deleting `key` would delete the record of the install root.
  bool holdsInstallRoot(SettingsRoot root, const QString& key) const;

  // Removes the folder, then its parents while they are empty, never a shortcut place or above.
  void removeEmptyFolders(const QString& folder, const QString& place);
  bool isProtectedKey(SettingsRoot root, const QString& key) const;
  // Keys and entries of the family's own; anything else a log names is kept.
  bool isOwnKey(SettingsRoot root, const QString& key) const;
  bool isOwnEntry(const QString& path) const;
  bool resolveRoot(const QString& word, SettingsRoot& root) const;
  void leave(const QString& what, const QString& why);
  void step();

  const IniFile& log_;
  UninstallPlaces places_;
  SettingsStore& settings_;
  UninstallSystem system_;
  SafeRemover owned_;         // install, update, service and "#A#" folders
  SafeRemover shortcuts_;     // shortcut places
  SafeRemover familyFolder_;  // the update folder's parent, which goes when it is empty
  // Keys the log asks to delete that go only when everything else is gone.
  struct LastKey {
    QString entry;  // the log's entry, for what stays
    SettingsRoot root;
    QString key;
  };
  QList<LastKey> lastKeys_;
  QStringList madeAbove_;  // [Dir] folders above the install folder, deepest first
  int installRoot_ = -1;   // the recorded install root: 0 user, 1 machine, -1 unknown
  int done_ = 0;
  UninstallOutcome outcome_;
};

// The settings key the desktop keeps its own settings under: user data.
inline constexpr char kDesktopSettingsKey[] = "Software\\Tarvix\\Tarvix CAD";

}  // namespace tvx
