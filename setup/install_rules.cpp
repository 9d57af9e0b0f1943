/*
 * Reads the installer's rule file, a Windows-1252 ini file, into InstallRules, and parses the
 * entries of its sections into registry, move, shortcut and association rules.
 * FindEscapingRulePath checks, section by section, that every path the rules join to a folder
 * stays below it. WriteRegistryRule expects a rule from ParseRegistryRule whose status is Ok,
 * since it reads the numeric types' data as integers without checking again. The rest compares
 * file dates, filters handheld entries by language and lists the desktop's program groups.
 */
#include "setup/install_rules.h"

#include "platform/handheld_sync.h"
#include "platform/places.h"
#include "setup/common/own_entries.h"
#include "setup/common/path_checks.h"
#include "setup/common/setup_language.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <utility>

namespace tvx::setup {
namespace {

const QString kPrincipal = QStringLiteral("Principal");
const QString kRequisitos = QStringLiteral("Requisitos");

// A `Mover` target: a placeholder folder, then (after any separators) a path below it.
bool MoveTargetStaysBelow(const QString& target) {
  // "###" is chosen over "#A#" when both appear.
  const QString placeholder = target.contains(QLatin1String("###"))   ? QStringLiteral("###")
                              : target.contains(QLatin1String("#A#")) ? QStringLiteral("#A#")
                                                                      : QString();
  // The placeholder must open the target and appear only once; e.g. "###\Data" leaves "\Data",
  // stripped to "Data", which StaysBelow then judges.
  if (placeholder.isEmpty() || !target.startsWith(placeholder))
    return false;
  QString rest = target.mid(placeholder.size());
  if (rest.contains(placeholder))
    return false;
  while (rest.startsWith(QLatin1Char('/')) || rest.startsWith(QLatin1Char('\\')))
    rest.remove(0, 1);
  return rest.isEmpty() || StaysBelow(rest);
}

}  // namespace

std::optional<bool> ParseBooleanText(const QString& text) {
  // Case is ignored for "true" and "false"; otherwise any integer counts, nonzero as true: "2" is
  // true, "0" false, "yes" nothing.
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    return true;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
    return false;
  if (const std::optional<int> v = IniFile::parseInteger(text))
    return *v != 0;
  return std::nullopt;
}

InstallRuleFile::InstallRuleFile(const QString& path) : ini_(path, IniEncoding::Windows1252) {
  // The values below are still read, each falling back to its default.
  if (ini_.loadStatus() != IniStatus::Ok)
    status_ = RulesStatus::Unreadable;
  InstallRules& r = values_;
  auto text = [&](const char* key, const QString& fallback) {
    return ini_.readString(kPrincipal, QLatin1String(key), fallback);
  };
  r.productName = text("Nome", r.productName);
  r.mainProgram = text("Princ", r.mainProgram);
  r.productCode = text("Cod", r.productCode);
  // Dir falls back to the product name just read, so Nome must be read first.
  r.folderName = text("Dir", r.productName);
  r.iniName = text("Ini", r.iniName);
  r.version = text("Ver", r.version);
  r.title = text("Titulo", r.title);
  r.windowClass = text("Class", r.windowClass);
  r.groupName = text("PastaIni", r.groupName);
  r.languageFile = text("Lingua", r.languageFile);
  // A missing Palm key reads as "false"; a value that is not boolean sets BadPalmValue and leaves
  // handheld false.
  const std::optional<bool> palm = ParseBooleanText(text("Palm", QStringLiteral("false")));
  if (!palm)
    status_ = RulesStatus::BadPalmValue;
  r.handheld = palm.value_or(false);
  // Any nonzero Reboot value asks for a restart.
  r.reboot = ini_.readInteger(kPrincipal, QStringLiteral("Reboot"), 0) != 0;
  r.requiredMemory = ini_.readInteger(kRequisitos, QStringLiteral("Memoria"), r.requiredMemory);
  r.requiredColours = ini_.readInteger(kRequisitos, QStringLiteral("Cores"), r.requiredColours);
  r.requiredMdac = ini_.readInteger(kRequisitos, QStringLiteral("MDAC"), r.requiredMdac);
  r.requiredDao = ini_.readInteger(kRequisitos, QStringLiteral("DAO"), r.requiredDao);
}

std::optional<RulePathProblem> FindEscapingRulePath(const InstallRuleFile& rules) {
  const InstallRules& v = rules.values();
  const IniFile& ini = rules.file();
  auto principal = [&](const char* key, const QString& value) {
    return RulePathProblem{kPrincipal, QLatin1String(key), value};
  };
  if (!StaysBelow(v.folderName))
    return principal("Dir", v.folderName);
  // Ini plus ".ini" must be one plain file name, as it names the install log.
  if (!HandheldSync::isSafePathComponent(v.iniName + QStringLiteral(".ini")))
    return principal("Ini", v.iniName);
  // An empty main program is allowed.
  if (!v.mainProgram.isEmpty() && !StaysBelow(v.mainProgram))
    return principal("Princ", v.mainProgram);

  // Whether each entry's paths, in its key or its value, stay below their folders.
  const std::pair<const char*, std::function<bool(const QString&, const QString&)>> sections[] = {
      {"Mover",
       [](const QString& key, const QString& value) {
         // The Mover key is a source below the install folder; the value's part before the first
         // ";" is the target.
         return StaysBelow(key) && MoveTargetStaysBelow(value.section(QLatin1Char(';'), 0, 0));
       }},
      {"SendTo",
       [](const QString&, const QString& value) { return value.isEmpty() || StaysBelow(value); }},
      {"Atalhos",
       [](const QString&, const QString& value) {
         // A shortcut rule with no file before "#" has no path to check.
         const QString file = ParseShortcutRule(value).file;
         return file.isEmpty() || StaysBelow(file);
       }},
      {"DLL", [](const QString&, const QString& value) { return StaysBelow(value); }},
      {"WinService",
       [](const QString& key, const QString&) {
         // A WinService key without ";" has no path to check.
         return !key.contains(QLatin1Char(';')) || StaysBelow(key.section(QLatin1Char(';'), 0, 0));
       }},
      {"Palm", [](const QString&, const QString& value) { return StaysBelow(value); }},
      {"Update", [](const QString& key, const QString&) { return StaysBelow(key); }},
      {"Assoc",
       [](const QString& key, const QString& value) {
         const AssocRule rule = ParseAssocRule(key, value);
         // The extension must be plain and the icon path must stay below its folder.
         return IsPlainExtension(rule.extension) && StaysBelow(rule.icon);
       }},
  };
  // Sections go in the listed order, entries in file order; the first escaping entry is returned.
  for (const auto& [section, staysBelow] : sections) {
    for (const auto& [key, value] : ini.entries(QLatin1String(section))) {
      if (!staysBelow(key, value))
        return RulePathProblem{QLatin1String(section), key, value};
    }
  }
  return std::nullopt;
}

QString RulePathProblemText(const RulePathProblem& problem) {
  return QStringLiteral("the rule [%1] %2=%3 leaves the folder it is joined to")
      .arg(problem.section, problem.key, problem.value);
}

RulesStatus LoadInstallRules(const QString& path, InstallRules& rules) {
  const InstallRuleFile file(path);
  rules = file.values();
  CurrentSetupLanguage().fileName = rules.languageFile;
  return file.status();
}

ShortcutRule ParseShortcutRule(const QString& value) {
  ShortcutRule r;
  const qsizetype hash = value.indexOf(QLatin1Char('#'));
  // "prog#010" gives file "prog" and flags "010"; "010" alone is flags with no file.
  if (hash < 0) {
    r.flags = value;
  } else {
    r.file = value.left(hash);
    r.flags = value.mid(hash + 1);
  }
  // Empty flags, or flags equal to the file name ignoring case, become "001"; e.g. "prog#" gets
  // "001".
  if (r.flags.isEmpty() || r.flags.compare(r.file, Qt::CaseInsensitive) == 0)
    r.flags = QStringLiteral("001");
  return r;
}

RegistryRule ParseRegistryRule(const QString& key, const QString& value, SettingsRoot installRoot) {
  RegistryRule r;
  // The last ";" splits off the type, so the data may hold ";" itself; a missing or non-integer
  // type reads as 0.
  const qsizetype semi = value.lastIndexOf(QLatin1Char(';'));
  r.data = semi < 0 ? value : value.left(semi);
  r.type = semi < 0 ? 0 : IniFile::parseInteger(value.mid(semi + 1)).value_or(0);
  const qsizetype slash = key.indexOf(QLatin1Char('\\'));
  const QStringList rest =
      slash < 0 ? QStringList() : key.mid(slash + 1).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  // A root, at least one key part and a value name are needed: "HKEY_CURRENT_USER\Soft\Name" is
  // kept, "HKEY_CURRENT_USER\Name" is Malformed; empty parts from doubled "\" are dropped.
  if (slash < 0 || rest.size() < 2) {
    r.status = EntryStatus::Malformed;
    return r;
  }
  r.rootWord = key.left(slash);
  // HKEY_LOCAL_MACHINE maps to the root the install uses; any word other than HKEY_CURRENT_USER,
  // unknown ones included, maps to ClassesRoot.
  if (r.rootWord == QLatin1String("HKEY_LOCAL_MACHINE"))
    r.root = installRoot;
  else if (r.rootWord == QLatin1String("HKEY_CURRENT_USER"))
    r.root = SettingsRoot::CurrentUser;
  else
    r.root = SettingsRoot::ClassesRoot;
  r.valueName = rest.last();
  r.keyPath = rest.mid(0, rest.size() - 1).join(QLatin1Char('\\'));
  // Types 1 to 3 need integer data.
  if ((r.type == 1 || r.type == 2 || r.type == 3) && !IniFile::parseInteger(r.data))
    r.status = EntryStatus::BadNumber;
  return r;
}

QString ReplaceRegistryPlaceholder(const QString& data, const PlaceholderValues& v) {
  // Only a whole value matches a placeholder: "###\x" is returned unchanged.
  if (data == QLatin1String("###"))
    return v.updateFolder;
  if (data == QLatin1String("#@#"))
    return v.installFolder;
  if (data == QLatin1String("#%#"))
    return v.iniName;
  if (data == QLatin1String("#&#"))
    return v.version;
  if (data == QLatin1String("#$#"))
    return v.installFolder + QStringLiteral("Files");
  if (data == QLatin1String("#*#")) {
    // The documents folder is created as a side effect, and a failure here is not reported.
    QDir().mkpath(v.documentsFolder);
    return v.documentsFolder;
  }
  return data;
}

EntryStatus WriteRegistryRule(SettingsStore& settings, const RegistryRule& rule,
                              const PlaceholderValues& values) {
  if (rule.status != EntryStatus::Ok)
    return rule.status;
  const QString data = ReplaceRegistryPlaceholder(rule.data, values);
  SettingsStatus s = SettingsStatus::Ok;
  // Type 1 writes the number as decimal text, type 2 writes "1" only for -1 and "0" otherwise,
  // type 3 writes 32 bits (so -1 becomes 0xFFFFFFFF); any other type only creates the key.
  switch (rule.type) {
    case 0:
      s = settings.writeText(rule.root, rule.keyPath, rule.valueName, data);
      break;
    case 1:
      s = settings.writeText(rule.root, rule.keyPath, rule.valueName,
                             QString::number(*IniFile::parseInteger(data)));
      break;
    case 2:
      s = settings.writeText(
          rule.root, rule.keyPath, rule.valueName,
          *IniFile::parseInteger(data) == -1 ? QStringLiteral("1") : QStringLiteral("0"));
      break;
    case 3:
      s = settings.writeBinary32(rule.root, rule.keyPath, rule.valueName,
                                 static_cast<std::uint32_t>(*IniFile::parseInteger(data)));
      break;
    default:
      s = settings.createKey(rule.root, rule.keyPath);
  }
  // Every failing settings write is reported as Malformed.
  return s == SettingsStatus::Ok ? EntryStatus::Ok : EntryStatus::Malformed;
}

MoveRule ParseMoveRule(const QString& key, const QString& value, const QString& installFolder,
                       const QString& updateFolder, const QString& appDataFolder) {
  MoveRule r;
  const qsizetype semi = value.indexOf(QLatin1Char(';'));
  const std::optional<int> number =
      semi < 0 ? std::nullopt : IniFile::parseInteger(value.mid(semi + 1));
  // The value must be "target;number"; with no ";" or no integer after it, the rule is BadNumber.
  if (!number) {
    r.status = EntryStatus::BadNumber;
    return r;
  }
  r.logNumber = *number;
  QString target = value.left(semi);
  // Only one kind of placeholder is replaced, "###" first, each with its folder plus a trailing
  // "/".
  if (target.contains(QLatin1String("###")))
    target.replace(QLatin1String("###"), WithTrailingSlash(updateFolder));
  else
    target.replace(QLatin1String("#A#"), WithTrailingSlash(appDataFolder));
  // Backslashes become "/" only after the folders are put in.
  target.replace(QLatin1Char('\\'), QLatin1Char('/'));
  r.source = PathInside(installFolder, key);
  // A target that is not absolute leaves the folder empty and the rule OutsideFolder.
  r.targetFolder = QDir::isAbsolutePath(target) ? QDir::cleanPath(target) : QString();
  // The check is made on a name one level below the target, against the update, app-data and
  // install folders.
  const bool targetInside = !r.targetFolder.isEmpty() &&
                            (IsInside(r.targetFolder + QStringLiteral("/x"), updateFolder) ||
                             IsInside(r.targetFolder + QStringLiteral("/x"), appDataFolder) ||
                             IsInside(r.targetFolder + QStringLiteral("/x"), installFolder));
  if (r.source.isEmpty() || !targetInside)
    r.status = EntryStatus::OutsideFolder;
  return r;
}

AssocRule ParseAssocRule(const QString& key, const QString& value) {
  AssocRule r;
  // A leading dot is dropped: ".txt" becomes "txt".
  r.extension = key.startsWith(QLatin1Char('.')) ? key.mid(1) : key;
  const qsizetype semi = value.indexOf(QLatin1Char(';'));
  r.icon = semi < 0 ? value : value.left(semi);
  // A missing or non-integer mode reads as -1, which AssociationWanted never accepts.
  r.mode = semi < 0 ? -1 : IniFile::parseInteger(value.mid(semi + 1)).value_or(-1);
  return r;
}

bool AssociationWanted(const AssocRule& rule, const QString& presentCommand) {
  // Mode 1 always associates; mode 0 only when no command is set yet.
  return rule.mode == 1 || (rule.mode == 0 && presentCommand.isEmpty());
}

bool PalmEntryForLanguage(const QString& path, const QString& languageFolder) {
  const QString lower = path.toLower();
  // The first language folder found in the path decides; a path holding none is installed for
  // every language.
  for (const char* lang : {"english\\", "español\\", "português\\"}) {
    const QString folder = QString::fromUtf8(lang);
    if (lower.contains(folder))
      return folder.startsWith(languageFolder.toLower());
  }
  return true;
}

std::optional<QDateTime> GetFileDate(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists())
    return std::nullopt;
  // Two-second resolution, as the stored file dates had.
  const QDateTime t = info.lastModified();
  // Seconds are rounded down to even and milliseconds dropped: 10:00:05.250 becomes 10:00:04.000.
  return t.addSecs(-(t.time().second() % 2)).addMSecs(-t.time().msec());
}

std::optional<NewerFile> KeepNewerFile(const QString& first, const QString& second) {
  const std::optional<QDateTime> a = GetFileDate(first);
  const std::optional<QDateTime> b = GetFileDate(second);
  if (!a || !b)
    return std::nullopt;
  // Equal dates count as the second file being newer.
  return *a > *b ? NewerFile::First : NewerFile::Second;
}

QStringList ListProgramGroups(const DesktopPlaces& places) {
  QStringList names;
  const QDir folder(places.desktopDirectories());
  // Each .directory file is read as UTF-8; nameless entries and repeated names are skipped, and
  // the list is sorted ignoring case.
  for (const QString& file : folder.entryList({QStringLiteral("*.directory")}, QDir::Files)) {
    const IniFile entry(folder.filePath(file), IniEncoding::Utf8);
    const QString name =
        entry.readString(QStringLiteral("Desktop Entry"), QStringLiteral("Name"), {});
    if (!name.isEmpty() && !names.contains(name))
      names << name;
  }
  names.sort(Qt::CaseInsensitive);
  return names;
}

}  // namespace tvx::setup
