/*
 * Opens a folder path from "/" downward one component at a time, using openat with O_NOFOLLOW and
 * judging each opened descriptor with fstat, so the folder handed back is the one that was
 * checked. Walk does this descent for both OpenTrustedFolder and MakeTrustedFolder. When making, a
 * missing component is created with mkdirat and then reopened and judged like any other, so a
 * folder someone else made first gets no pass. JudgeFolder and JudgeFileAt hold the ownership and
 * write rules, and the first folder that fails is returned with its owner. The other helpers
 * resolve paths, find the nearest existing ancestor, and turn a verdict into message text.
 */
#include "setup/common/trusted_folder.h"

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include <vector>

namespace tvx::setup {
namespace {

UniqueFd OpenFolderAt(int at, const QByteArray& name) {
  // O_NOFOLLOW makes a link fail with ELOOP and O_DIRECTORY makes a file fail with ENOTDIR.
  // OfOpenError maps both to WrongKind.
  return UniqueFd(::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

FolderTrust OfOpenError(int error) {
  switch (error) {
    case ENOENT:
      return FolderTrust::Missing;
    case ELOOP:
    case ENOTDIR:
      return FolderTrust::WrongKind;
    default:
      return FolderTrust::Failed;
  }
}

// The owner stays 0 where no stat was taken.
TrustedFolder Broken(FolderTrust verdict, const QString& folder, uid_t owner = 0) {
  TrustedFolder out;
  out.verdict = verdict;
  out.folder = folder;
  out.owner = owner;
  return out;
}

TrustedFolder Walk(const QString& path, uid_t user, bool make, mode_t mode) {
  // A relative path fails at once, before anything is opened.
  if (!path.startsWith(u'/'))
    return Broken(FolderTrust::Failed, path);
  // Empty components are dropped, so "/a//b/" walks like "/a/b". "/" alone gives no parts.
  const QStringList parts = path.mid(1).split(u'/', Qt::SkipEmptyParts);
  UniqueFd current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  QString walked = QStringLiteral("/");
  // The pass with i = -1 judges "/" itself before any child. With no parts, "/" is also the last
  // folder.
  for (qsizetype i = -1; i < parts.size(); ++i) {
    if (i >= 0) {
      const QByteArray name = QFile::encodeName(parts[i]);
      // The first part gives "/" plus the part, not "//" plus the part.
      walked = (i == 0 ? QString() : walked) + u'/' + parts[i];
      UniqueFd next = OpenFolderAt(current.get(), name);
      // Only a missing component is made. A link or file in the way still fails below.
      if (!next.ok() && errno == ENOENT && make) {
        // Made here and now, or found made by someone else first: either way judged below.
        const bool made = ::mkdirat(current.get(), name.constData(), mode) == 0;
        if (!made && errno != EEXIST)
          return Broken(FolderTrust::Failed, walked);
        next = OpenFolderAt(current.get(), name);
        // Only a folder this call made is given its mode again, because mkdirat's mode is reduced
        // by the umask: 0755 under umask 077 gives 0700. A folder found already made keeps its own
        // mode and is judged as it is.
        if (made && next.ok() && ::fchmod(next.get(), mode) != 0)
          return Broken(FolderTrust::Failed, walked);
      }
      // errno still holds the last openat's error, which picks the verdict.
      if (!next.ok())
        return Broken(OfOpenError(errno), walked);
      current = std::move(next);
    }
    // Covers the open of "/" having failed.
    if (!current.ok())
      return Broken(FolderTrust::Failed, walked);
    struct stat st {};
    if (::fstat(current.get(), &st) != 0)
      return Broken(FolderTrust::Failed, walked);
    // "/a/b" is judged as "/" (i = -1) and "a" on the way, then "b" (i = 1) as the last folder.
    const FolderTrust verdict = JudgeFolder(st, user, i + 1 == parts.size());
    if (verdict != FolderTrust::Trusted)
      return Broken(verdict, walked, st.st_uid);
  }
  TrustedFolder out;
  out.verdict = FolderTrust::Trusted;
  out.folder = walked;
  // The owner reported is the user even when root owns the folder.
  out.owner = user;
  out.fd = std::move(current);
  return out;
}

}  // namespace

FolderTrust JudgeFolder(const struct stat& st, uid_t user, bool last) {
  if (!S_ISDIR(st.st_mode))
    return FolderTrust::WrongKind;
  if (st.st_uid != 0 && st.st_uid != user)
    return FolderTrust::OwnedByAnother;
  // Group write counts only when the folder's group is not 0.
  const bool sharedByGroup = (st.st_mode & S_IWGRP) && st.st_gid != 0;
  const bool sharedByAll = st.st_mode & S_IWOTH;
  // Others may make things in a sticky folder of root's, but not take away what is ours.
  const bool stickyOfRoot = st.st_uid == 0 && (st.st_mode & S_ISVTX);
  // A root-owned /tmp with mode 1777 passes on the way, but as the folder acted in it is
  // WritableByOthers.
  if ((sharedByGroup || sharedByAll) && (last || !stickyOfRoot))
    return FolderTrust::WritableByOthers;
  return FolderTrust::Trusted;
}

TrustedFolder OpenTrustedFolder(const QString& path, uid_t user) {
  return Walk(path, user, false, 0);
}

TrustedFolder MakeTrustedFolder(const QString& path, uid_t user, mode_t mode) {
  return Walk(path, user, true, mode);
}

FolderTrust JudgeFileAt(int folderFd, const QString& name, uid_t user, uid_t& owner) {
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW looks at a link itself, which then fails the regular-file check as
  // WrongKind.
  if (::fstatat(folderFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? FolderTrust::Missing : FolderTrust::Failed;
  // Set before the kind and permission checks, so every verdict except Missing and Failed reports
  // the owner.
  owner = st.st_uid;
  if (!S_ISREG(st.st_mode))
    return FolderTrust::WrongKind;
  if (st.st_uid != 0 && st.st_uid != user)
    return FolderTrust::OwnedByAnother;
  // Unlike a folder, a file gets no sticky exception.
  if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != 0))
    return FolderTrust::WritableByOthers;
  return FolderTrust::Trusted;
}

std::optional<QString> RealPath(const QString& path) {
  // With a null buffer realpath allocates the result, which is freed once copied into the QString.
  char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
  if (!real)
    return std::nullopt;
  const QString out = QFile::decodeName(real);
  std::free(real);
  return out;
}

QString NearestExisting(const QString& path) {
  QString at = path;
  struct stat st {};
  // lstat lets a dangling link count as something standing there. Each failure drops one
  // component: "/a" has its slash at 0 and becomes "/", and a name without a slash also ends at
  // "/".
  while (at != u"/" && ::lstat(QFile::encodeName(at).constData(), &st) != 0) {
    const qsizetype slash = at.lastIndexOf(u'/');
    at = slash <= 0 ? QStringLiteral("/") : at.left(slash);
  }
  return at;
}

QString UserName(uid_t user) {
  // If an entry does not fit the buffer, getpwuid_r fails and the number is returned instead.
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return QString::fromLocal8Bit(found->pw_name);
  return QString::number(user);
}

QString TrustText(const TrustedFolder& folder) {
  switch (folder.verdict) {
    case FolderTrust::Trusted:
      return {};
    case FolderTrust::Missing:
      return QStringLiteral("no folder stands at ") + folder.folder;
    case FolderTrust::WrongKind:
      return QStringLiteral("a link or a file stands where a folder goes: ") + folder.folder;
    case FolderTrust::OwnedByAnother:
      return QStringLiteral("belongs to another user (%1): %2")
          .arg(UserName(folder.owner), folder.folder);
    case FolderTrust::WritableByOthers:
      return QStringLiteral("other users can write it: ") + folder.folder;
    case FolderTrust::Failed:
      // Failed leaves the switch and takes the final "cannot be opened" line.
      break;
  }
  return QStringLiteral("cannot be opened: ") + folder.folder;
}

}  // namespace tvx::setup
