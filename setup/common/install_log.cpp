/*
 * Keeps the install log on an IniFile opened at construction, each add method writing one section
 * through it and the batch forms writing a whole list at once. writeFolders derives [Dir] from the
 * [Files] keys the log already holds, plus folders above the install folder, so files must be
 * logged before it is called. keepExistingEntries and KeptFiles filter an earlier log by whether
 * each entry still names something present in the installation's places or, for [Registry], a key
 * of the family's own. The constructor and save keep the first load or save failure in failure_
 * for status().
 */
#include "setup/common/install_log.h"

#include "setup/common/own_entries.h"
#include "setup/common/path_checks.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sys/stat.h>

#include <algorithm>

namespace tvx::setup {
namespace {

// lstat does not follow links, so a link counts as present even when its target is gone; an empty
// path never counts.
bool Exists(const QString& path) {
  struct stat st {};
  return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Empty places are skipped and never passed to IsInside.
bool InAnyOf(const QString& path, const QStringList& places) {
  return std::any_of(places.cbegin(), places.cend(), [&](const QString& place) {
    return !place.isEmpty() && IsInside(path, place);
  });
}

// A [Files], [Atalho], [Dlls] or [WS] entry a removal acts on: what it names is there, in one of
// the installation's places.
bool KeepsEntry(const QString& section, const QString& key, const QString& value,
                const QStringList& places) {
  // [WS] keys are service names, so the program in the value is checked; every other section is
  // keyed by the path itself.
  const QString& path = section == u"WS" ? value : key;
  return InAnyOf(path, places) && Exists(path);
}

// A [Registry] entry of the family's own: a key (or a value in one) below "Software\Tarvix",
// the product's uninstall entry, or a file association's classes-root key.
bool KeepsRegistryEntry(const QString& entry, const QString& value, const QString& product) {
  // The root word is what precedes the first backslash; an entry without one names no root and is
  // not kept.
  const qsizetype slash = entry.indexOf(u'\\');
  if (slash < 0)
    return false;
  const QString word = entry.left(slash).toUpper();
  QString key = entry.mid(slash + 1);
  key.replace(u'/', u'\\');
  while (key.startsWith(u'\\'))
    key.remove(0, 1);
  while (key.endsWith(u'\\'))
    key.chop(1);
  // Only the two settings roots are judged as the family's settings or uninstall entry; any other
  // root, such as the classes root, is judged only as a file association key.
  const bool settings = word == u"HKEY_CURRENT_USER" || word == u"HKEY_LOCAL_MACHINE";
  const auto own = [&](const QString& k) {
    return settings ? IsOwnSettingsKey(k, product) : IsAssociationKey(k);
  };
  if (own(key))
    return true;
  // A value names its key first.
  const qsizetype last = key.lastIndexOf(u'\\');
  // A nonzero integer value marks the entry as a value, so its last part is dropped and the key
  // holding it is judged: HKEY_CLASSES_ROOT\abcfile\shell with value 1 fails as a key but passes
  // through abcfile. A value of 0 or non-numeric text gives 0 and no second try.
  return value.toInt() != 0 && last > 0 && own(key.left(last));
}

// Deepest first; folders of one depth keep their order.
void SortDeepestFirst(QStringList& folders) {
  // Depth is the count of slashes, so /a/b/ (3) sorts before /a/ (2).
  const auto depth = [](const QString& folder) { return folder.count(QLatin1Char('/')); };
  std::stable_sort(folders.begin(), folders.end(),
                   [&](const QString& a, const QString& b) { return depth(a) > depth(b); });
}

}  // namespace

InstallLog::InstallLog(QString path) : ini_(std::move(path), IniEncoding::Utf8, kMaxSize) {
  // A load failure is kept, so status() still reports it after later writes and the save succeed.
  if (ini_.loadStatus() != IniStatus::Ok)
    failure_ = ini_.loadStatus();
}

// The store's status goes straight back to the caller; failure_ is not touched here.
IniStatus InstallLog::write(const QString& section, const QString& key, const QString& value) {
  // A refused name fails that entry only; the log itself stays sound.
  return ini_.writeString(section, key, value);
}

IniStatus InstallLog::addFile(const QString& path, int value) {
  return write(QStringLiteral("Files"), path, QString::number(value));
}

IniStatus InstallLog::addFiles(const QStringList& paths, int value) {
  const QString text = QString::number(value);
  QList<QPair<QString, QString>> entries;
  entries.reserve(paths.size());
  IniStatus refused = IniStatus::Ok;
  for (const QString& path : paths) {
    // Each path is tested before the batch, so a refused one is left out instead of failing the
    // whole write.
    if (ini_.canHold(path, text))
      entries.append({path, text});
    else
      refused = IniStatus::InvalidName;
  }
  const IniStatus written = ini_.writeStrings(QStringLiteral("Files"), entries);
  // A failed batch write outranks a refused name in the returned status.
  return written != IniStatus::Ok ? written : refused;
}

IniStatus InstallLog::addShortcut(const QString& path) {
  return write(QStringLiteral("Atalho"), path, QStringLiteral("0"));
}

IniStatus InstallLog::addShortcuts(const QStringList& paths) {
  QList<QPair<QString, QString>> entries;
  entries.reserve(paths.size());
  for (const QString& path : paths)
    entries.append({path, QStringLiteral("0")});
  return ini_.writeStrings(QStringLiteral("Atalho"), entries);
}

IniStatus InstallLog::addDll(const QString& path) {
  return write(QStringLiteral("Dlls"), path, QStringLiteral("0"));
}

IniStatus InstallLog::addService(const QString& name, const QString& program) {
  return write(QStringLiteral("WS"), name, program);
}

IniStatus InstallLog::addPalm(const QString& path) {
  return write(QStringLiteral("Palm"), path, QStringLiteral("0"));
}

IniStatus InstallLog::addRegistry(const QString& key, int value) {
  return write(QStringLiteral("Registry"), key, QString::number(value));
}

IniStatus InstallLog::addRuleLine(const QString& ruleKey, const QString& ruleValue,
                                  SettingsRoot installRoot) {
  // Trailing digits are dropped, so the rule keys Registry1 and Registry2 both land in the section
  // Registry.
  QString section = ruleKey;
  while (!section.isEmpty() && section.back().isDigit())
    section.chop(1);
  // Dir lines report Ok but write nothing; [Dir] is left to writeFolders.
  if (section.compare(QLatin1String("Dir"), Qt::CaseInsensitive) == 0)
    return IniStatus::Ok;
  // HKEY_LOCAL_MACHINE\Software\X;1 gives the entry HKEY_LOCAL_MACHINE\Software\X and the value 1;
  // without a semicolon the value is empty.
  const qsizetype semi = ruleValue.indexOf(QLatin1Char(';'));
  QString entry = semi < 0 ? ruleValue : ruleValue.left(semi);
  const QString value = semi < 0 ? QString() : ruleValue.mid(semi + 1);
  const QString machine = QStringLiteral("HKEY_LOCAL_MACHINE\\");
  if (installRoot == SettingsRoot::CurrentUser &&
      section.compare(QLatin1String("Registry"), Qt::CaseInsensitive) == 0 &&
      entry.startsWith(machine))
    entry = QStringLiteral("HKEY_CURRENT_USER\\") + entry.mid(machine.size());
  return write(section, entry, value);
}

QStringList InstallLog::BuildFolderList(const QStringList& files, const QString& installFolder) {
  // The trailing slash keeps a base of /opt/x from also claiming files under /opt/xy.
  const QString base = WithTrailingSlash(installFolder);
  QStringList found;
  QSet<QString> seen;
  for (const QString& file : files) {
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
      continue;
    const QString folder = file.left(slash + 1);
    if (!folder.startsWith(base))
      continue;
    QString built = base;
    // Empty parts are skipped, so a doubled slash collapses. With base /opt/x/, the file
    // /opt/x/a/b/f adds /opt/x/a/ and then /opt/x/a/b/. A file directly in the base adds nothing,
    // so the base itself is never listed.
    const QStringList parts = folder.mid(base.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
      built += part + QLatin1Char('/');
      // seen keeps each folder once across all files, while found keeps the first-met order that
      // the stable sort preserves.
      if (!seen.contains(built)) {
        seen.insert(built);
        found << built;
      }
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
    return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/'));
  });
  return found;
}

QStringList InstallLog::FoldersAbove(const IniFile& log, const QString& installFolder) {
  QStringList above;
  for (const auto& [key, folder] : log.entries(QStringLiteral("Dir"))) {
    // Only numbered keys are folders; Inst, Palm and PalmT3 start with letters. A folder counts as
    // above when the install folder lies inside it.
    if (!key.isEmpty() && key.front().isDigit() && IsInside(installFolder, folder))
      above << WithTrailingSlash(folder);
  }
  SortDeepestFirst(above);
  return above;
}

IniStatus InstallLog::writeFolders(const QString& installFolder, const QStringList& madeAbove) {
  const QString base = WithTrailingSlash(installFolder);
  QStringList folders = BuildFolderList(ini_.keys(QStringLiteral("Files")), base);
  // Above every folder below it, so still deepest first; kept when the section is written again.
  QStringList above = FoldersAbove(ini_, base);
  for (const QString& folder : madeAbove) {
    // Only folders holding the install folder are taken, compared with trailing slashes so that
    // one the section already holds is not added twice.
    if (IsInside(base, folder) && !above.contains(WithTrailingSlash(folder)))
      above << WithTrailingSlash(folder);
  }
  SortDeepestFirst(above);
  folders << above;
  QList<QPair<QString, QString>> entries;
  entries.reserve(folders.size() + 3);
  // Keys are renumbered from 0 on each call, with the deepest folder first.
  for (int i = 0; i < folders.size(); ++i)
    entries.append({QString::number(i), folders[i]});
  entries.append({QStringLiteral("Inst"), base});
  const QString palm = base + QStringLiteral("Palm Files");
  // Palm folders are listed only when they exist as folders at the moment of writing.
  if (QFileInfo(palm).isDir())
    entries.append({QStringLiteral("Palm"), palm});
  const QString palmT3 = base + QStringLiteral("T3_DIA_Compatibility_prcs");
  if (QFileInfo(palmT3).isDir())
    entries.append({QStringLiteral("PalmT3"), palmT3});
  // Every folder is a part of a file name the log already holds, so one batch fits them all.
  return ini_.writeStrings(QStringLiteral("Dir"), entries);
}

IniStatus InstallLog::writeProductData(const QString& name, const QString& version) {
  // Both are written even when the first fails, and the first failure is returned.
  const IniStatus a = write(QStringLiteral("Dados"), QStringLiteral("Nome"), name);
  const IniStatus b = write(QStringLiteral("Dados"), QString::fromUtf8("Versão"), version);
  return a != IniStatus::Ok ? a : b;
}

QStringList InstallLog::KeptFiles(const IniFile& earlier, const QStringList& places) {
  const QString section = QStringLiteral("Files");
  QStringList kept;
  // Applies the same [Files] test that keepExistingEntries uses, without writing anything.
  for (const auto& [key, value] : earlier.entries(section)) {
    if (KeepsEntry(section, key, value, places))
      kept << key;
  }
  return kept;
}

IniStatus InstallLog::keepExistingEntries(const IniFile& earlier, const QStringList& places,
                                          const QString& product) {
  IniStatus result = IniStatus::Ok;
  // In the order a whole log holds them.
  for (const char* name : {"Files", "Atalho", "Dlls", "WS", "Registry"}) {
    const QString section = QString::fromLatin1(name);
    const bool registry = section == u"Registry";
    QList<QPair<QString, QString>> kept;
    for (const auto& [key, value] : earlier.entries(section)) {
      if (registry ? !KeepsRegistryEntry(key, value, product)
                   : !KeepsEntry(section, key, value, places))
        continue;
      // An entry the new log cannot hold is dropped and noted as InvalidName, while the rest of
      // its section is still written.
      if (ini_.canHold(key, value))
        kept.append({key, value});
      else
        result = IniStatus::InvalidName;
    }
    // Every section is written even after a failure; a later failure replaces an earlier result,
    // so the last one is returned.
    if (const IniStatus written = ini_.writeStrings(section, kept); written != IniStatus::Ok)
      result = written;
  }
  return result;
}

std::optional<std::pair<QString, QString>> InstallLog::FindSameKeyPair(const QStringList& paths) {
  QHash<QString, QString> seen;
  seen.reserve(paths.size());
  for (const QString& path : paths) {
    // Keys compare after case folding, so /a/Readme and /a/README collide and are returned in the
    // order they were met.
    const QString key = path.toCaseFolded();
    if (const auto it = seen.constFind(key); it != seen.constEnd())
      return std::make_pair(*it, path);
    seen.insert(key, path);
  }
  return std::nullopt;
}

IniStatus InstallLog::save() {
  const IniStatus s = ini_.save();
  // Only the first failure is kept: a failing save leaves an earlier load or save failure in
  // place, yet its own status is still returned.
  if (s != IniStatus::Ok && failure_ == IniStatus::Ok)
    failure_ = s;
  return s;
}

}  // namespace tvx::setup
