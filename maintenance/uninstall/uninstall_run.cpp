#include "maintenance/uninstall/uninstall_run.h"

#include "maintenance/uninstall/leftovers.h"
#include "platform/freedesktop_tools.h"
#include "platform/trusted_folder.h"
#include "setup/common/install_log.h"
#include "setup/common/own_entries.h"
#include "setup/common/path_checks.h"
#include "setup/common/product_folder_lock.h"
#include "setup/common/setup_utilities.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <optional>

namespace tvx {

namespace {

// Install roots as the installer records them (the handle values of the two roots).
constexpr std::uint32_t kRecordedMachineRoot = 0x80000002;
constexpr std::uint32_t kRecordedUserRoot = 0x80000001;

QStringList SortedKeys(const IniFile& log, const QString& section) {
  QStringList keys = log.keys(section);
  std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return keys;
}

QString ParentOf(const QString& folder) {
  QString f = folder;
  while (f.size() > 1 && f.endsWith(u'/'))
    f.chop(1);
  const qsizetype slash = f.lastIndexOf(u'/');
  return slash <= 0 ? QStringLiteral("/") : f.left(slash);
}

QString KeyPathOf(QString path) {
  path.replace(u'/', u'\\');
  while (path.startsWith(u'\\'))
    path.remove(0, 1);
  while (path.endsWith(u'\\'))
    path.chop(1);
  return path;
}

QString Describe(RemoveResult r) {
  switch (r) {
    case RemoveResult::Refused:
      return QStringLiteral("outside this installation's folders or reached through a link");
    case RemoveResult::NotEmpty:
      return QStringLiteral("not empty");
    default:
      return QStringLiteral("could not be removed");
  }
}

}  // namespace

UninstallRun::UninstallRun(const IniFile& log, const UninstallPlaces& places,
                           SettingsStore& settings, UninstallSystem system)
    : log_(log), places_(places), settings_(settings), system_(std::move(system)) {
  for (const QString& folder :
       {places.installFolder, places.updateFolder, places.serviceFolder, places.productDataFolder})
    owned_.addPlace(folder);
  for (const QString& folder : places.shortcutPlaces)
    shortcuts_.addPlace(folder);
  if (!places.updateFolder.isEmpty())
    familyFolder_.addPlace(ParentOf(places.updateFolder));
  // Read before anything is deleted: the product key that holds it is in the log too.
  const QString product = productName();
  if (!product.isEmpty()) {
    const auto recorded = settings_.readBinary32(SettingsRoot::CurrentUser,
                                                 QStringLiteral("Software\\Tarvix\\") + product,
                                                 QStringLiteral("HKEY"));
    if (recorded == kRecordedMachineRoot)
      installRoot_ = 1;
    else if (recorded == kRecordedUserRoot)
      installRoot_ = 0;
  }
}

QString UninstallRun::productName() const {
  if (!places_.productName.isEmpty())
    return places_.productName;
  return log_.readString(QStringLiteral("Dados"), QStringLiteral("Nome"), QString());
}

int UninstallRun::entryCount() const {
  int count = 0;
  for (const QString& section : log_.sections())
    count += static_cast<int>(log_.keys(section).size());
  return std::min(count, 65535);
}

void UninstallRun::leave(const QString& what, const QString& why) {
  outcome_.left.append(what + QStringLiteral(": ") + why);
}

void UninstallRun::step() {
  ++done_;
  if (progress)
    progress(done_);
}

UninstallOutcome UninstallRun::run(bool removeUserData) {
  outcome_ = {};
  done_ = 0;
  lastKeys_.clear();
  madeAbove_.clear();
  removeHalfWritten();
  for (const QString& section : log_.sections()) {
    const QString name = section.toLower();
    if (name == u"atalho")
      removeShortcuts(section);
    else if (name == u"registry")
      removeRegistry(section);
    else if (name == u"files")
      removeFiles(section);
    else if (name == u"dir")
      removeFolders(section);
    else if (name == u"ws")
      removeServices(section);
    else if (name == u"dlls")
      removeDlls(section);
  }
  if (!log_.keyExists(QStringLiteral("Dir"), QStringLiteral("Inst")))
    removeFileFolders();
  if (removeUserData)
    this->removeUserData();
  if (system_.refreshDesktop)
    system_.refreshDesktop(places_.desktop);
  for (const QString& why : RemoveEmptyDesktopPlaces(places_.desktop))
    leave(QStringLiteral("a desktop folder"), why);
  finish();
  return outcome_;
}

void UninstallRun::removeEmptyFolders(const QString& folder, const QString& place) {
  QString current = folder;
  while (current.startsWith(place + u'/')) {
    const RemoveResult r = shortcuts_.removeFolder(current);
    if (r != RemoveResult::Removed && r != RemoveResult::Gone)
      return;
    current = ParentOf(current);
  }
}

void UninstallRun::removeShortcuts(const QString& section) {
  const QStringList keys = SortedKeys(log_, section);
  for (auto it = keys.crbegin(); it != keys.crend(); ++it) {
    const QString& link = *it;
    const QString place = shortcuts_.placeOf(link);
    if (place.isEmpty() || !link.endsWith(QStringLiteral(".desktop"))) {
      leave(link, QStringLiteral("not a menu or desktop entry of ours"));
    } else if (QFileInfo::exists(link) && !isOwnEntry(link)) {
      leave(link, QStringLiteral("another program's menu or desktop entry; kept"));
    } else {
      const RemoveResult r = shortcuts_.removeFile(link);
      if (IsRemoved(r))
        removeEmptyFolders(ParentOf(link), place);
      else
        leave(link, Describe(r));
    }
    step();
  }
}

bool UninstallRun::resolveRoot(const QString& word, SettingsRoot& root) const {
  const QString upper = word.toUpper();
  if (upper == u"HKEY_LOCAL_MACHINE") {
    if (installRoot_ < 0)
      return false;
    root = installRoot_ == 1 ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser;
  } else if (upper == u"HKEY_CURRENT_USER") {
    root = SettingsRoot::CurrentUser;
  } else {
    root = SettingsRoot::ClassesRoot;
  }
  return true;
}

bool UninstallRun::isProtectedKey(SettingsRoot root, const QString& key) const {
  const QString k = key.toLower();
  if (k.isEmpty() || k == u"software" || k == u"software\\tarvix")
    return true;
  Q_UNUSED(root);
  return false;
}

bool UninstallRun::isOwnEntry(const QString& path) const {
  return setup::IsOwnDesktopEntry(path, {places_.installFolder, places_.updateFolder});
}

bool UninstallRun::isOwnKey(SettingsRoot root, const QString& key) const {
  if (root == SettingsRoot::ClassesRoot)
    return setup::IsAssociationKey(key);
  if (!setup::IsOwnSettingsKey(key, productName()))
    return false;
  if (!setup::IsUninstallEntry(key, productName()) || !settings_.keyExists(root, key))
    return true;
  // An uninstall entry is ours when it starts our uninstaller.
  return settings_.readText(root, key, QStringLiteral("UninstallString"), QString())
      .contains(QStringLiteral("tvxremove"));
}

void UninstallRun::removeRegistry(const QString& section) {
  const QStringList keys = SortedKeys(log_, section);
  const QString desktopKey = QString::fromLatin1(kDesktopSettingsKey).toLower();
  for (auto it = keys.crbegin(); it != keys.crend(); ++it) {
    const QString& entry = *it;
    const int value = log_.readInteger(section, entry, 0);
    const qsizetype slash = entry.indexOf(u'\\');
    const QString word = slash < 0 ? entry : entry.left(slash);
    const QString key = slash < 0 ? QString() : KeyPathOf(entry.mid(slash + 1));
    SettingsRoot root = SettingsRoot::CurrentUser;
    if (value != 0) {
      // A value inside a key: it goes with its key.
    } else if (!resolveRoot(word, root)) {
      // A key in neither root has nothing left to remove, as after an earlier run.
      if (settings_.keyExists(SettingsRoot::CurrentUser, key) ||
          settings_.keyExists(SettingsRoot::LocalMachine, key))
        leave(entry, QStringLiteral("the install root of this installation is not recorded"));
    } else if (isProtectedKey(root, key)) {
      leave(entry, QStringLiteral("shared by every product of the family; kept"));
    } else if (!isOwnKey(root, key)) {
      leave(entry, QStringLiteral("not a settings key of ours; kept"));
    } else if (root == SettingsRoot::CurrentUser &&
               (key.toLower() == desktopKey || key.toLower().startsWith(desktopKey + u'\\'))) {
      // The desktop's own settings are the user's; they go only when asked for.
    } else if (holdsInstallRoot(root, key)) {
      // The record of the install root: it goes last, so a run that leaves anything can run
      // again knowing it.
      if (settings_.keyExists(root, key))
        lastKeys_.append({entry, root, key});
    } else if (root == SettingsRoot::ClassesRoot && system_.removeClassesKey) {
      if (!system_.removeClassesKey(key, places_.desktop))
        leave(entry, QStringLiteral("the file association could not be removed"));
    } else if (settings_.keyExists(root, key)) {
      if (settings_.deleteKey(root, key) != SettingsStatus::Ok)
        leave(entry, QStringLiteral("the settings key could not be deleted"));
    }
    step();
  }
}

void UninstallRun::removeFiles(const QString& section) {
  // Read in one pass: an update may have added many thousands of files.
  const QList<QPair<QString, QString>> entries = log_.entries(section);
  for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
    const QString& file = entry->first;
    const QString& value = entry->second;
    if (value.compare(QStringLiteral("1"), Qt::CaseInsensitive) == 0) {
      // The menus', icons' and file types' files lie in the desktop's folders: ours by name,
      // or for a desktop entry by what it starts or opens.
      static const QStringList kinds{QStringLiteral(".desktop"), QStringLiteral(".directory"),
                                     QStringLiteral(".menu"), QStringLiteral(".png"),
                                     QStringLiteral(".xml")};
      const bool menuFile = owned_.placeOf(file).isEmpty() && !shortcuts_.placeOf(file).isEmpty() &&
                            std::any_of(kinds.cbegin(), kinds.cend(),
                                        [&](const QString& k) { return file.endsWith(k); });
      const QString name = QFileInfo(file).fileName();
      const bool ours = file.endsWith(QStringLiteral(".desktop"))
                            ? isOwnEntry(file)
                            : name.startsWith(QLatin1String(setup::kVendorPrefix)) ||
                                  name.startsWith(QStringLiteral("gnome-mime-") +
                                                  QLatin1String(setup::kVendorPrefix));
      if (menuFile && (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) && !ours) {
        leave(file, QStringLiteral("another program's menu entry; kept"));
      } else {
        const RemoveResult r = menuFile ? shortcuts_.removeFile(file) : owned_.removeFile(file);
        if (!IsRemoved(r))
          leave(file, Describe(r));
      }
    }
    step();
  }
}

void UninstallRun::removeFolders(const QString& section) {
  for (const auto& [key, folder] : log_.entries(section)) {
    if (key != u"Inst") {
      if (!places_.installFolder.isEmpty() && setup::IsInside(places_.installFolder, folder)) {
        // Above the install folder: it can go only once that has gone.
        madeAbove_ << setup::WithoutTrailingSlash(folder);
      } else if (!folder.isEmpty()) {
        // A folder that still holds files stays, and is named: the log stays for another run.
        const RemoveResult r = owned_.removeFolder(folder);
        if (!IsRemoved(r))
          leave(folder, Describe(r));
      }
    }
    step();
  }
}

void UninstallRun::removeFileFolders() {
  const QStringList folders =
      setup::InstallLog::BuildFolderList(log_.keys(QStringLiteral("Files")), places_.installFolder);
  for (const QString& folder : folders) {
    const RemoveResult r = owned_.removeFolder(folder);
    if (!IsRemoved(r))
      leave(folder, Describe(r));
  }
}

void UninstallRun::removeMadeAbove() {
  // Outermost first, as a walk made them; each goes through the walk, deepest first, while empty.
  MadeFolders made;
  for (const QString& folder : madeAbove_) {
    if (setup::IsAbsoluteNormalised(folder) && folder != u"/")
      made.prepend(folder);
  }
  RemoveMadeFolders(made, ::geteuid());
}

void UninstallRun::removeServices(const QString& section) {
  const QStringList keys = log_.keys(section);
  for (auto it = keys.crbegin(); it != keys.crend(); ++it) {
    const QString program = log_.readString(section, *it, QString());
    // The updater's own service stays with the family's update folder.
    if (!program.isEmpty() && QFileInfo(program).fileName() != u"tvxupdate" &&
        !program.contains(QStringLiteral("tvxupdate.exe"))) {
      if (!owned_.isRegularFile(program)) {
        if (!owned_.placeOf(program).isEmpty() && !QFileInfo::exists(program) &&
            !QFileInfo(program).isSymLink()) {
          // Already gone.
        } else {
          leave(program, QStringLiteral("not a program in this installation's folders; not run"));
        }
      } else {
        // A service that is not running (or was never registered) is no leftover.
        if (system_.stopService)
          system_.stopService(*it);
        if (system_.uninstallServiceProgram && !system_.uninstallServiceProgram(program))
          leave(program, QStringLiteral("the service program failed to uninstall"));
        const RemoveResult r = owned_.removeFile(program);
        if (!IsRemoved(r))
          leave(program, Describe(r));
      }
    }
    step();
  }
}

void UninstallRun::removeDlls(const QString& section) {
  for (const QString& dll : log_.keys(section)) {
    if (owned_.placeOf(dll).isEmpty()) {
      leave(dll, Describe(RemoveResult::Refused));
    } else {
      if (system_.unregisterDll && !system_.unregisterDll(dll))
        leave(dll, QStringLiteral("its registration could not be removed"));
      const RemoveResult r = owned_.removeFile(dll);
      if (!IsRemoved(r))
        leave(dll, Describe(r));
    }
    step();
  }
}

void UninstallRun::removeUserData() {
  if (places_.userDataFolder.isEmpty())
    return;
  SafeRemover userData;
  userData.addPlace(places_.userDataFolder);
  for (const char* folder : {"Simfile", "Default", "temp"}) {
    const QString path = QDir(places_.userDataFolder).filePath(QString::fromLatin1(folder));
    const RemoveResult r = userData.removeTree(path);
    if (!IsRemoved(r))
      leave(path, Describe(r));
  }
  // The export folder the desktop made, when it holds nothing of the user's.
  if (!places_.exportFolder.isEmpty() && QFileInfo(places_.exportFolder).isDir()) {
    SafeRemover desktop;
    desktop.addPlace(QFileInfo(places_.exportFolder).absolutePath());
    const RemoveResult r = desktop.removeFolder(places_.exportFolder);
    if (!IsRemoved(r) && r != RemoveResult::NotEmpty)
      leave(places_.exportFolder, Describe(r));
  }
  const QString key = QString::fromLatin1(kDesktopSettingsKey);
  if (settings_.keyExists(SettingsRoot::CurrentUser, key) &&
      settings_.deleteKey(SettingsRoot::CurrentUser, key) != SettingsStatus::Ok)
    leave(QStringLiteral("HKEY_CURRENT_USER\\") + key,
          QStringLiteral("the settings key could not be deleted"));
}

void UninstallRun::removeFamily() {
  const QString family = QString::fromLatin1(setup::kFamilyKey);
  // Only the products of the same root share this update folder and these keys: a user's own
  // installations do not use the machine's, nor the machine's the user's.
  const SettingsRoot installRoot = familyRoot();
  for (const QString& name : settings_.subkeys(installRoot, family)) {
    if (settings_.valueExists(installRoot, SettingsStore::join(family, name),
                              QStringLiteral("Versão")))
      return;  // another product still uses the update folder and the keys
  }
  if (!places_.updateFolder.isEmpty() && places_.updateFolderByLayout &&
      anotherInstallationBeside()) {
    leave(places_.updateFolder,
          QStringLiteral("the settings cannot tell whether the installation beside it still "
                         "uses it; kept"));
  } else if (!places_.updateFolder.isEmpty()) {
    // Only the files the installer put there; the folder goes when nothing else is in it.
    for (const char* name : {"tvxremove", "instlng.lce"}) {
      const RemoveResult r =
          owned_.removeFile(QDir(places_.updateFolder).filePath(QString::fromLatin1(name)));
      if (!IsRemoved(r))
        leave(QDir(places_.updateFolder).filePath(QString::fromLatin1(name)), Describe(r));
    }
    const RemoveResult r = owned_.removeFolder(places_.updateFolder);
    if (!IsRemoved(r) && r != RemoveResult::NotEmpty)
      leave(places_.updateFolder, Describe(r));
    // The family's root folder, made by the first install, when nothing else is in it.
    familyFolder_.removeFolder(ParentOf(places_.updateFolder));
  }
  // The keys the suite's programs write in the root the installation used, the machine-wide
  // language the programs write when root starts them included; any other key under the
  // family's name stays. In the user's own root the desktop's settings are the user's: they
  // went above when the user data was to go.
  for (const QString& name : settings_.subkeys(installRoot, family)) {
    const QString key = SettingsStore::join(family, name);
    if (!isSuiteKey(installRoot, key))
      continue;
    if (installRoot == SettingsRoot::CurrentUser &&
        key.compare(QLatin1String(kDesktopSettingsKey), Qt::CaseInsensitive) == 0)
      continue;
    if (settings_.deleteKey(installRoot, key) != SettingsStatus::Ok)
      leave(setup::InstallRootWord(installRoot) + u'\\' + key,
            QStringLiteral("the settings key could not be deleted from ") +
                settings_.fileOf(installRoot));
  }
  // What is left of the keys the family made holds nothing: it goes, and empty files with it.
  for (const SettingsRoot root :
       {SettingsRoot::CurrentUser, SettingsRoot::LocalMachine, SettingsRoot::ClassesRoot}) {
    if (settings_.canWrite(root) && settings_.removeEmptyKeys(root) != SettingsStatus::Ok)
      leave(settings_.fileOf(root), QStringLiteral("its empty keys could not be removed"));
  }
}

bool UninstallRun::anotherInstallationBeside() const {
  const QString family = ParentOf(places_.updateFolder);
  const QString update = QFileInfo(places_.updateFolder).fileName();
  const std::optional<QStringList> names = familyFolder_.namesIn(family);
  if (!names)
    return true;  // unread: nothing tells it is the last
  for (const QString& name : *names) {
    if (name == update)
      continue;
    const std::optional<QStringList> inside = familyFolder_.namesIn(family + u'/' + name);
    if (inside && std::any_of(inside->cbegin(), inside->cend(), [](const QString& file) {
          return file.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive);
        }))
      return true;
  }
  return false;
}

bool UninstallRun::isSuiteKey(SettingsRoot root, const QString& key) const {
  const QString name = key.mid(key.lastIndexOf(u'\\') + 1);
  const QString programs = QString::fromLatin1(kDesktopSettingsKey);
  for (const QString& own : {QStringLiteral("Update"), QStringLiteral("WS"),
                             programs.mid(programs.lastIndexOf(u'\\') + 1), productName()}) {
    if (!own.isEmpty() && name.compare(own, Qt::CaseInsensitive) == 0)
      return true;
  }
  // Every product's key holds the install root the installer recorded.
  return settings_.valueExists(root, key, QStringLiteral("HKEY"));
}

SettingsRoot UninstallRun::familyRoot() const {
  // Unknown: the store's own, which for root removing a machine installation is the machine's.
  return installRoot_ == 1 ? SettingsRoot::LocalMachine : SettingsRoot::CurrentUser;
}

void UninstallRun::removeHalfWritten() {
  if (places_.installFolder.isEmpty())
    return;
  const Leftovers found = FindLeftovers(places_.installFolder, QFileInfo(log_.path()).fileName());
  for (const QString& file : found.files) {
    const RemoveResult r = owned_.removeFile(file);
    if (IsRemoved(r))
      outcome_.halfWritten << file;
    else
      leave(file, QStringLiteral("half-written by an interrupted run; ") + Describe(r));
  }
  for (const QString& folder : found.workFolders)
    leave(folder, QStringLiteral("an interrupted update's work folder; the updater finishes it"));
}

void UninstallRun::finish() {
  if (!outcome_.left.isEmpty())
    return;  // the log, the language file and the install root stay so the removal can run again
  const QString inst = places_.installFolder;
  const QString logName = QFileInfo(log_.path()).fileName();
  const QString lockName = QLatin1String(setup::ProductFolderLock::kLockFileName);
  // The log goes only with the folder: anything else still in it keeps both.
  const std::optional<QStringList> names = owned_.namesIn(inst);
  if (!names) {
    leave(inst, QStringLiteral("could not be read"));
    return;
  }
  QStringList others = *names;
  for (const QString& ours : {logName, QStringLiteral("instlng.lce"), lockName})
    others.removeAll(ours);
  if (!others.isEmpty()) {
    leave(inst, Describe(RemoveResult::NotEmpty));
    return;
  }
  for (const LastKey& last : lastKeys_) {
    if (settings_.keyExists(last.root, last.key) &&
        settings_.deleteKey(last.root, last.key) != SettingsStatus::Ok) {
      leave(last.entry, QStringLiteral("the settings key could not be deleted"));
      return;
    }
  }
  // The log last: while it stays the removal can run again (with the language file beside the
  // uninstaller when this one went).
  for (const QString& file : {QDir(inst).filePath(QStringLiteral("instlng.lce")), log_.path()}) {
    const RemoveResult r = owned_.removeFile(file);
    if (!IsRemoved(r)) {
      leave(file, Describe(r));
      return;
    }
  }
  // The lock this removal holds goes when it is all that is left, with the folder.
  if (owned_.namesIn(inst) == QStringList{lockName})
    owned_.removeFile(QDir(inst).filePath(lockName));
  const RemoveResult r = owned_.removeFolder(inst);
  if (!IsRemoved(r))
    leave(inst, Describe(r));
  if (outcome_.left.isEmpty())
    removeFamily();
  if (outcome_.left.isEmpty())
    removeMadeAbove();
  outcome_.complete = outcome_.left.isEmpty();
}

bool UninstallRun::holdsInstallRoot(SettingsRoot root, const QString& key) const {
  // The record lies in the store's own root; in the machine's store that is the machine root.
  return settings_.fileOf(root) == settings_.fileOf(SettingsRoot::CurrentUser) &&
         key.compare(QStringLiteral("Software\\Tarvix\\") + productName(), Qt::CaseInsensitive) ==
             0;
}

}  // namespace tvx
