/*
 * Removes files and folders only below places registered with addPlace. Each place is opened once
 * as a trusted folder and kept as a descriptor. Every later call rebuilds the path from that
 * descriptor one component at a time with O_NOFOLLOW and acts through *at calls, so a link put on
 * the way is refused rather than followed. A place itself can be removed only from the folder that
 * held it when it was opened, and only while that folder still holds the same inode under its
 * name. Paths must be registered under their place before remove, isRegularFile or namesIn can
 * reach them.
 */
#include "maintenance/uninstall/safe_remove.h"

#include "platform/trusted_folder.h"
#include "setup/common/path_checks.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include <vector>

#include <dirent.h>

namespace tvx {

namespace {

// An owned descriptor, closed at scope end.
using Fd = UniqueFd;

// Components of `path` below `place` (both clean, `place` a proper prefix).
QStringList ComponentsBelow(const QString& place, const QString& path) {
  // For place "/opt/x" and path "/opt/x/a/b", mid(7) gives "a/b", which splits into "a" and "b".
  const QString rest = path.mid(place == u"/" ? 1 : place.size() + 1);
  return rest.split(u'/', Qt::SkipEmptyParts);
}

Fd OpenDirectoryNoFollow(int at, const std::string& name) {
  return Fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Device and inode together identify a file, whatever name reaches it.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The names in the open folder `dir`, read through a descriptor of its own so that `dir` may be
// listed again; nothing when it cannot be read.
std::optional<std::vector<std::string>> NamesIn(int dir) {
  // Reopening "." gives a fresh stream that starts at the first entry and can be closed on its
  // own.
  const int own = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0)
    return std::nullopt;
  DIR* listing = ::fdopendir(own);
  if (!listing) {
    ::close(own);
    return std::nullopt;
  }
  std::vector<std::string> names;
  // errno is cleared so an error during readdir can be told apart from the end of the listing. A
  // partial list is returned as nothing, so callers never take it for the whole folder.
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  const bool complete = errno == 0;
  ::closedir(listing);
  if (!complete)
    return std::nullopt;
  return names;
}

// Removes everything inside the open folder `dir`, links as links; false when anything stays.
bool EmptyFolder(int dir, int depth) {
  // A tree deeper than 256 levels is left as it is and reported as not emptied.
  if (depth > 256)
    return false;
  const std::optional<std::vector<std::string>> names = NamesIn(dir);
  if (!names)
    return false;
  bool all = true;
  for (const std::string& name : *names) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // ENOENT means the entry went away meanwhile, which counts as removed.
      if (errno != ENOENT)
        all = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // If a link replaced the folder after fstatat, the open fails and the entry is counted as
      // staying.
      Fd sub = OpenDirectoryNoFollow(dir, name);
      if (!sub.ok() || !EmptyFolder(sub.get(), depth + 1)) {
        all = false;
        continue;
      }
      sub.reset();
      if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        all = false;
    } else if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) {
      all = false;
    }
  }
  return all;
}

}  // namespace

bool SafeRemover::isCleanPath(const QString& path) {
  if (!path.startsWith(u'/') || path.size() < 2)
    return false;
  for (const QChar c : path) {
    // Control characters and DEL make a path unclean.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
      return false;
  }
  const QStringList parts = setup::WithoutTrailingSlash(path).mid(1).split(u'/');
  for (const QString& part : parts) {
    // "/a//b" gives an empty part and is refused. Refusing ".", ".." and empty parts keeps the
    // text prefix tests in placeOf true to the real tree.
    if (part.isEmpty() || part == u"." || part == u"..")
      return false;
  }
  return true;
}

void SafeRemover::addPlace(const QString& folder) {
  if (!isCleanPath(folder))
    return;
  const QString path = setup::WithoutTrailingSlash(folder);
  if (paths_.contains(path))
    return;
  Place place;
  place.path = path;
  // Reached by the walk as this user: links on the way only when this user's or root's, every
  // folder from "/" this user's or root's and closed to others; the place's own last component
  // must not be a link.
  TrustedFolder opened = OpenTrustedFolder(path, user_, {.followLastLink = false});
  // Remembered so that paths below a missing place report Gone instead of Refused.
  place.missing = opened.verdict == FolderTrust::Missing;
  if (opened.ok()) {
    place.folder = std::move(opened.fd);
    // The folder that holds it, reached from the place itself; kept only while it holds the
    // very place under its last name.
    Fd parent(::openat(place.folder.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QString real = opened.folder;
    struct stat held {};
    struct stat named {};
    // The parent is kept only if, looked up by the real last name, it shows the same inode as the
    // opened place.
    if (parent.ok() && ::fstat(place.folder.get(), &held) == 0 &&
        ::fstatat(parent.get(), QFile::encodeName(LastPathName(real)).constData(), &named,
                  AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(held, named))
      place.parent = std::move(parent);
  }
  // A place that could not be opened is still registered, so paths below it resolve to it instead
  // of to a shorter, enclosing place.
  places_.push_back(std::move(place));
  paths_.append(path);
}

QString SafeRemover::placeOf(const QString& path) const {
  if (!isCleanPath(path))
    return {};
  const QString clean = setup::WithoutTrailingSlash(path);
  QString best;
  for (const QString& place : paths_) {
    // The longest matching place wins. With places "/home/u" and "/home/u/app", the path
    // "/home/u/app/f" resolves to "/home/u/app". The '/' keeps "/home/u/apple" from matching
    // "/home/u/app".
    if (clean.startsWith(place + u'/') && place.size() > best.size())
      best = place;
  }
  return best;
}

const SafeRemover::Place* SafeRemover::placeNamed(const QString& path) const {
  for (const Place& place : places_) {
    if (place.path == path)
      return &place;
  }
  return nullptr;
}

SafeRemover::Reached SafeRemover::reach(const QString& path) const {
  Reached out;
  out.error = RemoveResult::Refused;
  if (!isCleanPath(path))
    return out;
  const QString clean = setup::WithoutTrailingSlash(path);
  // With no enclosing place, placeOf returns an empty string, placeNamed finds nothing, and the
  // result is Refused.
  const Place* place = placeNamed(placeOf(clean));
  if (!place)
    return out;
  if (!place->folder.ok()) {
    out.error = place->missing ? RemoveResult::Gone : RemoveResult::Refused;
    return out;
  }
  const QStringList parts = ComponentsBelow(place->path, clean);
  if (parts.isEmpty())
    return out;
  out.at = place->folder.get();
  // Every component except the last is opened as a folder without following links; the last is
  // left for the caller to stat or remove.
  for (int i = 0; i + 1 < parts.size(); ++i) {
    Fd next = OpenDirectoryNoFollow(out.at, QFile::encodeName(parts[i]).toStdString());
    if (!next.ok()) {
      out.at = -1;
      // ELOOP or ENOTDIR mean a link or a non-folder stands on the way, which is Refused; other
      // errors are Failed.
      if (errno == ENOENT)
        out.error = RemoveResult::Gone;
      else
        out.error =
            (errno == ELOOP || errno == ENOTDIR) ? RemoveResult::Refused : RemoveResult::Failed;
      return out;
    }
    // Assigning closes the previous level's descriptor. `out.at` points into `out.folder`, so the
    // Reached value must outlive any use of `at`.
    out.folder = std::move(next);
    out.at = out.folder.get();
  }
  out.last = QFile::encodeName(parts.last()).toStdString();
  return out;
}

RemoveResult SafeRemover::removeAt(int dir, const std::string& last, Target target) {
  struct stat st {};
  if (::fstatat(dir, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? RemoveResult::Gone : RemoveResult::Failed;
  const bool isFolder = S_ISDIR(st.st_mode);
  switch (target) {
    case Target::File:
      if (isFolder)
        return RemoveResult::Failed;
      // An entry that disappears between the stat and the unlink counts as Removed.
      return ::unlinkat(dir, last.c_str(), 0) == 0 || errno == ENOENT ? RemoveResult::Removed
                                                                      : RemoveResult::Failed;
    case Target::Folder:
      if (!isFolder)
        return RemoveResult::Failed;
      if (::unlinkat(dir, last.c_str(), AT_REMOVEDIR) == 0)
        return RemoveResult::Removed;
      if (errno == ENOENT)
        return RemoveResult::Gone;
      // rmdir reports a non-empty folder as either ENOTEMPTY or EEXIST.
      return (errno == ENOTEMPTY || errno == EEXIST) ? RemoveResult::NotEmpty
                                                     : RemoveResult::Failed;
    case Target::Tree: {
      // For a Tree target on a non-folder, such as a link, only the entry itself is unlinked.
      if (!isFolder)
        return ::unlinkat(dir, last.c_str(), 0) == 0 ? RemoveResult::Removed : RemoveResult::Failed;
      Fd sub = OpenDirectoryNoFollow(dir, last);
      if (!sub.ok() || !EmptyFolder(sub.get(), 0))
        return RemoveResult::Failed;
      sub.reset();
      return ::unlinkat(dir, last.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT
                 ? RemoveResult::Removed
                 : RemoveResult::Failed;
    }
  }
  // Reached only when `target` is none of the three values.
  return RemoveResult::Failed;
}

RemoveResult SafeRemover::remove(const QString& path, Target target) const {
  if (!isCleanPath(path))
    return RemoveResult::Refused;
  const QString clean = setup::WithoutTrailingSlash(path);
  // A path counts as a place only when it lies below no other place. With places "/a" and "/a/b",
  // the path "/a/b" is reached from "/a" like any other path.
  const Place* own = placeOf(clean).isEmpty() ? placeNamed(clean) : nullptr;
  if (!own) {
    const Reached reached = reach(clean);
    return reached.at < 0 ? reached.error : removeAt(reached.at, reached.last, target);
  }
  // A place itself (the install folder, at the very end): from the folder that held it when it
  // was opened, and only while that folder still holds it.
  if (target == Target::File)
    return RemoveResult::Refused;
  if (!own->folder.ok())
    return own->missing ? RemoveResult::Gone : RemoveResult::Refused;
  if (!own->parent.ok())
    return RemoveResult::Refused;
  const std::string name = QFile::encodeName(clean.mid(clean.lastIndexOf(u'/') + 1)).toStdString();
  struct stat opened {};
  struct stat named {};
  if (::fstat(own->folder.get(), &opened) != 0)
    return RemoveResult::Failed;
  if (::fstatat(own->parent.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT)
      return RemoveResult::Failed;
    // Nothing at its name: gone when the folder itself is, else moved away.
    return opened.st_nlink == 0 ? RemoveResult::Gone : RemoveResult::Refused;
  }
  // Something else now stands under the place's name, so it is not touched.
  if (!SameFile(opened, named))
    return RemoveResult::Refused;
  return removeAt(own->parent.get(), name, target);
}

RemoveResult SafeRemover::removeFile(const QString& path) const {
  return remove(path, Target::File);
}

RemoveResult SafeRemover::removeFolder(const QString& path) const {
  return remove(path, Target::Folder);
}

RemoveResult SafeRemover::removeTree(const QString& path) const {
  return remove(path, Target::Tree);
}

// The last component is not followed, so a link to a regular file gives false.
bool SafeRemover::isRegularFile(const QString& path) const {
  const Reached reached = reach(path);
  struct stat st {};
  return reached.at >= 0 &&
         ::fstatat(reached.at, reached.last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode);
}

std::optional<QStringList> SafeRemover::namesIn(const QString& path) const {
  if (!isCleanPath(path))
    return std::nullopt;
  const QString clean = setup::WithoutTrailingSlash(path);
  Fd opened;
  int folder = -1;
  // The same rule as in remove: a place itself is listed through its stored descriptor, and any
  // other path by opening its last component without following it.
  if (const Place* own = placeOf(clean).isEmpty() ? placeNamed(clean) : nullptr) {
    folder = own->folder.get();
  } else {
    const Reached reached = reach(clean);
    if (reached.at >= 0)
      opened = OpenDirectoryNoFollow(reached.at, reached.last);
    folder = opened.get();
  }
  // Negative when the path could not be reached or its last component is not a folder.
  if (folder < 0)
    return std::nullopt;
  const std::optional<std::vector<std::string>> names = NamesIn(folder);
  if (!names)
    return std::nullopt;
  QStringList out;
  for (const std::string& name : *names)
    out << QFile::decodeName(QByteArray::fromStdString(name));
  return out;
}

}  // namespace tvx
