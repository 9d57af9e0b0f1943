/*
 * Carries out an update of a product folder through a private work folder inside it, which holds
 * staging, backup and a journal, so that an interrupted run can be finished or undone. prepare
 * makes these and writes the journal head. place moves each staged file in, journalling each
 * folder and new file before making it and moving each replaced file into backup, then writes
 * "placed". commit adds the new files to the install log, writes "committed" and removes the work
 * folder. recover reads a left journal and finishes or undoes that run. The steps go through
 * descriptors below the product folder opened at construction, and their lookups do not follow a
 * link.
 */
#include "setup/common/product_work_area.h"

#include "platform/trusted_folder.h"
#include "setup/common/install_log.h"
#include "setup/common/path_checks.h"
#include "setup/common/private_file.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

namespace tvx::setup {
namespace {

constexpr char kStaging[] = "staging";
constexpr char kBackup[] = "backup";
constexpr char kJournal[] = "journal";
// First line of every journal; readJournal refuses a journal with any other first line.
constexpr char kJournalHeader[] = "tvxupdate journal 1";
// A journal names each file of a package once; packages hold at most 100000 entries.
constexpr qint64 kMaxJournalBytes = qint64(64) << 20;

// Names reach the system calls in the file system's local encoding, the same one EntriesOf decodes
// with.
std::string Name(const QString& s) {
  return QFile::encodeName(s).toStdString();
}

// Other covers links, FIFOs, devices and sockets: anything that is neither a real folder nor a
// regular file.
enum class Kind { Missing, File, Folder, Other, Error };

// What stands at `name` in the open folder, without following a link.
Kind KindAt(int dirfd, const QString& name) {
  struct stat st {};
  if (::fstatat(dirfd, Name(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Kind::Missing : Kind::Error;
  if (S_ISDIR(st.st_mode))
    return Kind::Folder;
  return S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
}

UniqueFd Dup(int fd) {
  return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

// A real folder in the open folder; a link there is never opened.
UniqueFd OpenFolderAt(int dirfd, const QString& name) {
  return UniqueFd(
      ::openat(dirfd, Name(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder made of the first `count` parts below `root`, each a real folder. Invalid with
// errno set when one is missing (ENOENT) or is no folder (ENOTDIR, ELOOP).
UniqueFd OpenPath(int root, const QStringList& parts, qsizetype count) {
  // Starting from a duplicate keeps root open while current is replaced on the way down. With
  // count 0 the result is a copy of root itself, the parent of a top-level name.
  UniqueFd current = Dup(root);
  for (qsizetype i = 0; i < count && current.ok(); ++i)
    current = OpenFolderAt(current.get(), parts[i]);
  return current;
}

// As OpenPath, making missing folders (the backup tree).
UniqueFd MakePath(int root, const QStringList& parts, qsizetype count) {
  UniqueFd current = Dup(root);
  for (qsizetype i = 0; i < count && current.ok(); ++i) {
    // EEXIST is accepted because an earlier file of the same subfolder already made it; a file or
    // link standing there then fails at OpenFolderAt.
    if (::mkdirat(current.get(), Name(parts[i]).c_str(), 0700) != 0 && errno != EEXIST)
      return UniqueFd();
    current = OpenFolderAt(current.get(), parts[i]);
  }
  return current;
}

QStringList EntriesOf(int dirfd) {
  QStringList names;
  // fdopendir takes over the descriptor it is given, so a duplicate is handed over and closedir
  // closes only that. The duplicate shares its read offset with dirfd, hence the rewind to the
  // first entry.
  const int fd = ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0)
    return names;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name != "." && name != "..")
      names.append(QFile::decodeName(e->d_name));
  }
  ::closedir(dir);
  return names;
}

// Relative paths of everything but folders below the open folder, links not followed.
void ListFiles(int dirfd, const QString& prefix, QStringList& out) {
  // Recursion goes only through entries that fstatat reports as folders: a link "lib" to a folder
  // is listed as "lib" and never walked.
  for (const QString& name : EntriesOf(dirfd)) {
    if (KindAt(dirfd, name) == Kind::Folder) {
      const UniqueFd sub = OpenFolderAt(dirfd, name);
      if (sub.ok())
        ListFiles(sub.get(), prefix + name + QLatin1Char('/'), out);
    } else {
      out.append(prefix + name);
    }
  }
}

QStringList SortedFiles(int dirfd) {
  QStringList files;
  ListFiles(dirfd, {}, files);
  // QString ordering gives a fixed order, whatever order readdir returned the entries in.
  std::sort(files.begin(), files.end());
  return files;
}

// Removes everything below the open folder, never following a link.
bool RemoveContents(int dirfd) {
  // Carries on after a failure so that as much as possible goes; the result is false if any entry
  // stayed.
  bool ok = true;
  for (const QString& name : EntriesOf(dirfd)) {
    if (KindAt(dirfd, name) == Kind::Folder) {
      const UniqueFd sub = OpenFolderAt(dirfd, name);
      // The folder's rmdir is still tried when its contents did not all go, and it then fails
      // because the folder is not empty.
      ok = sub.ok() && RemoveContents(sub.get()) && ok;
      ok = ::unlinkat(dirfd, Name(name).c_str(), AT_REMOVEDIR) == 0 && ok;
    } else {
      ok = ::unlinkat(dirfd, Name(name).c_str(), 0) == 0 && ok;
    }
  }
  return ok;
}

bool RemoveTree(int dirfd, const QString& name) {
  switch (KindAt(dirfd, name)) {
    case Kind::Missing:
      // Missing counts as removed, so clearing the work folder again after an interruption
      // succeeds.
      return true;
    case Kind::Folder: {
      const UniqueFd sub = OpenFolderAt(dirfd, name);
      const bool emptied = sub.ok() && RemoveContents(sub.get());
      return ::unlinkat(dirfd, Name(name).c_str(), AT_REMOVEDIR) == 0 && emptied;
    }
    default:
      return ::unlinkat(dirfd, Name(name).c_str(), 0) == 0;
  }
}

QString Encode(const QString& text) {
  // Percent-encodes everything except unreserved characters and "/", so any name fits on one
  // journal line: "a b/c" becomes "a%20b/c", and a newline becomes "%0A".
  return QString::fromLatin1(QUrl::toPercentEncoding(text, "/"));
}

// Strict: only what Encode writes is read back.
std::optional<QString> Decode(const QByteArray& text) {
  // Only characters Encode can emit pass. The round trip then rejects invalid UTF-8 and any
  // spelling Encode would not write, such as "%41" for "A".
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == '%';
    if (!plain)
      return std::nullopt;
  }
  const QByteArray bytes = QByteArray::fromPercentEncoding(text);
  const QString decoded = QString::fromUtf8(bytes);
  if (decoded.toUtf8() != bytes || Encode(decoded).toLatin1() != text)
    return std::nullopt;
  return decoded;
}

// Private to this process's user: not a link, owned by it, no access for anyone else.
bool IsPrivate(const struct stat& st) {
  // Mode 0700 passes and 0750 fails; the owner must be the effective user.
  return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QByteArray FolderIdentity(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return {};
  // Device and inode as decimal text for the journal's second line, so a journal found below a
  // different folder does not match. The result is empty when fstat fails.
  return "folder " + QByteArray::number(qulonglong(st.st_dev)) + ' ' +
         QByteArray::number(qulonglong(st.st_ino));
}

}  // namespace

// What readJournal learned: present once a complete head was read. files and folders are what the
// run created and undo removes; placed and committed mirror the journal's closing lines.
struct ProductWorkArea::Journal {
  bool present = false;
  QString target;
  QStringList files;    // in the order they were added
  QStringList folders;  // likewise
  bool placed = false;
  bool committed = false;
};

QString ProductWorkArea::CaseOnlyClash(const QStringList& files) const {
  // The install log names files without regard to case: of two such names one would drop out
  // of it, and the removal would leave that file behind.
  QHash<QString, QString> present;
  for (const QString& name : EntriesOf(folderFd_)) {
    // The work folder is left out, matched case-insensitively as IsPlaceablePath does.
    if (name.startsWith(QLatin1String(kWorkFolderName), Qt::CaseInsensitive))
      continue;
    QStringList below;
    if (KindAt(folderFd_, name) == Kind::Folder) {
      const UniqueFd sub = OpenFolderAt(folderFd_, name);
      if (sub.ok())
        ListFiles(sub.get(), name + QLatin1Char('/'), below);
    } else {
      below.append(name);
    }
    for (const QString& file : below)
      present.insert(file.toCaseFolded(), file);
  }
  // Lookups are by case-folded path: with "Lib/a.so" present, a staged "lib/A.so" is returned. The
  // identical spelling is no clash, because it replaces the existing file.
  for (const QString& rel : files) {
    const auto found = present.constFind(rel.toCaseFolded());
    if (found != present.constEnd() && *found != rel)
      return rel;
  }
  return {};
}

bool ProductWorkArea::IsPlaceablePath(const QString& relative, const QStringList& reserved) {
  // Purely textual: "bin/app" passes, while "bin//app", "./app" and "a/../b" fail, as does any
  // path whose first part begins with the work folder's name or equals a reserved name, in any
  // letter case.
  if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.contains(QChar(0)))
    return false;
  const QStringList parts = relative.split(QLatin1Char('/'));
  for (const QString& part : parts)
    if (part.isEmpty() || part == u"." || part == u"..")
      return false;
  if (parts.first().startsWith(QLatin1String(kWorkFolderName), Qt::CaseInsensitive))
    return false;
  for (const QString& name : reserved)
    if (!name.isEmpty() && parts.first().compare(name, Qt::CaseInsensitive) == 0)
      return false;
  return true;
}

ProductWorkArea::ProductWorkArea(QString productFolder) : folder_(std::move(productFolder)) {
  // A failure here is not final: each later openFolder call tries again while folderFd_ is -1.
  openFolder();
}

ProductWorkArea::~ProductWorkArea() {
  for (int fd : {folderFd_, workFd_})
    if (fd >= 0)
      ::close(fd);
}

bool ProductWorkArea::openFolder() {
  if (folderFd_ < 0) {
    // Reached by the walk, and only at the very path named: a link on the way that is not this
    // user's or root's, or one put at the folder's own name, opens nothing.
    TrustedFolder opened = OpenTrustedFolder(folder_, ::geteuid(), {.followLastLink = false});
    // Unless the folder reached is recorded as exactly the cleaned path given, folderFd_ stays -1
    // and every later step fails.
    if (opened.ok() && opened.folder == QDir::cleanPath(folder_))
      folderFd_ = opened.fd.release();
  }
  return folderFd_ >= 0;
}

bool ProductWorkArea::openWorkFolder(bool create) {
  if (workFd_ >= 0)
    return true;
  if (!openFolder())
    return false;
  const std::string name = kWorkFolderName;
  // With create, an existing work folder is an error because mkdirat fails with EEXIST, so prepare
  // never reuses one.
  if (create && ::mkdirat(folderFd_, name.c_str(), 0700) != 0)
    return false;
  workFd_ = ::openat(folderFd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (workFd_ < 0)
    return false;
  struct stat st {};
  // Opened without following a link, then required to be this user's with no group or other bits,
  // so a work folder made by anyone else is never used.
  if (::fstat(workFd_, &st) != 0 || !IsPrivate(st)) {
    ::close(workFd_);
    workFd_ = -1;
    return false;
  }
  return true;
}

QString ProductWorkArea::stagingFolder() const {
  // Plain path text for the caller to fill; the later steps reach staging by descriptor instead.
  return folder_ + QLatin1Char('/') + QLatin1String(kWorkFolderName) + QLatin1Char('/') +
         QLatin1String(kStaging);
}

bool ProductWorkArea::journal(const QString& line) {
  if (workFd_ < 0)
    return false;
  // A writer waits for a lease on the journal to be let go.
  UniqueFd fd;
  // The file is reopened and judged private for each line, so every line goes to the regular
  // private file named journal in the work folder.
  if (OpenPrivateFileAt(workFd_, kJournal, O_WRONLY | O_APPEND, fd) != PrivateFileOpen::Opened)
    return false;
  const QByteArray bytes = line.toUtf8() + '\n';
  // On disk before the step it records, so an interrupted run can be undone.
  return ::write(fd.get(), bytes.constData(), size_t(bytes.size())) == bytes.size() &&
         ::fdatasync(fd.get()) == 0;
}

bool ProductWorkArea::prepare(const QString& newVersion) {
  // Anything at all at the work folder's name refuses, so a left-over run must go through recover
  // first.
  if (!openFolder() || KindAt(folderFd_, QLatin1String(kWorkFolderName)) != Kind::Missing)
    return false;
  if (!openWorkFolder(true) || ::mkdirat(workFd_, kStaging, 0700) != 0 ||
      ::mkdirat(workFd_, kBackup, 0700) != 0)
    return false;
  const UniqueFd fd(
      ::openat(workFd_, kJournal, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.ok())
    return false;
  // A head of three lines: header, folder identity, then "to " and the encoded version. For
  // example, "2.1 beta" is written as "to 2.1%20beta".
  const QByteArray head = QByteArray(kJournalHeader) + '\n' + FolderIdentity(folderFd_) + '\n' +
                          "to " + Encode(newVersion).toLatin1() + '\n';
  return ::write(fd.get(), head.constData(), size_t(head.size())) == head.size() &&
         ::fdatasync(fd.get()) == 0;
}

RecoveryResult ProductWorkArea::readJournal(Journal& out) const {
  auto refuse = [](const QString& why) { return RecoveryResult{RecoveryStatus::Refused, why}; };
  const QString path = folder_ + QLatin1Char('/') + QLatin1String(kWorkFolderName) +
                       QLatin1Char('/') + QLatin1String(kJournal);
  UniqueFd fd;
  switch (OpenPrivateFileAt(workFd_, kJournal, O_RDONLY | O_NONBLOCK, fd)) {
    case PrivateFileOpen::Opened:
      break;
    case PrivateFileOpen::Missing:
      return {};  // never written, or the run's last step had removed it
    case PrivateFileOpen::NotRegular:
      return refuse(QStringLiteral("the journal is not a regular file: ") + path);
    case PrivateFileOpen::NotPrivate:
      return refuse(QStringLiteral("the journal is not the updater's own file: ") + path);
    case PrivateFileOpen::Failed:
      return refuse(QStringLiteral("the journal cannot be opened: ") + path);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0)
    return refuse(QStringLiteral("the journal cannot be read: ") + path);
  // Checked before the buffer is sized from st_size, so an oversized file is refused without being
  // read.
  if (st.st_size > kMaxJournalBytes)
    return refuse(QStringLiteral("the journal is too large"));
  QByteArray text(qsizetype(st.st_size), Qt::Uninitialized);
  qsizetype got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + got, size_t(text.size() - got));
    // A return of 0 means the file ended before its fstat size; either way the journal is refused
    // rather than parsed short.
    if (n <= 0)
      return refuse(QStringLiteral("the journal cannot be read"));
    got += n;
  }
  QList<QByteArray> lines = text.split('\n');
  // A last line without its end was being written when the run stopped, before its step.
  lines.removeLast();
  // A head cut short whose lines so far are all correct, including an empty file, counts as no
  // journal only while backup holds no files.
  if (lines.size() < 3 && (lines.size() < 1 || lines[0] == kJournalHeader) &&
      (lines.size() < 2 || lines[1] == FolderIdentity(folderFd_))) {
    // Stopped while the head was written: no step had begun, and no backup may be lost.
    const UniqueFd backup = OpenFolderAt(workFd_, QLatin1String(kBackup));
    if (!backup.ok() || SortedFiles(backup.get()).isEmpty())
      return {};
  }
  // Also reached by a cut-short head when backup holds files, which is then refused instead of
  // discarded along with them.
  if (lines.size() < 3 || lines[0] != kJournalHeader || lines[1] != FolderIdentity(folderFd_) ||
      !lines[2].startsWith("to "))
    return refuse(QStringLiteral("the journal is not one of this folder's"));
  const std::optional<QString> target = Decode(lines[2].mid(3));
  if (!target || target->isEmpty())
    return refuse(QStringLiteral("the journal's version is damaged"));
  out.present = true;
  out.target = *target;
  // Step lines must follow the order place writes them: any number of "dir" and "file" lines, then
  // "placed", then at most "committed".
  for (qsizetype i = 3; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    const bool isFile = line.startsWith("file ");
    if (out.committed || (out.placed && line != "committed"))
      return refuse(QStringLiteral("the journal goes on after its end"));
    if (line == "placed") {
      out.placed = true;
    } else if (line == "committed") {
      if (!out.placed)
        return refuse(QStringLiteral("the journal ends before its files were placed"));
      out.committed = true;
    } else if (isFile || line.startsWith("dir ")) {
      // 5 and 4 are the lengths of "file " and "dir ". No reserved names are passed, so only the
      // path's shape and the work folder's name are checked.
      const std::optional<QString> rel = Decode(line.mid(isFile ? 5 : 4));
      if (!rel || !IsPlaceablePath(*rel))
        return refuse(QStringLiteral("the journal names a path outside the product folder: ") +
                      QString::fromUtf8(line));
      (isFile ? out.files : out.folders).append(*rel);
    } else {
      return refuse(QStringLiteral("the journal holds a line it cannot hold: ") +
                    QString::fromUtf8(line.left(200)));
    }
  }
  return {};
}

RecoveryResult ProductWorkArea::recover(const QString& currentVersion,
                                        const QString& installLogPath) {
  if (!openFolder())
    return {RecoveryStatus::Failed, QStringLiteral("the product folder cannot be opened")};
  // No work folder means no run was left to finish or undo.
  switch (KindAt(folderFd_, QLatin1String(kWorkFolderName))) {
    case Kind::Missing:
      return {};
    case Kind::Folder:
      break;
    default:
      return {RecoveryStatus::Refused, QStringLiteral("something other than the updater's work "
                                                      "folder stands at ") +
                                           QLatin1String(kWorkFolderName)};
  }
  if (!openWorkFolder(false))
    return {RecoveryStatus::Refused, QStringLiteral("the work folder is not the updater's own: ") +
                                         folder_ + QLatin1Char('/') +
                                         QLatin1String(kWorkFolderName)};
  Journal j;
  const RecoveryResult read = readJournal(j);
  if (!read.ok())
    return read;
  if (!j.present) {
    // Nothing of the product was touched before the journal was written, nor after it went.
    if (!removeWorkFolder())
      return {RecoveryStatus::Failed, QStringLiteral("the work folder cannot be removed")};
    return {RecoveryStatus::RolledBack, {}};
  }
  // A placed run whose target already equals the current version is finished like a committed one.
  // A placed run with any other current version is undone, as is every run stopped before
  // "placed".
  if (j.committed || (j.placed && j.target == currentVersion)) {
    if (finish(j, installLogPath) != CommitStatus::Ok)
      return {RecoveryStatus::Failed, QStringLiteral("the finished update cannot be cleared")};
    return {RecoveryStatus::Completed, {}};
  }
  return undo(j);
}

RecoveryResult ProductWorkArea::rollback() {
  // With no work folder there is nothing to undo, and an ok result comes back.
  if (!openWorkFolder(false))
    return {};
  Journal j;
  const RecoveryResult read = readJournal(j);
  if (!read.ok())
    return read;
  return undo(j);
}

RecoveryResult ProductWorkArea::undo(const Journal& j) {
  QStringList problems;
  // Opens the folder holding rel below root and sets leaf to rel's last part. A folder missing on
  // the way needs no undoing; any other failure is recorded as a problem.
  auto parentOf = [this, &problems](const QString& rel, int root, QString& leaf) {
    const QStringList parts = rel.split(QLatin1Char('/'));
    leaf = parts.last();
    UniqueFd parent = OpenPath(root, parts, parts.size() - 1);
    if (!parent.ok() && errno != ENOENT)
      problems.append(QStringLiteral("not a folder on the way to ") + rel);
    return parent;
  };

  // Reverse order: a folder's files go before the folder.
  for (auto it = j.files.crbegin(); it != j.files.crend(); ++it) {
    QString leaf;
    const UniqueFd parent = parentOf(*it, folderFd_, leaf);
    if (!parent.ok())
      continue;
    // Files and other non-folders are unlinked, never followed; a folder standing at a journalled
    // file's name is left and reported.
    switch (KindAt(parent.get(), leaf)) {
      case Kind::Missing:
        break;
      case Kind::Folder:
        problems.append(QStringLiteral("a folder stands at ") + *it);
        break;
      default:
        if (::unlinkat(parent.get(), Name(leaf).c_str(), 0) != 0)
          problems.append(QStringLiteral("cannot remove ") + *it);
    }
  }

  // Replaced files got no "file" line, so the new version still stands at their names, and
  // renameat puts the original over it.
  const UniqueFd backup = OpenFolderAt(workFd_, QLatin1String(kBackup));
  if (backup.ok()) {
    for (const QString& rel : SortedFiles(backup.get())) {
      QString leaf;
      const UniqueFd from = parentOf(rel, backup.get(), leaf);
      // Both calls split the same rel, so leaf is the same for the source and the target.
      const UniqueFd to = parentOf(rel, folderFd_, leaf);
      if (!from.ok() || !to.ok()) {
        problems.append(QStringLiteral("cannot put back ") + rel);
        continue;
      }
      if (KindAt(to.get(), leaf) == Kind::Folder ||
          ::renameat(from.get(), Name(leaf).c_str(), to.get(), Name(leaf).c_str()) != 0)
        problems.append(QStringLiteral("cannot put back ") + rel);
    }
  }

  // Reverse order of creation removes "a/b" before "a". The rmdir result is ignored.
  for (auto it = j.folders.crbegin(); it != j.folders.crend(); ++it) {
    QString leaf;
    const UniqueFd parent = parentOf(*it, folderFd_, leaf);
    // A folder that holds something else now stays.
    if (parent.ok() && KindAt(parent.get(), leaf) == Kind::Folder)
      ::unlinkat(parent.get(), Name(leaf).c_str(), AT_REMOVEDIR);
  }

  // An original that could not be put back stays in the backup for the next run to retry.
  if (!problems.isEmpty())
    return {RecoveryStatus::Failed, problems.join(QStringLiteral("; "))};
  // Only reached with no problems, so backup and journal are removed only after every original is
  // back.
  if (!removeWorkFolder())
    return {RecoveryStatus::Failed, QStringLiteral("the work folder cannot be removed")};
  return {RecoveryStatus::RolledBack, {}};
}

PlaceResult ProductWorkArea::place(const QStringList& reserved) {
  PlaceResult result;
  // Each failure rolls back what this run did, as far as the journal written up to then records
  // it, and adds the rollback's own problems to the detail.
  auto fail = [&](PlaceStatus status, const QString& detail) {
    const RecoveryResult undone = rollback();
    result.status = status;
    result.detail = undone.ok() ? detail : detail + QStringLiteral("; ") + undone.detail;
    return result;
  };
  if (workFd_ < 0)
    return fail(PlaceStatus::Failed, QStringLiteral("no work folder was prepared"));
  const UniqueFd staging = OpenFolderAt(workFd_, QLatin1String(kStaging));
  const UniqueFd backup = OpenFolderAt(workFd_, QLatin1String(kBackup));
  if (!staging.ok() || !backup.ok())
    return fail(PlaceStatus::Failed, QStringLiteral("the work folder is incomplete"));

  const QStringList files = SortedFiles(staging.get());
  if (files.isEmpty())
    return fail(PlaceStatus::Failed, QStringLiteral("nothing to place"));
  if (const QString clash = CaseOnlyClash(files); !clash.isEmpty())
    return fail(
        PlaceStatus::Failed,
        QStringLiteral("a name that differs only in case from one the folder holds: ") + clash);
  for (const QString& rel : files) {
    if (!IsPlaceablePath(rel, reserved))
      return fail(PlaceStatus::Failed, QStringLiteral("a name the package may not write: ") + rel);
    // When set, beforeReplace is asked before each file and can stop the run, which is then rolled
    // back.
    if (beforeReplace && !beforeReplace(rel))
      return fail(PlaceStatus::Failed, QStringLiteral("stopped before ") + rel);

    // Every folder on the way must be a real folder: a link is never followed out.
    const QStringList parts = rel.split(QLatin1Char('/'));
    const QString leaf = parts.last();
    UniqueFd parent = Dup(folderFd_);
    QString sub;
    // For "a/b/c.txt" the walk goes through "a" and "a/b" and ends with parent on "a/b" and leaf
    // "c.txt".
    for (qsizetype i = 0; i + 1 < parts.size() && parent.ok(); ++i) {
      sub += (i ? QStringLiteral("/") : QString()) + parts[i];
      const Kind kind = KindAt(parent.get(), parts[i]);
      if (kind == Kind::Missing) {
        // Journalled before mkdirat: a stop between the two leaves a "dir" line for a folder that
        // may not exist, which undo finds missing and skips.
        if (!journal(QStringLiteral("dir ") + Encode(sub)))
          return fail(PlaceStatus::CannotWrite, QStringLiteral("journal"));
        if (::mkdirat(parent.get(), Name(parts[i]).c_str(), 0755) != 0)
          return fail(PlaceStatus::CannotWrite, QStringLiteral("cannot create ") + sub);
        result.addedFolders.append(sub);
      } else if (kind != Kind::Folder) {
        return fail(PlaceStatus::Failed, QStringLiteral("not a folder: ") + sub);
      }
      parent = OpenFolderAt(parent.get(), parts[i]);
      // Every user runs what lies in a machine's product folder, whatever the umask.
      if (kind == Kind::Missing && parent.ok() && ::fchmod(parent.get(), 0755) != 0)
        return fail(PlaceStatus::CannotWrite, QStringLiteral("cannot create ") + sub);
    }
    // The staged file's own folder, reached along the same parts below staging.
    const UniqueFd from = OpenPath(staging.get(), parts, parts.size() - 1);
    if (!parent.ok() || !from.ok())
      return fail(PlaceStatus::Failed, QStringLiteral("not a folder on the way to ") + rel);

    switch (KindAt(parent.get(), leaf)) {
      case Kind::Folder:
        return fail(PlaceStatus::Failed, QStringLiteral("a folder stands at ") + rel);
      case Kind::Error:
        return fail(PlaceStatus::CannotWrite, QStringLiteral("cannot look at ") + rel);
      // A new file is journalled as "file" before it moves in, so undo removes it even if the run
      // stops right after.
      case Kind::Missing:
        if (!journal(QStringLiteral("file ") + Encode(rel)))
          return fail(PlaceStatus::CannotWrite, QStringLiteral("journal"));
        result.addedFiles.append(rel);
        break;
      default: {
        // The original moves into backup under the same relative path, its folders made as needed,
        // before the new file takes its name.
        const UniqueFd keep = MakePath(backup.get(), parts, parts.size() - 1);
        if (!keep.ok() ||
            ::renameat(parent.get(), Name(leaf).c_str(), keep.get(), Name(leaf).c_str()) != 0)
          return fail(PlaceStatus::CannotWrite, QStringLiteral("cannot replace ") + rel);
      }
    }
    // If this fails after the original went to backup, the rollback in fail puts the original
    // back.
    if (::renameat(from.get(), Name(leaf).c_str(), parent.get(), Name(leaf).c_str()) != 0)
      return fail(PlaceStatus::CannotWrite, QStringLiteral("cannot create ") + rel);
  }
  // From here on, recover completes the run instead of undoing it once the current version equals
  // the target.
  if (!journal(QStringLiteral("placed")))
    return fail(PlaceStatus::CannotWrite, QStringLiteral("journal"));
  result.status = PlaceStatus::Ok;
  return result;
}

// Needs a journal that reached "placed"; anything less reports NeitherDone and leaves the work
// folder in place.
CommitStatus ProductWorkArea::commit(const QString& installLogPath) {
  if (!openWorkFolder(false))
    return CommitStatus::NeitherDone;
  Journal j;
  if (!readJournal(j).ok() || !j.present || !j.placed)
    return CommitStatus::NeitherDone;
  return finish(j, installLogPath);
}

CommitStatus ProductWorkArea::finish(const Journal& j, const QString& installLogPath) {
  // Recorded first: adding the same files again after an interruption changes nothing.
  const bool logged = AddFilesToInstallLog(installLogPath, folder_, j.files);
  // A journal already committed is not appended to again. The work folder goes only once
  // "committed" is on disk, so a stop in between leaves a journal that recover finishes.
  const bool cleared = (j.committed || journal(QStringLiteral("committed"))) && removeWorkFolder();
  // Logged and cleared gives Ok. Logged only gives WorkFolderStays, cleared only gives NotLogged,
  // and neither gives NeitherDone.
  if (logged)
    return cleared ? CommitStatus::Ok : CommitStatus::WorkFolderStays;
  return cleared ? CommitStatus::NotLogged : CommitStatus::NeitherDone;
}

bool ProductWorkArea::removeWorkFolder() {
  if (workFd_ < 0)
    return true;
  // The journal goes last: until then a retry knows what the folder was for.
  bool ok = RemoveTree(workFd_, QLatin1String(kBackup));
  ok = RemoveTree(workFd_, QLatin1String(kStaging)) && ok;
  // The rest of the work folder, the journal among it, goes only if backup and staging both went,
  // so a backup left behind keeps its journal for a retry.
  ok = ok && RemoveContents(workFd_);
  // Removed by name from the product folder; this fails if anything stayed inside.
  ok = ok && ::unlinkat(folderFd_, kWorkFolderName, AT_REMOVEDIR) == 0;
  ::close(workFd_);
  workFd_ = -1;
  return ok;
}

bool AddFilesToInstallLog(const QString& logPath, const QString& folder,
                          const QStringList& addedFiles) {
  // Nothing to record counts as success.
  if (logPath.isEmpty() || addedFiles.isEmpty())
    return true;
  InstallLog log(logPath);
  // A log that could not be read whole would lose its entries when written back.
  if (log.ini().loadStatus() != IniStatus::Ok)
    return false;
  const QString recorded =
      log.ini().readString(QStringLiteral("Dir"), QStringLiteral("Inst"), QString());
  // The folder recorded under Dir/Inst wins when present, so the new paths match the log's other
  // entries: base "/opt/p" with "bin/app" gives "/opt/p/bin/app".
  const QString base = WithTrailingSlash(recorded.isEmpty() ? folder : recorded);
  QStringList paths;
  paths.reserve(addedFiles.size());
  for (const QString& file : addedFiles)
    paths.append(base + file);
  // One pass over the log for all of them: a package may hold many thousands of files.
  const bool named = log.addFiles(paths) == IniStatus::Ok;
  const bool folders = log.writeFolders(base) == IniStatus::Ok;
  // The log is saved even when a step failed, but success needs all three.
  return log.save() == IniStatus::Ok && named && folders;
}

}  // namespace tvx::setup
