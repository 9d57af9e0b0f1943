#pragma once
// The install log: an ini file (UTF-8, it holds Linux paths) in the install folder recording
// every file, shortcut, library, service, folder and settings key an installation made, so the
// uninstaller can remove them. Sections stand where they were first written. Keys are full
// paths; one that would not read back as the same path is refused and the caller fails that
// entry. Nothing is lost silently: every failed write is reported.
#include "platform/ini_file.h"
#include "platform/settings_store.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tvx::setup {

class InstallLog {
 public:
  // Logs are read up to this size: a large installation and updates of up to 100000 files
  // each, at long paths.
  static constexpr qint64 kMaxSize = qint64(64) << 20;

  explicit InstallLog(QString path);

  const QString& path() const { return ini_.path(); }
  IniFile& ini() { return ini_; }
  const IniFile& ini() const { return ini_; }

  IniStatus addFile(const QString& path, int value = 1);  // [Files]
  // [Files] at once; a path the log cannot name fails alone, the others are written.
  IniStatus addFiles(const QStringList& paths, int value = 1);
  IniStatus addShortcut(const QString& path);                         // [Atalho] = 0
  IniStatus addShortcuts(const QStringList& paths);                   // [Atalho] = 0, at once
  IniStatus addDll(const QString& path);                              // [Dlls] = 0
  IniStatus addService(const QString& name, const QString& program);  // [WS]
  IniStatus addPalm(const QString& path);                             // [Palm] = 0
  IniStatus addRegistry(const QString& key, int value);               // [Registry]

  // One line of the rules' `Ini` section: the section is the key without its trailing digits,
  // entry and value split at the first ";". "Dir" sections are not copied. After a per-user
  // installation, registry entries naming the machine root name the user's root instead, so
  // the uninstaller removes what was written.
  IniStatus addRuleLine(const QString& ruleKey, const QString& ruleValue, SettingsRoot installRoot);

  // [Dir]: the numbered folders of BuildFolderList, then the folders above the install folder
  // that an install made (`madeAbove`, and those the section already holds), deepest first;
  // `Inst`, and `Palm`/`PalmT3` when present.
  IniStatus writeFolders(const QString& installFolder, const QStringList& madeAbove = {});
  // [Dados]: product name and version.
  IniStatus writeProductData(const QString& name, const QString& version);

  // Takes over the entries of `earlier`, an install log of the same folder, that a removal acts
  // on: [Files], [Atalho] and [Dlls] by their key, [WS] by its program, whose file still exists
  // in one of `places` (the installation's folders and the desktop's), and the family's own keys
  // of [Registry]. What they name is still installed (an update's files, what a failed or
  // interrupted run did not write again), so a removal must still find it; anything else would
  // only keep every later removal from finishing. An entry this log cannot hold is left out
  // (InvalidName).
  IniStatus keepExistingEntries(const IniFile& earlier, const QStringList& places,
                                const QString& product);
  // The [Files] keys keepExistingEntries takes over.
  static QStringList KeptFiles(const IniFile& earlier, const QStringList& places);

  // The folders of [Dir] that lie above the install folder (an install made them), deepest
  // first.
  static QStringList FoldersAbove(const IniFile& log, const QString& installFolder);

  // Writes the log; the first failure (of a write or of save itself) stays in status().
  IniStatus save();
  IniStatus status() const { return failure_; }

  // Every folder between the install folder and the files below it, deepest first; equal depths
  // keep the order in which they were first met. Files outside the install folder add nothing.
  static QStringList BuildFolderList(const QStringList& files, const QString& installFolder);

  // The first two of `paths` that the log would take for one key (its keys ignore letter
  // case), or nothing when it can tell them all apart.
  static std::optional<std::pair<QString, QString>> FindSameKeyPair(const QStringList& paths);

 private:
  IniStatus write(const QString& section, const QString& key, const QString& value);

  IniFile ini_;
  IniStatus failure_ = IniStatus::Ok;
};

}  // namespace tvx::setup
