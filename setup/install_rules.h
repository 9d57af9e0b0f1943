#pragma once
// The install rules file ("defregtvx.ini", Windows-1252): the product's values read once at
// start-up, and the parsing of each step section's entries. A malformed entry fails alone;
// paths from the file are used only below the folder they belong to.
#include "platform/ini_file.h"
#include "platform/settings_store.h"

#include "platform/desktop_places.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tvx::setup {

struct InstallRules {
  QString productName;
  QString mainProgram;
  QString productCode = QStringLiteral("-1");
  QString folderName;
  QString iniName;
  QString version = QStringLiteral("0.0.0.0");
  QString title;
  QString windowClass = QStringLiteral("TApplication");
  QString groupName = QStringLiteral("Tarvix");
  QString languageFile = QStringLiteral("InstrecPT.lce");
  bool handheld = false;
  bool reboot = false;
  int requiredMemory = 32;
  int requiredColours = 8;
  int requiredMdac = 0;
  int requiredDao = 0;
};

enum class RulesStatus { Ok, BadPalmValue, Unreadable };

// The rule file, parsed once, with its product values.
class InstallRuleFile {
 public:
  explicit InstallRuleFile(const QString& path);
  const IniFile& file() const { return ini_; }
  const InstallRules& values() const { return values_; }
  // BadPalmValue ends the start-up; Unreadable (too large, not a file) reads as defaults.
  RulesStatus status() const { return status_; }

 private:
  IniFile ini_;
  InstallRules values_;
  RulesStatus status_ = RulesStatus::Ok;
};

// A path of the rules that would leave the folder it is joined to, named by its rule.
struct RulePathProblem {
  QString section;
  QString key;
  QString value;
};
// Checked before anything is written: `Dir` (below the root folder), `Ini` (a file name in the
// install folder), `Princ`, and the files, targets and icons of the step sections must each
// stay below the folder they are joined to (a `Mover` target below "###" or "#A#"), and an
// `Assoc` key must be a plain extension. The first that does not; nothing when all do.
std::optional<RulePathProblem> FindEscapingRulePath(const InstallRuleFile& rules);
// The rule and why, for the message and standard error.
QString RulePathProblemText(const RulePathProblem& problem);

// Reads the rule file, sets the current language file name from `Lingua`.
RulesStatus LoadInstallRules(const QString& path, InstallRules& rules);

// "True"/"False" in any case, or an integer (0 false).
std::optional<bool> ParseBooleanText(const QString& text);

// An `Atalhos` value: the file before the first "#", the place flags after it.
struct ShortcutRule {
  QString file;
  QString flags;
  bool desktop() const { return flags.size() > 0 && flags[0] == QLatin1Char('1'); }
  bool startMenu() const { return flags.size() > 1 && flags[1] == QLatin1Char('1'); }
  bool programGroup() const { return flags.size() > 2 && flags[2] == QLatin1Char('1'); }
};
ShortcutRule ParseShortcutRule(const QString& value);

enum class EntryStatus { Ok, Malformed, BadNumber, OutsideFolder };

// A `Registro` entry: root word "\" key path "\" section "\" value name = data ";" type.
struct RegistryRule {
  QString rootWord;
  SettingsRoot root = SettingsRoot::ClassesRoot;
  QString keyPath;  // key path + "\" + section
  QString valueName;
  QString data;
  int type = 0;
  EntryStatus status = EntryStatus::Ok;
};
RegistryRule ParseRegistryRule(const QString& key, const QString& value, SettingsRoot installRoot);

// What the placeholders of the data stand for.
struct PlaceholderValues {
  QString installFolder;  // with its trailing "/"
  QString updateFolder;   // with its trailing "/"
  QString iniName;
  QString version;
  QString documentsFolder;  // documents + "/" + Nome: made when "#*#" is used
};
// The data with a placeholder replaced when it is the whole data.
QString ReplaceRegistryPlaceholder(const QString& data, const PlaceholderValues& values);

// Writes one registry rule into the settings by its type: 0 text, 1 integer as decimal text,
// 2 "1" only for -1 else "0", 3 four-byte binary; others create only the key.
EntryStatus WriteRegistryRule(SettingsStore& settings, const RegistryRule& rule,
                              const PlaceholderValues& values);

// A `Mover` entry: file = target folder ";" log number.
struct MoveRule {
  QString source;  // below the install folder
  QString targetFolder;
  int logNumber = 0;
  EntryStatus status = EntryStatus::Ok;
};
// "###" stands for the update folder, else "#A#" for the application-data folder; the target
// must lie in one of them or in the install folder.
MoveRule ParseMoveRule(const QString& key, const QString& value, const QString& installFolder,
                       const QString& updateFolder, const QString& appDataFolder);

// An `Assoc` entry: icon ";" mode; mode -1 when it is no integer.
struct AssocRule {
  QString extension;  // without "."
  QString icon;
  int mode = -1;
};
AssocRule ParseAssocRule(const QString& key, const QString& value);
// Mode 1 always associates, mode 0 only when the extension has no open command yet.
bool AssociationWanted(const AssocRule& rule, const QString& presentCommand);

// Whether a `Palm` entry is for the chosen language: entries in "english\", "español\" or
// "português\" belong to that language only.
bool PalmEntryForLanguage(const QString& path, const QString& languageFolder);

// The file's last change; nothing when it is missing.
std::optional<QDateTime> GetFileDate(const QString& path);
// Which of two files is newer; the second when their dates are equal, nothing when either is
// missing.
enum class NewerFile { First, Second };
std::optional<NewerFile> KeepNewerFile(const QString& first, const QString& second);

// The program groups that exist: the names of the submenus in the places' menus, sorted.
QStringList ListProgramGroups(const DesktopPlaces& places);

}  // namespace tvx::setup
