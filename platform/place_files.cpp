/*
 * Writes, removes and clears files only inside folders that the trust helpers accept for a given
 * user, acting through open folder descriptors and names relative to them rather than whole paths.
 * Each public function opens or makes the parent folder, turns a refusal into Refused or Failed
 * with the helper's text, and changes entries with the *at calls on that descriptor.
 * RemoveCacheTree first walks the whole tree to check that it holds only folders and named cache
 * files, then empties it, then removes it and any emptied folders above it up to a stop path.
 */
#include "platform/place_files.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace tvx {
namespace {

// O_NOFOLLOW and O_DIRECTORY make the open fail when the last name is a symbolic link or not a
// folder.
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool PlainName(const QString& name) {
  // Exactly one path component: not empty, not "." or "..", and no '/'.
  return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/');
}

QString ErrorText(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

PlaceFileResult Refusal(const TrustedFolder& folder) {
  // Refused unless the helper itself failed; the helper's text is the detail either way.
  const PlaceFileStatus status =
      folder.verdict == FolderTrust::Failed ? PlaceFileStatus::Failed : PlaceFileStatus::Refused;
  return {status, TrustText(folder)};
}

PlaceFileResult Failure(const QString& what, const QString& path, int error) {
  return {PlaceFileStatus::Failed, what + QStringLiteral(": ") + path + QStringLiteral(" (") +
                                       ErrorText(error) + QLatin1Char(')')};
}

// The names in an open folder, "." and ".." aside; nullopt when it cannot be read.
std::optional<QList<QByteArray>> NamesIn(int folderFd) {
  // fdopendir takes over the descriptor and closedir closes it, so it gets a copy and folderFd
  // stays open for the caller.
  const int copy = ::dup(folderFd);
  if (copy < 0)
    return std::nullopt;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return std::nullopt;
  }
  // The copy shares the reading position with `folderFd`: from the start, whoever read before.
  ::rewinddir(dir);
  QList<QByteArray> names;
  // readdir returns null both at the end and on an error; clearing errno first tells the two
  // apart.
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (name != "." && name != "..")
      names << name;
  }
  const bool read = errno == 0;
  ::closedir(dir);
  if (!read)
    return std::nullopt;
  return names;
}

// Whether the open folder holds only folders and the named caches, all the way down, each
// folder trusted for `user`; `refused` receives a folder that is not.
bool HoldsOnlyCaches(int fd, const QString& path, const QStringList& caches, uid_t user,
                     QStringList& refused) {
  if (const FolderTrust own = JudgeOpen(fd, user); own != FolderTrust::Trusted) {
    // The fstat serves only the owner shown in the refusal text.
    struct stat st {};
    ::fstat(fd, &st);
    refused << TrustText(own, path, st.st_uid);
    return false;
  }
  const auto names = NamesIn(fd);
  if (!names)
    return false;
  for (const QByteArray& name : *names) {
    struct stat st {};
    if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return false;
    const QString local = QFile::decodeName(name);
    // Anything not a folder, links included since fstatat does not follow them, must carry one of
    // the cache names exactly. Any other file ends the check with `refused` left empty, so
    // RemoveCacheTree then removes nothing and reports nothing.
    if (!S_ISDIR(st.st_mode)) {
      if (!caches.contains(local))
        return false;
      continue;
    }
    const UniqueFd sub(::openat(fd, name.constData(), kOpenFolder));
    // Each subfolder is judged on its own descriptor, opened without following links; its path is
    // carried only for messages.
    if (!sub.ok() || !HoldsOnlyCaches(sub.get(), JoinPath(path, local), caches, user, refused))
      return false;
  }
  return true;
}

// Removes the files below the open folder, and the folders unless `end` keeps them;
// HoldsOnlyCaches has judged each folder.
bool EmptyFolder(int fd, CacheFolder end) {
  const auto names = NamesIn(fd);
  if (!names)
    return false;
  bool ok = true;
  for (const QByteArray& name : *names) {
    struct stat st {};
    if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return false;
    if (S_ISDIR(st.st_mode)) {
      if (end == CacheFolder::Keep)
        continue;
      const UniqueFd sub(::openat(fd, name.constData(), kOpenFolder));
      // The removal comes before `&& ok`, so it is still tried after an earlier failure and the
      // result reports any failure at the end. A folder is removed only after its contents.
      ok = sub.ok() && EmptyFolder(sub.get(), end) &&
           ::unlinkat(fd, name.constData(), AT_REMOVEDIR) == 0 && ok;
    } else {
      ok = ::unlinkat(fd, name.constData(), 0) == 0 && ok;
    }
  }
  return ok;
}

}  // namespace

PlaceFileResult WritePlaceFile(const QString& folder, const QString& name, const QByteArray& bytes,
                               uid_t user) {
  const QString path = JoinPath(folder, name);
  if (!PlainName(name))
    return {PlaceFileStatus::Failed, QStringLiteral("not a file name: ") + path};
  const TrustedFolder place = MakeTrustedFolder(folder, user, 0755);
  if (!place.ok())
    return Refusal(place);
  const int at = place.fd.get();
  // The mode whatever the umask: every user's desktop reads these files.
  if (const int error = ReplaceFileAt(at, name, bytes, 0644, ".tvx-"); error != 0)
    return Failure(QStringLiteral("cannot be written"), JoinPath(place.folder, name), error);
  // The file is opened again through the trust checks after writing; if that fails the result is
  // Failed even though ReplaceFileAt reported success.
  if (!OpenTrustedFileAt(at, name, user).ok())
    return {PlaceFileStatus::Failed,
            QStringLiteral("is not there once written: ") + JoinPath(place.folder, name)};
  return {PlaceFileStatus::Ok, {}};
}

PlaceFileResult WritePlaceFile(const QString& path, const QByteArray& bytes, uid_t user) {
  return WritePlaceFile(ParentPath(path), LastPathName(path), bytes, user);
}

PlaceFileResult RemovePlaceFile(const QString& path, uid_t user) {
  const QString name = LastPathName(path);
  if (!PlainName(name))
    return {PlaceFileStatus::Failed, QStringLiteral("not a file name: ") + path};
  const TrustedFolder place = OpenTrustedFolder(ParentPath(path), user);
  // A missing folder means there is no file to remove, so Ok; ENOENT from unlinkat below is
  // likewise Ok.
  if (place.verdict == FolderTrust::Missing)
    return {PlaceFileStatus::Ok, {}};
  if (!place.ok())
    return Refusal(place);
  const QByteArray local = QFile::encodeName(name);
  if (::unlinkat(place.fd.get(), local.constData(), 0) != 0 && errno != ENOENT)
    return Failure(QStringLiteral("cannot be removed"), JoinPath(place.folder, name), errno);
  return {PlaceFileStatus::Ok, {}};
}

QStringList RemoveCacheTree(const QString& folder, const QStringList& caches, const QString& stop,
                            uid_t user, CacheFolder end) {
  const TrustedFolder parent = OpenTrustedFolder(ParentPath(folder), user);
  // A missing parent, or one that is not a folder, leaves nothing to remove and nothing to report;
  // other refusals return the trust text.
  if (parent.verdict == FolderTrust::Missing || parent.verdict == FolderTrust::WrongKind)
    return {};
  if (!parent.ok())
    return {TrustText(parent)};
  const QByteArray name = QFile::encodeName(LastPathName(folder));
  // A link or a file standing there is not a folder of ours.
  const UniqueFd fd(::openat(parent.fd.get(), name.constData(), kOpenFolder));
  // Gives nothing when the folder is absent, a link or a file.
  if (!fd.ok())
    return {};
  QStringList refused;
  const QString real = JoinPath(parent.folder, LastPathName(folder));
  if (!HoldsOnlyCaches(fd.get(), real, caches, user, refused))
    return refused;
  if (!EmptyFolder(fd.get(), end))
    return {QStringLiteral("cannot be emptied: ") + real};
  // With Keep, the folders stay and nothing above them is touched.
  if (end == CacheFolder::Keep)
    return {};
  if (::unlinkat(parent.fd.get(), name.constData(), AT_REMOVEDIR) != 0)
    return {QStringLiteral("cannot be removed: ") + real};
  // Climbs while the path lies strictly below stop, removing each parent that is now empty; a
  // parent that still holds something fails unlinkat and ends the climb. Folder "/s/a/b/c" with
  // stop "/s" removes "/s/a/b", then "/s/a", and keeps "/s".
  for (QString above = ParentPath(folder); above.startsWith(stop + u'/');
       above = ParentPath(above)) {
    const TrustedFolder holder = OpenTrustedFolder(ParentPath(above), user);
    if (!holder.ok() ||
        ::unlinkat(holder.fd.get(), QFile::encodeName(LastPathName(above)).constData(),
                   AT_REMOVEDIR) != 0)
      break;
  }
  return {};
}

}  // namespace tvx
