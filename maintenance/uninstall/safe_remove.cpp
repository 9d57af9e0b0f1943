#include "maintenance/uninstall/safe_remove.h"

#include "platform/unique_fd.h"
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
  const QString rest = path.mid(place == u"/" ? 1 : place.size() + 1);
  return rest.split(u'/', Qt::SkipEmptyParts);
}

Fd OpenDirectoryNoFollow(int at, const std::string& name) {
  return Fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Removes everything inside the open folder `dir`, links as links; false when anything stays.
bool EmptyFolder(int dir, int depth) {
  if (depth > 256)
    return false;
  const int copy = ::dup(dir);
  if (copy < 0)
    return false;
  DIR* listing = ::fdopendir(copy);
  if (!listing) {
    ::close(copy);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  ::closedir(listing);
  bool all = true;
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT)
        all = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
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
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
      return false;
  }
  const QStringList parts = setup::WithoutTrailingSlash(path).mid(1).split(u'/');
  for (const QString& part : parts) {
    if (part.isEmpty() || part == u"." || part == u"..")
      return false;
  }
  return true;
}

void SafeRemover::addPlace(const QString& folder) {
  if (!isCleanPath(folder))
    return;
  const QString place = setup::WithoutTrailingSlash(folder);
  if (!places_.contains(place))
    places_.append(place);
}

QString SafeRemover::placeOf(const QString& path) const {
  if (!isCleanPath(path))
    return {};
  const QString clean = setup::WithoutTrailingSlash(path);
  QString best;
  for (const QString& place : places_) {
    if (clean.startsWith(place + u'/') && place.size() > best.size())
      best = place;
  }
  return best;
}

RemoveResult SafeRemover::remove(const QString& path, Target target) const {
  if (!isCleanPath(path))
    return RemoveResult::Refused;
  const QString clean = setup::WithoutTrailingSlash(path);
  // A place itself may go (the install folder, at the very end), reached from its parent.
  QString place = placeOf(clean);
  if (place.isEmpty() && target != Target::File && places_.contains(clean)) {
    place = clean.left(clean.lastIndexOf(u'/'));
    if (place.isEmpty())
      place = QStringLiteral("/");
  }
  if (place.isEmpty())
    return RemoveResult::Refused;

  // The place is ours by configuration; its own last component must not be a link either.
  Fd dir(::open(QFile::encodeName(place).constData(),
                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.ok())
    return errno == ENOENT ? RemoveResult::Gone : RemoveResult::Refused;
  const QStringList parts = ComponentsBelow(place, clean);
  if (parts.isEmpty())
    return RemoveResult::Refused;
  for (int i = 0; i + 1 < parts.size(); ++i) {
    Fd next = OpenDirectoryNoFollow(dir.get(), QFile::encodeName(parts[i]).toStdString());
    if (!next.ok()) {
      if (errno == ENOENT)
        return RemoveResult::Gone;
      return (errno == ELOOP || errno == ENOTDIR) ? RemoveResult::Refused : RemoveResult::Failed;
    }
    dir = std::move(next);
  }
  const std::string last = QFile::encodeName(parts.last()).toStdString();
  struct stat st {};
  if (::fstatat(dir.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? RemoveResult::Gone : RemoveResult::Failed;
  const bool isFolder = S_ISDIR(st.st_mode);
  switch (target) {
    case Target::File:
      if (isFolder)
        return RemoveResult::Failed;
      return ::unlinkat(dir.get(), last.c_str(), 0) == 0 || errno == ENOENT ? RemoveResult::Removed
                                                                            : RemoveResult::Failed;
    case Target::Folder:
      if (!isFolder)
        return RemoveResult::Failed;
      if (::unlinkat(dir.get(), last.c_str(), AT_REMOVEDIR) == 0)
        return RemoveResult::Removed;
      if (errno == ENOENT)
        return RemoveResult::Gone;
      return (errno == ENOTEMPTY || errno == EEXIST) ? RemoveResult::NotEmpty
                                                     : RemoveResult::Failed;
    case Target::Tree: {
      if (!isFolder)
        return ::unlinkat(dir.get(), last.c_str(), 0) == 0 ? RemoveResult::Removed
                                                           : RemoveResult::Failed;
      Fd sub = OpenDirectoryNoFollow(dir.get(), last);
      if (!sub.ok() || !EmptyFolder(sub.get(), 0))
        return RemoveResult::Failed;
      sub.reset();
      return ::unlinkat(dir.get(), last.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT
                 ? RemoveResult::Removed
                 : RemoveResult::Failed;
    }
  }
  return RemoveResult::Failed;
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

bool SafeRemover::isRegularFile(const QString& path) const {
  const QString place = placeOf(path);
  if (place.isEmpty())
    return false;
  Fd dir(::open(QFile::encodeName(place).constData(),
                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  const QStringList parts = ComponentsBelow(place, setup::WithoutTrailingSlash(path));
  for (int i = 0; dir.ok() && i + 1 < parts.size(); ++i)
    dir = OpenDirectoryNoFollow(dir.get(), QFile::encodeName(parts[i]).toStdString());
  struct stat st {};
  return dir.ok() && !parts.isEmpty() &&
         ::fstatat(dir.get(), QFile::encodeName(parts.last()).constData(), &st,
                   AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode);
}

}  // namespace tvx
