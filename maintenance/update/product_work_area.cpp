/*
 * Implements ProductWorkArea: a hidden work folder under the product folder holds a staging
 * folder, a backup folder and an append-only journal. prepare rebuilds the work folder empty and
 * writes the target version. place then walks the staged files in sorted order. It journals each
 * new folder and new file before making it, moves an existing file into the backup by rename,
 * renames the staged file in, and ends the journal with "placed". rollback reads the journal back
 * to remove additions and restore backups, and commit just deletes the work folder. recover
 * chooses between the two from the journal and the version the product records.
 */
#include "maintenance/update/product_work_area.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace tvx::update {
namespace {

enum class Kind { Missing, File, Folder, Other };

// What stands at a path, without following a link.
Kind KindAt(const QString& path) {
  // lstat, not stat, so a link reports as Other rather than as what it points to; any lstat
  // failure, not only a missing entry, counts as Missing.
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
    return Kind::Missing;
  if (S_ISDIR(st.st_mode))
    return Kind::Folder;
  if (S_ISREG(st.st_mode))
    return Kind::File;
  return Kind::Other;
}

// A POSIX rename replaces an existing target in one step; it cannot cross file systems, which is
// why staging and backup live inside the product folder.
bool Rename(const QString& from, const QString& to) {
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Percent-encodes all but unreserved characters and '/', so one name becomes one Latin-1 journal
// token: "Help/a b.pdf" becomes "Help/a%20b.pdf", and a newline in a name cannot split a record.
QString Encode(const QString& relative) {
  return QString::fromLatin1(QUrl::toPercentEncoding(relative, "/"));
}

QString Decode(const QString& text) {
  return QUrl::fromPercentEncoding(text.toLatin1());
}

// Relative paths of the regular files below `root`, in a stable order.
QStringList FilesBelow(const QString& root) {
  // Hidden and system files are included, and sorting makes place and rollback visit files in the
  // same order on every run.
  QStringList files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  const QDir base(root);
  while (it.hasNext())
    files.append(base.relativeFilePath(it.next()));
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

ProductWorkArea::ProductWorkArea(QString productFolder) : folder_(std::move(productFolder)) {}

ProductWorkArea::~ProductWorkArea() = default;

QString ProductWorkArea::workFolder() const {
  return folder_ + QLatin1Char('/') + QLatin1String(kWorkFolderName);
}
QString ProductWorkArea::stagingFolder() const {
  return workFolder() + QStringLiteral("/staging");
}
QString ProductWorkArea::backupFolder() const {
  return workFolder() + QStringLiteral("/backup");
}
QString ProductWorkArea::journalPath() const {
  return workFolder() + QStringLiteral("/journal");
}

bool ProductWorkArea::lock(int waitMs) {
  // The lock stays held as long as lock_ lives, that is until the object is destroyed or lock is
  // called again.
  lock_ = std::make_unique<QLockFile>(folder_ + QStringLiteral("/.tvxupdate.lock"));
  lock_->setStaleLockTime(0);  // a lock whose process is gone is stale at once
  if (lock_->tryLock(waitMs))
    return true;
  lock_.reset();
  return false;
}

bool ProductWorkArea::journal(const QString& line) {
  QFile f(journalPath());
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
    return false;
  // One record per line; recover and rollback split the file on '\n'.
  const QByteArray bytes = line.toUtf8() + '\n';
  // On disk before the step it records, so an interrupted run can be undone.
  return f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
}

void ProductWorkArea::removeWorkFolder() {
  // Links inside are removed, never followed.
  QDir(workFolder()).removeRecursively();
}

void ProductWorkArea::recover(const QString& currentVersion) {
  if (KindAt(workFolder()) == Kind::Missing)
    return;
  // Something other than a real folder under the work-folder name, such as a link, is removed and
  // never entered.
  if (KindAt(workFolder()) != Kind::Folder) {
    QFile::remove(workFolder());
    return;
  }
  QFile f(journalPath());
  bool placed = false;
  QString target;
  // An unreadable or missing journal leaves placed false, so the run is rolled back.
  if (f.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : f.readAll().split('\n')) {
      if (line.startsWith("to="))
        target = QString::fromUtf8(line.mid(3));
      else if (line == "placed")
        placed = true;
    }
  }
  if (placed && !target.isEmpty() && target == currentVersion)
    commit();
  else
    rollback();
}

bool ProductWorkArea::prepare(const QString& newVersion) {
  removeWorkFolder();
  QDir dir;
  if (!dir.mkpath(stagingFolder()) || !dir.mkpath(backupFolder()))
    return false;
  // Only the owner may read or enter the work folder.
  QFile::setPermissions(workFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
  // The first record names the target version that recover compares with.
  return journal(QStringLiteral("to=") + newVersion);
}

PlaceResult ProductWorkArea::place() {
  PlaceResult result;
  // Every failure path undoes what this run already did before it returns, so the caller never
  // sees a half-placed folder.
  auto fail = [&](PlaceStatus status, const QString& detail) {
    rollback();
    result.status = status;
    result.detail = detail;
    return result;
  };

  const QStringList files = FilesBelow(stagingFolder());
  if (files.isEmpty())
    return fail(PlaceStatus::Failed, QStringLiteral("nothing to place"));
  for (const QString& rel : files) {
    if (beforeReplace && !beforeReplace(rel))
      return fail(PlaceStatus::Failed, QStringLiteral("stopped before ") + rel);

    // Every folder on the way must be a real folder: a link is never followed out.
    const QStringList parts = rel.split(QLatin1Char('/'));
    QString sub;
    // All parts but the last, which is the file name: "Help/More/notes.txt" checks "Help", then
    // "Help/More".
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
      sub += (i ? QStringLiteral("/") : QString()) + parts[i];
      const QString path = folder_ + QLatin1Char('/') + sub;
      const Kind kind = KindAt(path);
      if (kind == Kind::Folder)
        continue;
      if (kind != Kind::Missing)
        return fail(PlaceStatus::Failed, QStringLiteral("not a folder: ") + sub);
      // Journaled before mkdir. If the run stops between the two, rollback finds a "dir" record
      // with no folder, and its rmdir simply fails.
      if (!journal(QStringLiteral("dir ") + Encode(sub)))
        return fail(PlaceStatus::CannotWrite, QStringLiteral("journal"));
      if (!QDir().mkdir(path))
        return fail(PlaceStatus::CannotWrite, QStringLiteral("cannot create ") + sub);
      result.addedFolders.append(sub);
    }

    const QString target = folder_ + QLatin1Char('/') + rel;
    const QString staged = stagingFolder() + QLatin1Char('/') + rel;
    switch (KindAt(target)) {
      case Kind::Folder:
        return fail(PlaceStatus::Failed, QStringLiteral("a folder stands at ") + rel);
      case Kind::Missing:
        if (!journal(QStringLiteral("file ") + Encode(rel)))
          return fail(PlaceStatus::CannotWrite, QStringLiteral("journal"));
        result.addedFiles.append(rel);
        break;
      // A file, link or other entry is moved into the backup under the same relative path; the
      // backup itself records it, so no journal line is written.
      default: {
        const QString backup = backupFolder() + QLatin1Char('/') + rel;
        if (!QDir().mkpath(backup.section(QLatin1Char('/'), 0, -2)) || !Rename(target, backup))
          return fail(PlaceStatus::CannotWrite, QStringLiteral("cannot replace ") + rel);
      }
    }
    if (!Rename(staged, target))
      return fail(PlaceStatus::CannotWrite, QStringLiteral("cannot create ") + rel);
  }
  // Written only after every file is in place; recover commits only when it finds this record.
  if (!journal(QStringLiteral("placed")))
    return fail(PlaceStatus::CannotWrite, QStringLiteral("journal"));
  result.status = PlaceStatus::Ok;
  return result;
}

void ProductWorkArea::commit() {
  removeWorkFolder();
}

void ProductWorkArea::rollback() {
  QStringList addedFiles, addedFolders;
  QFile f(journalPath());
  if (f.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : f.readAll().split('\n')) {
      // Prepending reverses the journal order. Folders were made parent first, so they are removed
      // child first, and rmdir only succeeds on an empty folder.
      if (line.startsWith("file "))
        addedFiles.prepend(Decode(QString::fromLatin1(line.mid(5))));
      else if (line.startsWith("dir "))
        addedFolders.prepend(Decode(QString::fromLatin1(line.mid(4))));
    }
  }
  // A folder that now stands where a file was added is left alone.
  for (const QString& rel : addedFiles)
    if (KindAt(folder_ + QLatin1Char('/') + rel) != Kind::Folder)
      QFile::remove(folder_ + QLatin1Char('/') + rel);
  bool restored = true;
  for (const QString& rel : FilesBelow(backupFolder())) {
    const QString target = folder_ + QLatin1Char('/') + rel;
    // The backup is renamed over the new file, which replaces it in one step.
    if (KindAt(target) == Kind::Folder || !Rename(backupFolder() + QLatin1Char('/') + rel, target))
      restored = false;
  }
  for (const QString& rel : addedFolders)
    QDir().rmdir(folder_ + QLatin1Char('/') + rel);
  // An original that could not be put back stays in the backup for the next run to retry.
  if (restored)
    removeWorkFolder();
}

}  // namespace tvx::update
