#pragma once
// The install run's steps, each over the run's shared context. A step that cannot do what its
// rules ask adds a line to the failures, which sends the run to the failure page; the run
// itself goes on, so the log and the uninstall entry always describe what was done.
#include "platform/desktop_entry.h"
#include "setup/common/install_log.h"
#include "setup/install_run.h"

#include <QString>
#include <QStringList>

namespace tvx::setup {

struct RunContext {
  InstallState& state;
  InstallSystem& system;
  const InstallRules& rules;
  const IniFile& ruleFile;
  InstallLog& log;
  QString installFolder;   // with its trailing "/"
  QString updateFolder{};  // with its trailing "/"
  QStringList HandheldFiles{};
  QStringList extracted{};  // files this run put into the install folder, as logged
  QStringList madeAbove{};  // folders above the install folder an install made, for [Dir]
  QStringList failures{};
  QList<DesktopEntry> groupEntries{};  // the program group's entries, made by InstallProgramMenu
  QStringList programIcons{};          // theme icons this run installed

  // Where the menus, icons and file types of this installation go.
  const DesktopPlaces& desktop() const { return system.associations.places(); }

  void fail(const QString& line) { failures << line; }
  // Keys of a rule section with their values, in file order.
  QList<QPair<QString, QString>> section(const QString& name) const;
  // Adds the entry and writes the log; false (and the entry taken back) when it cannot be
  // written, so nothing is made that the log does not name.
  bool logFile(const QString& path, int value);
  bool saveLog();
  // The file no longer lies where the log says: its [Files] line goes.
  void forgetFile(const QString& path);
  std::function<void(int)> status;
};

// The update folder, with its trailing "/": the recorded one, else the root's; nothing written.
QString UpdateFolderOf(const SettingsStore& settings, const QString& rootFolder);
// The folder of the service programs, with its trailing "/": the recorded one, else the root's
// update folder.
QString ServiceFolderOf(const SettingsStore& settings, const QString& rootFolder);
QString GetUpdateFolder(RunContext& run);
void MoveRuleFiles(RunContext& run);
void InstallSkins(RunContext& run);
void CreateSendToLinks(RunContext& run);
bool CreateRuleShortcuts(RunContext& run);
// The program group as a submenu: the group's entries, the updater and the uninstaller.
void InstallProgramMenu(RunContext& run);
bool RegisterRuleDlls(RunContext& run);
bool InstallRuleServices(RunContext& run);
bool InstallHandheldFiles(RunContext& run);
bool InstallUpdateFile(RunContext& run);
void InstallUninstaller(RunContext& run);
void WriteRuleRegistry(RunContext& run);
void RegisterRuleAssociations(RunContext& run);
void CopyRuleIniSection(RunContext& run);
void RegisterUninstallEntry(RunContext& run);
void WriteUninstallLog(RunContext& run);
void FinishInstall(RunContext& run);
// Deletes from the install folder the installer's own files this run extracted there: the
// installer language files other than "instlng.lce", the rule file and a "tvxremove" left.
void RemoveExtractedTempFiles(RunContext& run);

// Moves `folder`/`name` into the update folder unless the copy there is as new or newer.
void MoveIfNewer(RunContext& run, const QString& folder, const QString& name);

// The handle value Windows gave each install root, as the uninstaller reads `HKEY`.
inline constexpr std::uint32_t kMachineRootHandle = 0x80000002;
inline constexpr std::uint32_t kUserRootHandle = 0x80000001;

inline constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char kUpdateKey[] = "Software\\Tarvix\\Update";
inline constexpr char kServiceKey[] = "Software\\Tarvix\\WS";
inline constexpr char kUninstallerName[] = "tvxremove";

}  // namespace tvx::setup
