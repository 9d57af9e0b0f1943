/*
 * Carries out the install run's steps over the sections of the parsed rules file: moved files,
 * skins, SendTo links, shortcuts and the program-group submenu, libraries, services, handheld
 * files, the updater, settings, file associations, the `Ini` lines, the uninstall entry and log,
 * and the final language file and clean-up. Every step works through one RunContext: `section()`
 * reads the rules, `log` is the uninstall log, `fail()` records a problem without stopping the
 * run, and the folder fields say where things go. Most steps name a file, link or registration in
 * the log and save the log before making it, and take the name out again when making it fails. A
 * file moved out of its extraction place leaves the log's `Files` section and `extracted` through
 * `forgetFile`, so RemoveExtractedTempFiles does not touch it.
 */
#include "setup/install_steps.h"

#include "engine/message_numbers.h"
#include "platform/associations.h"
#include "platform/desktop_entry.h"
#include "platform/handheld_sync.h"
#include "platform/place_files.h"
#include "platform/places.h"
#include "setup/common/own_entries.h"
#include "setup/common/path_checks.h"
#include "setup/common/setup_utilities.h"
#include "setup/system_routines.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>

#include <unistd.h>

namespace tvx::setup {
namespace {

// Section of the log naming files, each with a number; the two value names after it are read and
// written under the update and service settings keys.
const QString kFiles = QStringLiteral("Files");
const QString kFolderValue = QStringLiteral("Diret\u00f3rio");
const QString kVersionValue = QStringLiteral("Vers\u00e3o");

// The default update and service folder: the root with its trailing slash dropped, plus "/Update".
QString RootUpdateFolder(const QString& rootFolder) {
  return WithoutTrailingSlash(rootFolder) + QStringLiteral("/Update");
}

QString RootUpdateFolder(const RunContext& run) {
  return RootUpdateFolder(run.state.rootFolder);
}

// Whether `existing` is as new as `incoming` or newer, by the stored file dates.
bool KeepExisting(const QString& existing, const QString& incoming) {
  // The arguments go to KeepNewerFile in reverse order, so `Second` stands for `existing`.
  return KeepNewerFile(incoming, existing) == NewerFile::Second;
}

// Why a line of the rules' `Ini` section must not reach the log (the uninstaller would refuse
// it, or act outside what is ours); empty when it may.
QString IniLineProblem(const QString& ruleKey, const QString& ruleValue, const QString& product,
                       const QStringList& ownFolders) {
  // The section is the rule key without its trailing digits, so "Files12" is checked as "files"
  // and "Registry3" as "registry".
  QString section = ruleKey;
  while (!section.isEmpty() && section.back().isDigit())
    section.chop(1);
  // The value splits at its first ';': "a;b;c" gives entry "a" and value "b;c"; with no ';' the
  // value is empty.
  const QString entry = ruleValue.section(QLatin1Char(';'), 0, 0);
  const QString value = ruleValue.section(QLatin1Char(';'), 1);
  const QString lower = section.toLower();
  if (lower == u"registry") {
    // With no backslash the whole entry is taken as the root word, not upper-cased, and the key
    // stays empty.
    const qsizetype slash = entry.indexOf(QLatin1Char('\\'));
    const QString word = slash < 0 ? entry : entry.left(slash).toUpper();
    const QString key = slash < 0 ? QString() : entry.mid(slash + 1);
    // Keys under the two named roots must be the product's own settings keys; any other root word
    // passes only when the key is an association key.
    const bool ok = word == u"HKEY_LOCAL_MACHINE" || word == u"HKEY_CURRENT_USER"
                        ? IsOwnSettingsKey(key, product)
                        : IsAssociationKey(key);
    return ok ? QString() : QStringLiteral("not a settings key of ours");
  }
  // Files, libraries and services the removal deletes or runs only in our folders: one
  // elsewhere would fail every removal.
  const auto inOwnFolder = [&ownFolders](const QString& path) {
    // Empty folders are skipped, so an unset folder matches no path.
    return std::any_of(ownFolders.begin(), ownFolders.end(),
                       [&path](const QString& f) { return !f.isEmpty() && IsInside(path, f); });
  };
  // For `ws` the checked path is the part after the ';', for the other kinds the part before it.
  const QString path = lower == u"ws" ? value : entry;
  if (lower == u"files" || lower == u"atalho" || lower == u"dlls" || lower == u"palm" ||
      lower == u"ws") {
    if (!IsAbsoluteNormalised(path))
      return QStringLiteral("not a clean absolute path");
    // Shortcut and Palm paths need only be clean and absolute; files, libraries and services must
    // also lie inside one of `ownFolders`.
    if (lower != u"atalho" && lower != u"palm" && !inOwnFolder(path))
      return QStringLiteral("not in this installation's folders");
  }
  // Sections other than the six checked here pass unchecked.
  return {};
}

// The product's settings key; a product named "X" gives "Software\Tarvix\X".
QString ProductKey(const RunContext& run) {
  return QStringLiteral("Software\\Tarvix\\") + run.rules.productName;
}

// The language folder names of the `Palm` entries, by the language list's order.
QString LanguageFolderName(int languageIndex) {
  // Any index other than 0 and 2 gives "english", which also covers the default index 1.
  switch (languageIndex) {
    case 0:
      return QString::fromUtf8("português");
    case 2:
      return QString::fromUtf8("español");
    default:
      return QStringLiteral("english");
  }
}

// The earlier submenu of this product as the log took it over from the earlier run: its levels,
// its merge file and its entries (ours by the group's category).
QStringList LoggedSubmenuFiles(const InstallLog& log, const DesktopPlaces& places) {
  // A file counts when it lies anywhere under `folder`, ends with `suffix` and its name begins
  // with the vendor prefix.
  const auto in = [](const QString& folder, const QString& file, QLatin1StringView suffix) {
    return file.startsWith(folder + QLatin1Char('/')) && file.endsWith(suffix) &&
           QFileInfo(file).fileName().startsWith(QLatin1String(kVendorPrefix));
  };
  QStringList files;
  // Only `Files` entries numbered 1 that are submenu levels or merge files are taken.
  for (const auto& [file, value] : log.ini().entries(kFiles)) {
    if (value == u"1" && (in(places.desktopDirectories(), file, QLatin1StringView(".directory")) ||
                          in(places.mergedMenus(), file, QLatin1StringView(".menu"))))
      files << file;
  }
  // Links are read from disk and kept only when their Categories hold the group category, so the
  // product's main-menu links in the same folder are not taken.
  for (const QString& link : log.ini().keys(QStringLiteral("Atalho"))) {
    if (!in(places.applications(), link, QLatin1StringView(".desktop")))
      continue;
    const IniFile entry(link, IniEncoding::Utf8);
    const QStringList categories =
        entry.readString(QStringLiteral("Desktop Entry"), QStringLiteral("Categories"), {})
            .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (categories.contains(QLatin1String(kGroupCategory)))
      files << link;
  }
  return files;
}

// Whether a merge file in the places' menus other than `leaving` still nests the level `file`.
bool LevelStillUsed(const QString& file, const QStringList& leaving, const DesktopPlaces& places) {
  // The search text is the level's HTML-escaped file name inside Directory tags, found by a plain
  // byte search of each whole merge file.
  const QByteArray named = QStringLiteral("<Directory>%1</Directory>")
                               .arg(QFileInfo(file).fileName().toHtmlEscaped())
                               .toUtf8();
  const QDir menus(places.mergedMenus());
  for (const QString& name : menus.entryList({QStringLiteral("*.menu")}, QDir::Files)) {
    const QString menu = menus.filePath(name);
    QFile in(menu);
    // Merge files that are leaving too do not count, so two leaving files cannot keep each other;
    // a merge file that cannot be opened counts as not nesting it.
    if (!leaving.contains(menu) && in.open(QIODevice::ReadOnly) && in.readAll().contains(named))
      return true;
  }
  return false;
}

// The earlier submenu's files the new menu did not write again go, and leave the log; a level
// another menu still nests stays for it.
void RemoveEarlierSubmenu(RunContext& run, const QStringList& earlier, const QStringList& written,
                          const DesktopPlaces& places) {
  // Earlier files written again, by the exact same path, stay.
  QStringList leaving;
  for (const QString& file : earlier) {
    if (!written.contains(file))
      leaving << file;
  }
  for (const QString& file : leaving) {
    const bool level = file.endsWith(QLatin1String(".directory"));
    // A level still nested elsewhere is left on disk but still leaves this log.
    if (!(level && LevelStillUsed(file, leaving, places))) {
      // A file that cannot be removed keeps its log name, so a later removal can try it again.
      if (const PlaceFileResult removed = RemovePlaceFile(file, ::geteuid()); !removed.ok()) {
        run.fail(QStringLiteral("the earlier program group's file cannot be removed: ") +
                 removed.problem);
        continue;
      }
    }
    // Links are named in the `Atalho` section and everything else in `Files`, so each is taken out
    // of its own section.
    if (file.endsWith(QLatin1String(".desktop"))) {
      run.log.ini().deleteKey(QStringLiteral("Atalho"), file);
      run.saveLog();
    } else {
      run.forgetFile(file);
    }
  }
}

}  // namespace

QList<QPair<QString, QString>> RunContext::section(const QString& name) const {
  return ruleFile.entries(name);
}

// On failure the problem is recorded through `fail`, so callers that drop the result still report
// it.
bool RunContext::saveLog() {
  if (log.save() == IniStatus::Ok)
    return true;
  fail(QStringLiteral("the install log cannot be written: ") + log.path());
  return false;
}

// Names `path` in `Files` with `value` and saves at once.
bool RunContext::logFile(const QString& path, int value) {
  if (log.addFile(path, value) != IniStatus::Ok) {
    fail(QStringLiteral("the install log cannot name ") + path);
    return false;
  }
  if (log.save() != IniStatus::Ok) {
    // The name is dropped again, so a later successful save does not name a file the caller then
    // did not make.
    log.ini().deleteKey(kFiles, path);
    fail(QStringLiteral("the install log cannot be written: ") + log.path());
    return false;
  }
  return true;
}

// Saves only when there was a name to drop; the path always leaves `extracted`.
void RunContext::forgetFile(const QString& path) {
  if (log.ini().keyExists(kFiles, path)) {
    log.ini().deleteKey(kFiles, path);
    saveLog();
  }
  extracted.removeAll(path);
}

// The folder recorded under the user's update key, else the root's Update folder; the result
// always has a trailing slash.
QString UpdateFolderOf(const SettingsStore& settings, const QString& rootFolder) {
  const QString recorded =
      RecordedFolder(settings, SettingsRoot::CurrentUser, QString::fromLatin1(kUpdateKey));
  return WithTrailingSlash(recorded.isEmpty() ? RootUpdateFolder(rootFolder) : recorded);
}

QString ServiceFolderOf(const SettingsStore& settings, const QString& rootFolder) {
  const QString recorded =
      RecordedFolder(settings, SettingsRoot::CurrentUser, QString::fromLatin1(kServiceKey));
  // Without a record, services share the update folder's default.
  return WithTrailingSlash(recorded.isEmpty() ? RootUpdateFolder(rootFolder) : recorded);
}

QString GetUpdateFolder(RunContext& run) {
  SettingsStore& settings = run.system.settings;
  const QString folder = UpdateFolderOf(settings, run.state.rootFolder);
  // The folder value is written only when none is recorded yet, without its trailing slash; an
  // existing record is left as it is.
  if (settings
          .readText(SettingsRoot::CurrentUser, QString::fromLatin1(kUpdateKey), kFolderValue,
                    QString())
          .isEmpty())
    settings.writeText(SettingsRoot::CurrentUser, QString::fromLatin1(kUpdateKey), kFolderValue,
                       WithoutTrailingSlash(folder));
  return folder;
}

void MoveRuleFiles(RunContext& run) {
  for (const auto& [key, value] : run.section(QStringLiteral("Mover"))) {
    // ParseMoveRule resolves each rule's source file, target folder and log number from the key
    // and value.
    const MoveRule rule =
        ParseMoveRule(key, value, run.installFolder, run.updateFolder, run.state.appDataFolder);
    if (rule.status == EntryStatus::BadNumber) {
      run.fail(QStringLiteral("Mover ") + key + QStringLiteral(": the log number is malformed"));
      continue;
    }
    if (rule.status != EntryStatus::Ok) {
      run.fail(QStringLiteral("Mover ") + key + QStringLiteral(": outside the allowed folders"));
      continue;
    }
    // The target is the key resolved inside the target folder; an empty result means the key
    // escapes it.
    const QString target = PathInside(rule.targetFolder, key);
    if (target.isEmpty()) {
      run.fail(QStringLiteral("Mover ") + key + QStringLiteral(": outside the allowed folders"));
      continue;
    }
    // The target folder is made even when the source is missing; a missing source is skipped
    // without a failure.
    CreateFolderPath(QFileInfo(target).absolutePath());
    if (!QFileInfo(rule.source).isFile())
      continue;
    // A per-user install folder is the "#A#" folder itself: the file is where it belongs.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(rule.source).absoluteFilePath()) {
      run.logFile(target, rule.logNumber);
      continue;
    }
    // When the file already in place is at least as new, the extracted copy is deleted and
    // forgotten, and the existing file is not logged again here.
    if (QFileInfo::exists(target) && KeepExisting(target, rule.source)) {
      QFile::remove(rule.source);
      run.forgetFile(rule.source);
      continue;
    }
    // Named in the log before it is moved there.
    if (!run.logFile(target, rule.logNumber))
      continue;
    // A move that fails takes the target's name back out of the log; a successful one forgets the
    // source.
    if (!ReplaceFile(rule.source, target)) {
      run.log.ini().deleteKey(kFiles, target);
      run.saveLog();
      run.fail(QStringLiteral("Mover ") + key + QStringLiteral(": cannot be moved to ") + target);
      continue;
    }
    run.forgetFile(rule.source);
  }
}

void InstallSkins(RunContext& run) {
  const QString skins = run.installFolder + QStringLiteral("Skin");
  // A symbolic link named Skin is not followed; nothing moved here is logged.
  if (QFileInfo(skins).isDir() && !QFileInfo(skins).isSymLink())
    MoveFolderTree(skins, Places::commonDataFolder() + QStringLiteral("/Skin"));
}

void CreateSendToLinks(RunContext& run) {
  for (const auto& [key, value] : run.section(QStringLiteral("SendTo"))) {
    // Rules with an empty value are skipped without a failure.
    if (value.isEmpty())
      continue;
    const QString target = PathInside(run.installFolder, value);
    if (target.isEmpty()) {
      run.fail(QStringLiteral("SendTo ") + key + QStringLiteral(": outside the install folder"));
      continue;
    }
    // Here the link's path comes back from the call that writes it, so it is logged after it is
    // made and deleted again when logging fails.
    const QString link = CreateSpecialFolderLink(kSendToFolder, target, key, run.desktop());
    if (link.isEmpty()) {
      run.fail(QStringLiteral("SendTo ") + key + QStringLiteral(": the link cannot be written"));
      continue;
    }
    // A link the log cannot name would outlive the uninstaller.
    if (run.log.addShortcut(link) != IniStatus::Ok || !run.saveLog()) {
      QFile::remove(link);
      run.fail(QStringLiteral("SendTo ") + key + QStringLiteral(": not logged, removed"));
    }
  }
}

void InstallProgramIcon(RunContext& run, const QString& program) {
  // The picture sits beside the program: "/opt/tarvix/App/prog" looks for
  // "/opt/tarvix/App/prog.png".
  const QString picture = program + QStringLiteral(".png");
  const QString name = ShortcutIconName(program);
  if (!QFileInfo(picture).isFile() || run.programIcons.contains(name))
    return;
  // The name is marked as done before the picture is checked, so each icon name is tried, and
  // reported, at most once per run.
  run.programIcons << name;
  const QImage image(picture);
  if (image.isNull()) {
    run.fail(picture + QStringLiteral(": not a picture"));
    return;
  }
  FreedesktopTools& tools = run.system.associations.tools();
  // For each size the icon files are logged first; a log failure or an icon that cannot be
  // installed ends the whole icon.
  for (const int size : FreedesktopTools::iconSizes()) {
    // Named in the log before they are made.
    for (const QString& target : tools.iconFiles(QStringLiteral("apps"), size, name)) {
      if (!run.logFile(target, 1))
        return;
    }
    const PlaceFileResult placed = tools.installIcon(image, QStringLiteral("apps"), size, name);
    if (!placed.ok()) {
      run.fail(QStringLiteral("the icon ") + name + QStringLiteral(" cannot be put into ") +
               tools.places().iconTheme() + QStringLiteral(": ") + placed.problem);
      return;
    }
  }
}

// Returns false and stops at the first rule with a bad target, a link that cannot be written or
// links that cannot be logged.
bool CreateRuleShortcuts(RunContext& run) {
  run.status(message::installer::kCreatingShortcuts);
  bool first = true;
  // Links are named in the log in batches, each at least as large as all before it, so the
  // log is rewritten a logarithmic number of times and the step stays linear in the rules.
  constexpr qsizetype kFirstBatch = 64;
  QStringList pending;
  qsizetype logged = 0;
  // Logs and saves the pending links in one writing; when that fails, every pending link leaves
  // the log and the disk, while batches logged before stay.
  auto flush = [&](const QString& key) {
    if (pending.isEmpty())
      return true;
    if (run.log.addShortcuts(pending) != IniStatus::Ok || !run.saveLog()) {
      for (const QString& link : pending) {
        run.log.ini().deleteKey(QStringLiteral("Atalho"), link);
        QFile::remove(link);
      }
      run.fail(QStringLiteral("Atalhos ") + key + QStringLiteral(": not logged, removed"));
      pending.clear();
      return false;
    }
    logged += pending.size();
    pending.clear();
    return true;
  };
  QString lastKey;
  for (const auto& [key, value] : run.section(QStringLiteral("Atalhos"))) {
    lastKey = key;
    const ShortcutRule rule = ParseShortcutRule(value);
    bool desktop = rule.desktop(), startMenu = rule.startMenu(), inGroup = rule.programGroup();
    // Only the first rule takes its places from the user's choice; the rest use their own flags.
    if (first) {
      desktop = run.state.shortcutPlaces.desktop;
      startMenu = run.state.shortcutPlaces.startMenu;
      inGroup = run.state.shortcutPlaces.programGroup;
      first = false;
    }
    // An empty file names the install folder itself.
    const QString target = rule.file.isEmpty() ? WithoutTrailingSlash(run.installFolder)
                                               : PathInside(run.installFolder, rule.file);
    if (target.isEmpty()) {
      run.fail(QStringLiteral("Atalhos ") + key + QStringLiteral(": outside the install folder"));
      // Links already written are logged before returning, so the uninstaller can still remove
      // them.
      flush(key);
      return false;
    }
    if (desktop || startMenu || inGroup)
      InstallProgramIcon(run, target);
    // The group's entries go into its submenu with the updater's and the uninstaller's.
    if (inGroup)
      run.groupEntries << ShortcutEntry(key, target, {QString::fromLatin1(kGroupCategory)});
    // CreateShortcuts appends the links it writes to `pending`.
    const bool ok = CreateShortcuts(pending, ShortcutEntry(key, target, MainMenuCategories(target)),
                                    run.desktop(), desktop, startMenu);
    if (!ok) {
      flush(key);
      run.fail(QStringLiteral("Atalhos ") + key + QStringLiteral(": a link cannot be written"));
      return false;
    }
    // The batch limit grows with what is logged: flushes come at 64, then 64 more (128 logged),
    // then 128 more (256), and so on; one rule can add several links, so a batch may pass the
    // limit.
    if (pending.size() >= std::max(kFirstBatch, logged) && !flush(key))
      return false;
  }
  // The last batch reports under the last key; with no rules nothing is pending and the result is
  // true.
  return flush(lastKey);
}

void InstallProgramMenu(RunContext& run) {
  // The updater and the uninstaller of this installation, where the desktop shows them.
  const QString updater = PathInside(run.installFolder, QStringLiteral("tvxupdate"));
  // The updater's entry is added only when it is executable; the uninstaller's entry is given the
  // log's path as its argument.
  if (!updater.isEmpty() && QFileInfo(updater).isExecutable()) {
    DesktopEntry entry = ShortcutEntry(QStringLiteral("Update ") + run.rules.productName, updater,
                                       {QString::fromLatin1(kGroupCategory)});
    entry.icon = QStringLiteral("system-software-update");
    run.groupEntries << entry;
  }
  const QString remover = run.updateFolder + QString::fromLatin1(kUninstallerName);
  if (QFileInfo(remover).isExecutable()) {
    DesktopEntry entry = ShortcutEntry(QStringLiteral("Uninstall ") + run.rules.productName,
                                       remover, {QString::fromLatin1(kGroupCategory)});
    entry.arguments = {run.log.path()};
    entry.icon = QStringLiteral("edit-delete");
    run.groupEntries << entry;
  }
  if (run.groupEntries.isEmpty())
    return;

  FreedesktopTools& tools = run.system.associations.tools();
  // A reinstall into another group: the new menu replaces the earlier one.
  const QStringList earlier = LoggedSubmenuFiles(run.log, tools.places());
  // The menu files are built in a "menu" folder inside the private temporary folder before they
  // are put in place.
  const QString folder = QDir(run.state.tempFolder).filePath(QStringLiteral("menu"));
  QDir().mkpath(folder);
  // The group path is the chosen group and the product, joined by a backslash.
  const QString group = run.state.groupName + QLatin1Char('\\') + run.rules.productName;
  const QStringList directories = WriteGroupDirectories(
      folder, group, ShortcutIconName(PathInside(run.installFolder, run.rules.mainProgram)));
  QStringList entries;
  for (const DesktopEntry& entry : run.groupEntries) {
    const QString file = DesktopFiles::write(
        folder, MenuFileId(group + QLatin1Char('\\') + entry.name, QString()), entry);
    if (file.isEmpty()) {
      run.fail(QStringLiteral("the menu entry ") + entry.name +
               QStringLiteral(" cannot be written"));
      return;
    }
    entries << file;
  }
  if (directories.isEmpty()) {
    run.fail(QStringLiteral("the program group ") + group + QStringLiteral(" cannot be written"));
    return;
  }
  // Named in the log, in one writing, before they are put in place.
  QStringList placed;
  for (const QString& file : entries)
    placed << tools.menuFilePath(file);
  // The entries' final paths are logged in one writing before anything is put in place; a failure
  // leaves the old menu untouched.
  if (run.log.addShortcuts(placed) != IniStatus::Ok || !run.saveLog()) {
    run.fail(QStringLiteral("the program group's entries cannot be logged"));
    return;
  }
  // The levels and the merge file are then logged one by one with number 1: a ".menu" keeps its
  // own path, a level is mapped to its place; `placed` ends up holding every new file.
  for (const QString& file : directories + QStringList{tools.mergedMenuPath(directories)}) {
    placed << (file.endsWith(QLatin1String(".menu")) ? file : tools.menuFilePath(file));
    if (!run.logFile(placed.last(), 1))
      return;
  }
  if (const PlaceFileResult installed = tools.installMenu(directories, entries); !installed.ok()) {
    run.fail(QStringLiteral("the program group cannot be put into ") +
             tools.places().applications() + QStringLiteral(": ") + installed.problem);
    return;
  }
  // The earlier submenu goes only after the new one is in place, and only those of its files the
  // new menu did not write again.
  RemoveEarlierSubmenu(run, earlier, placed, tools.places());
  QDir(folder).removeRecursively();
  // Refresh failures are reported but undo nothing.
  for (const DesktopToolResult& ran : {tools.refreshDesktopDatabase(), tools.refreshIcons()}) {
    if (!ran.problem.isEmpty())
      run.fail(ran.problem);
  }
}

// Each library is logged and saved before it is registered; a failing library does not stop the
// rest, and the result is false if any failed.
bool RegisterRuleDlls(RunContext& run) {
  run.status(message::installer::kRegisteringLibraries);
  bool ok = true;
  for (const auto& [key, value] : run.section(QStringLiteral("DLL"))) {
    const QString path = PathInside(run.installFolder, value);
    if (path.isEmpty()) {
      run.fail(QStringLiteral("DLL ") + key + QStringLiteral(": outside the install folder"));
      ok = false;
      continue;
    }
    if (run.log.addDll(path) != IniStatus::Ok || !run.saveLog()) {
      run.fail(QStringLiteral("DLL ") + path + QStringLiteral(": not logged, not registered"));
      ok = false;
      continue;
    }
    if (RegisterServerDll(run.system.dlls, path) != DllStatus::Ok) {
      run.fail(QStringLiteral("DLL ") + path + QStringLiteral(": cannot be registered"));
      ok = false;
    }
  }
  return ok;
}

bool InstallRuleServices(RunContext& run) {
  const QString version = GetWindowsVersionText();
  run.status(message::installer::kInstallingServices);
  const auto entries = run.section(QStringLiteral("WinService"));
  // On these versions it returns true without installing any service, after the status is already
  // shown.
  for (const char* old : {"Windows 95", "Windows 98", "Windows Millennium"}) {
    if (version.contains(QLatin1String(old)))
      return true;
  }
  SettingsStore& settings = run.system.settings;
  const QString folder = ServiceFolderOf(settings, run.state.rootFolder);
  bool ok = true;
  auto failed = [&](const QString& key, const QString& why) {
    run.fail(QStringLiteral("WinService ") + key + QStringLiteral(": ") + why);
    ok = false;
  };
  for (const auto& entry : entries) {
    const QString& key = entry.first;
    // A key is "program;name": "svc;MySvc" gives program "svc" and service "MySvc"; with no ';'
    // both are empty and the key is refused.
    const qsizetype semi = key.indexOf(QLatin1Char(';'));
    const QString program = semi < 0 ? QString() : key.left(semi);
    const QString name = semi < 0 ? QString() : key.mid(semi + 1);
    const QString source = PathInside(run.installFolder, program);
    const QString target = PathInside(folder, program);
    if (source.isEmpty() || target.isEmpty() || !Services::isValidName(name)) {
      failed(key, QStringLiteral("not a program and service name"));
      continue;
    }
    CreateFolderPath(QFileInfo(target).absolutePath());
    const bool hadOld = QFileInfo(target).isFile();
    // When the program in place is at least as new, only the service's log name is written again.
    if (!(hadOld && KeepExisting(target, source))) {
      if (run.log.addService(name, target) != IniStatus::Ok || !run.saveLog()) {
        failed(key, QStringLiteral("not logged, not installed"));
        continue;
      }
      // The successor takes the old program's place in one step; only then is the old
      // service stopped and its registration replaced.
      if (!ReplaceFile(source, target)) {
        failed(key, QStringLiteral("the program cannot be put in place"));
        continue;
      }
      run.forgetFile(source);
      // Failures after the program is in place are recorded, but the later steps still run.
      if (hadOld && !StopWinService(run.system.services, QString(), name))
        failed(key, QStringLiteral("the old service does not stop"));
      if (hadOld && UninstallServiceExe(run.system.services, target) != ServiceStatus::Ok)
        failed(key, QStringLiteral("the old service cannot be uninstalled"));
      if (InstallServiceExe(run.system.services, target) != ServiceStatus::Ok)
        failed(key, QStringLiteral("the service cannot be installed"));
      const QString data = run.installFolder + QStringLiteral("ImgInfo.dad");
      if (QFileInfo(data).isFile()) {
        if (ReplaceFile(data, folder + QStringLiteral("ImgInfo.dad")))
          run.forgetFile(data);
        else
          failed(key, QStringLiteral("ImgInfo.dad cannot be moved"));
      }
      if (!StartWinService(run.system.services, QString(), name))
        failed(key, QStringLiteral("the service does not start"));
    } else if (run.log.addService(name, target) != IniStatus::Ok || !run.saveLog()) {
      failed(key, QStringLiteral("the installed service cannot be logged"));
    }
    // The service folder is recorded for every entry that got this far, including those with a
    // failure after the program was placed.
    if (settings.writeText(SettingsRoot::CurrentUser, QString::fromLatin1(kServiceKey),
                           kFolderValue, folder) != SettingsStatus::Ok)
      failed(key, QStringLiteral("the service folder cannot be recorded"));
  }
  return ok;
}

bool InstallHandheldFiles(RunContext& run) {
  const auto entries = run.section(QStringLiteral("Palm"));
  // The status shows whenever the section has entries, even when no handheld was chosen.
  if (!entries.isEmpty())
    run.status(message::installer::kInstallingHandheldFiles);
  const QString palmFolder = run.installFolder + QStringLiteral("Palm Files");
  const QString language = LanguageFolderName(run.state.languageIndex);
  bool ok = true;
  for (const auto& [key, value] : entries) {
    // Only entries for the chosen language are kept, and none when handheld install is off.
    if (!run.state.handheld || !PalmEntryForLanguage(value, language))
      continue;
    const QString path = PathInside(palmFolder, value);
    if (path.isEmpty()) {
      run.fail(QStringLiteral("Palm ") + key + QStringLiteral(": outside the Palm Files folder"));
      ok = false;
      continue;
    }
    // The collected files are also named in the log by CopyRuleIniSection.
    run.HandheldFiles << path;
  }
  QStringList users = run.state.chosenUsers;
  users.removeDuplicates();
  // Nothing is queued, and PalmUsers not written, without users or files.
  if (users.isEmpty() || run.HandheldFiles.isEmpty())
    return ok;
  if (!run.state.queueLibrary) {
    run.fail(QStringLiteral("the handheld-install library is not loaded: nothing queued"));
    return false;
  }
  // `installFiles` answers with the number of file copies it could not queue.
  const int notQueued = run.state.queueLibrary->installFiles(users, run.HandheldFiles);
  if (notQueued != 0) {
    run.fail(QString::number(notQueued) +
             QStringLiteral(" handheld file copies could not be queued for HotSync"));
    ok = false;
  }
  // Each user is followed by ';': users "A" and "B" give "A;B;".
  QString joined;
  for (const QString& user : users)
    joined += user + QLatin1Char(';');
  if (run.system.settings.writeText(run.state.installRoot, ProductKey(run),
                                    QStringLiteral("PalmUsers"), joined) != SettingsStatus::Ok) {
    run.fail(QStringLiteral("PalmUsers cannot be written"));
    ok = false;
  }
  return ok;
}

bool InstallUpdateFile(RunContext& run) {
  const auto entries = run.section(QStringLiteral("Update"));
  if (entries.isEmpty())
    return true;
  SettingsStore& settings = run.system.settings;
  const QString key = QString::fromLatin1(kUpdateKey);
  const QString installed =
      settings.readText(SettingsRoot::CurrentUser, key, kVersionValue, QStringLiteral("0.0.0.0"));
  const QString file = entries.last().first;
  const QString version =
      entries.last().second.isEmpty() ? QStringLiteral("0.0.0.0") : entries.last().second;
  const QString source = PathInside(run.installFolder, file);
  const QString folder = RootUpdateFolder(run);
  const QString target = PathInside(folder, file);
  if (source.isEmpty() || target.isEmpty()) {
    run.fail(QStringLiteral("Update ") + file + QStringLiteral(": outside its folders"));
    return false;
  }
  if (CompareVersions(installed, version) != VersionOrder::FirstOlder) {
    QFile::remove(source);
    run.forgetFile(source);
    return true;
  }
  CreateFolderPath(QFileInfo(target).absolutePath());
  if (!ReplaceFile(source, target)) {
    run.fail(QStringLiteral("Update ") + file + QStringLiteral(": cannot be moved to ") + target);
    return false;
  }
  run.forgetFile(source);
  const QString today = DateText(QDate::currentDate());
  bool ok = settings.writeText(SettingsRoot::CurrentUser, key, kVersionValue, version) ==
                SettingsStatus::Ok &&
            settings.writeText(SettingsRoot::CurrentUser, key, kFolderValue, folder) ==
                SettingsStatus::Ok &&
            settings.writeText(SettingsRoot::CurrentUser, key, QStringLiteral("Prox"), today) ==
                SettingsStatus::Ok;
  // The updater reads the next check date under the install root.
  if (run.state.installRoot != SettingsRoot::CurrentUser)
    ok = settings.writeText(run.state.installRoot, key, QStringLiteral("Prox"), today) ==
             SettingsStatus::Ok &&
         ok;
  if (!ok)
    run.fail(QStringLiteral("the updater's settings cannot be written"));
  return ok;
}

void MoveIfNewer(RunContext& run, const QString& folder, const QString& name) {
  const QString source = PathInside(folder, name);
  const QString target = PathInside(run.updateFolder, name);
  if (source.isEmpty() || target.isEmpty())
    return;
  // The update folder is made even when the source or target is missing.
  CreateFolderPath(run.updateFolder);
  if (QFileInfo::exists(target) && KeepExisting(target, source))
    return;  // the copy left in the install folder goes with the temporary files
  // A missing source or failed move leaves the name in the log and in `extracted`.
  if (QFileInfo(source).isFile() && ReplaceFile(source, target))
    run.forgetFile(source);
}

void InstallUninstaller(RunContext& run) {
  MoveIfNewer(run, run.installFolder, QString::fromLatin1(kUninstallerName));
  // The uninstall entry names it: without it nothing could be removed.
  if (!QFileInfo(run.updateFolder + QString::fromLatin1(kUninstallerName)).isFile())
    run.fail(QStringLiteral("the uninstaller is not in ") + run.updateFolder);
}

void WriteRuleRegistry(RunContext& run) {
  run.status(message::installer::kCreatingSettings);
  PlaceholderValues values;
  values.installFolder = run.installFolder;
  values.updateFolder = run.updateFolder;
  values.iniName = run.rules.iniName;
  values.version = run.rules.version;
  // The documents placeholder is the user's documents folder plus "/" and the product name.
  values.documentsFolder = Places::documentsFolder() + QLatin1Char('/') + run.rules.productName;
  for (const auto& [key, value] : run.section(QStringLiteral("Registro"))) {
    const RegistryRule rule = ParseRegistryRule(key, value, run.state.installRoot);
    switch (WriteRegistryRule(run.system.settings, rule, values)) {
      case EntryStatus::Ok:
        break;
      case EntryStatus::BadNumber:
        run.fail(QStringLiteral("Registro ") + key + QStringLiteral(": the number is malformed"));
        break;
      default:
        run.fail(QStringLiteral("Registro ") + key + QStringLiteral(": cannot be written"));
    }
  }
}

void RegisterRuleAssociations(RunContext& run) {
  // Resolved once, so an empty result fails every association rule.
  const QString program = PathInside(run.installFolder, run.rules.mainProgram);
  for (const auto& [key, value] : run.section(QStringLiteral("Assoc"))) {
    const AssocRule rule = ParseAssocRule(key, value);
    // Checked whole before anything of it is logged.
    const QString icon = PathInside(run.installFolder, rule.icon);
    if (!IsPlainExtension(rule.extension)) {
      run.fail(QStringLiteral("Assoc ") + key + QStringLiteral(": not a plain file extension"));
      continue;
    }
    if (program.isEmpty() || icon.isEmpty()) {
      run.fail(QStringLiteral("Assoc ") + key + QStringLiteral(": outside the install folder"));
      continue;
    }
    QString present =
        GetFileTypeCommand(run.system.associations, QLatin1Char('.') + rule.extension);
    // Our own earlier association is made (and logged) again, so this log can undo it.
    if (present == program)
      present.clear();
    if (!AssociationWanted(rule, present))
      continue;
    // Named in the log before they are made, so the uninstaller can undo a part made.
    const QString classes = QStringLiteral("HKEY_CLASSES_ROOT\\");
    // Two registry names are logged with 0 and the association's files with 1; after the first
    // failure `&&` skips the rest.
    bool logged =
        run.log.addRegistry(classes + QLatin1Char('.') + rule.extension, 0) == IniStatus::Ok &&
        run.log.addRegistry(classes + rule.extension + QStringLiteral("file"), 0) == IniStatus::Ok;
    for (const QString& file : run.system.associations.filesOf(rule.extension))
      logged = logged && run.logFile(file, 1);
    if (!logged) {
      run.fail(QStringLiteral("Assoc ") + key + QStringLiteral(": not logged, not made"));
      continue;
    }
    if (RegisterFileType(run.system.associations, rule.extension, program, icon) !=
        AssociationStatus::Ok)
      run.fail(QStringLiteral("Assoc ") + key + QStringLiteral(": cannot be registered: ") +
               run.system.associations.problem());
  }
}

void CopyRuleIniSection(RunContext& run) {
  for (const auto& [key, value] : run.section(QStringLiteral("Ini"))) {
    // Each line is checked against the install, update and "#A#" folders; refused lines are
    // reported and left out.
    const QString problem =
        IniLineProblem(key, value, run.rules.productName,
                       {run.installFolder, run.updateFolder, run.state.appDataFolder});
    if (!problem.isEmpty()) {
      run.fail(QStringLiteral("Ini ") + key + QStringLiteral(": ") + problem +
               QStringLiteral("; not copied"));
      continue;
    }
    if (run.log.addRuleLine(key, value, run.state.installRoot) != IniStatus::Ok)
      run.fail(QStringLiteral("Ini ") + key + QStringLiteral(": cannot be copied into the log"));
  }
  for (const QString& file : run.HandheldFiles) {
    if (run.log.addPalm(file) != IniStatus::Ok)
      run.fail(QStringLiteral("the install log cannot name ") + file);
  }
  // One save at the end covers every line and handheld file added above.
  run.saveLog();
}

void RegisterUninstallEntry(RunContext& run) {
  const QString key =
      QString::fromLatin1(kUninstallKey) + QLatin1Char('\\') + run.rules.productName;
  // The command is the quoted uninstaller path and the quoted log path, e.g.
  // "/opt/tarvix/Update/<uninstaller>" "<log>".
  const QString command = QLatin1Char('"') + run.updateFolder +
                          QString::fromLatin1(kUninstallerName) + QStringLiteral("\" \"") +
                          run.log.path() + QLatin1Char('"');
  SettingsStore& settings = run.system.settings;
  if (settings.writeText(run.state.installRoot, key, QStringLiteral("DisplayName"),
                         run.rules.productName) != SettingsStatus::Ok ||
      settings.writeText(run.state.installRoot, key, QStringLiteral("UninstallString"), command) !=
          SettingsStatus::Ok)
    run.fail(QStringLiteral("the uninstall entry cannot be written"));
}

void WriteUninstallLog(RunContext& run) {
  InstallLog& log = run.log;
  // Each write runs even after an earlier failure, since the call stands before `&& ok`.
  bool ok = log.writeFolders(run.installFolder, run.madeAbove) == IniStatus::Ok;
  ok = log.writeProductData(run.rules.productName, run.rules.version) == IniStatus::Ok && ok;
  ok = log.addFile(run.installFolder + QStringLiteral("instlng.lce"), 0) == IniStatus::Ok && ok;
  const QString entry = run.state.installRootWord + QLatin1Char('\\') +
                        QString::fromLatin1(kUninstallKey) + QLatin1Char('\\') +
                        run.rules.productName;
  // The two entry values are logged with 1 and the entry's key with 0.
  ok = log.addRegistry(entry + QStringLiteral("\\DisplayName"), 1) == IniStatus::Ok && ok;
  ok = log.addRegistry(entry + QStringLiteral("\\UninstallString"), 1) == IniStatus::Ok && ok;
  ok = log.addRegistry(entry, 0) == IniStatus::Ok && ok;
  if (!ok)
    run.fail(QStringLiteral("the install log's folders and uninstall entry cannot be named"));
  run.saveLog();
}

void FinishInstall(RunContext& run) {
  run.status(message::installer::kRemovingTempFiles);
  const QString own = run.installFolder + QStringLiteral("instlng.lce");
  // The chosen language file is found in the install folder by name, ignoring case.
  const QString chosen = Places::findCaseInsensitive(WithoutTrailingSlash(run.installFolder),
                                                     run.state.languageFileName);
  // A find that lands on "instlng.lce" itself is refused, so the file is never renamed onto
  // itself.
  if (chosen.isEmpty() || QFileInfo(chosen).fileName() == QLatin1String("instlng.lce")) {
    run.fail(QStringLiteral("the language file ") + run.state.languageFileName +
             QStringLiteral(" is not in the install folder"));
  } else {
    // The rename replaces an existing "instlng.lce".
    if (std::rename(QFile::encodeName(chosen).constData(), QFile::encodeName(own).constData()) == 0)
      run.forgetFile(chosen);
    else
      run.fail(QStringLiteral("instlng.lce cannot be made"));
  }
  CreateFolderPath(run.updateFolder);
  // The copy in the update folder is made from whatever "instlng.lce" holds after the rename, even
  // when the rename failed.
  QFile in(own);
  if (!in.open(QIODevice::ReadOnly) ||
      !DesktopFiles::writeReplacing(run.updateFolder + QStringLiteral("instlng.lce"), in.readAll()))
    run.fail(QStringLiteral("instlng.lce cannot be copied to ") + run.updateFolder);

  SettingsStore& settings = run.system.settings;
  // The install root is recorded as a 32-bit handle under the user's product key.
  const std::uint32_t handle =
      run.state.installRoot == SettingsRoot::LocalMachine ? kMachineRootHandle : kUserRootHandle;
  bool ok = settings.writeBinary32(SettingsRoot::CurrentUser, ProductKey(run),
                                   QStringLiteral("HKEY"), handle) == SettingsStatus::Ok;
  // The update folder is recorded under the user root and the install root; with a per-user
  // install the same value is written twice.
  for (const SettingsRoot root : {SettingsRoot::CurrentUser, run.state.installRoot})
    ok = settings.writeText(root, QString::fromLatin1(kUpdateKey), kFolderValue,
                            run.updateFolder) == SettingsStatus::Ok &&
         ok;
  if (!ok)
    run.fail(QStringLiteral("the install root and update folder cannot be recorded"));
}

void RemoveExtractedTempFiles(RunContext& run) {
  const QString folder = WithoutTrailingSlash(run.installFolder);
  // A copy is walked, since `forgetFile` edits `extracted`.
  const QStringList extracted = run.extracted;
  for (const QString& path : extracted) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Only language files other than "instlng.lce" (suffix compared ignoring case), the rules'
    // registry file and the uninstaller count.
    const bool ours = (name.endsWith(QLatin1String(".lce"), Qt::CaseInsensitive) &&
                       name != QLatin1String("instlng.lce")) ||
                      name == QLatin1String("defregtvx.ini") ||
                      name == QLatin1String(kUninstallerName);
    // Only files lying directly in the install folder are removed; a file that cannot be removed
    // stays in the log.
    if (ours && info.absolutePath() == folder && QFile::remove(path))
      run.forgetFile(path);
  }
}

}  // namespace tvx::setup
