#include "setup/install_folder_policy.h"

#include "setup/common/path_checks.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tvx::setup {
namespace {

bool Lstat(const QString& path, struct stat& st) {
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString ParentOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The nearest folder of the chain that exists, links above it resolved.
QString NearestExisting(QString path) {
  struct stat st {};
  while (path != u"/" && !Lstat(path, st))
    path = ParentOf(path);
  return path;
}

// As root: nobody but root may change `folder`. An ancestor may be world-writable when it is
// root's and sticky (as /tmp): others cannot rename or remove what root made in it.
FolderPolicy RootOnly(const QString& folder, bool isTarget) {
  struct stat st {};
  if (!Lstat(folder, st))
    return FolderPolicy::NotWritable;
  if (st.st_uid != 0)
    return FolderPolicy::OwnedByAnother;
  const bool sharedByGroup = (st.st_mode & S_IWGRP) && st.st_gid != 0;
  const bool sharedByAll = st.st_mode & S_IWOTH;
  if ((sharedByGroup || sharedByAll) && (isTarget || !(st.st_mode & S_ISVTX)))
    return FolderPolicy::WritableByOthers;
  return FolderPolicy::Ok;
}

}  // namespace

FolderPolicyResult CheckFolderPolicy(const QString& folder, uid_t user) {
  const QString path = WithoutTrailingSlash(folder);
  struct stat st {};
  const bool exists = Lstat(path, st);
  if (exists && S_ISLNK(st.st_mode))
    return {FolderPolicy::SymbolicLink, path};

  const QString nearest = exists ? path : NearestExisting(ParentOf(path));
  if (user != 0) {
    if (::access(QFile::encodeName(nearest).constData(), W_OK | X_OK) != 0)
      return {FolderPolicy::NotWritable, nearest};
    return {};
  }
  // The chain as it really is: a link above the folder is followed once, then every folder
  // from the real one up to "/" is checked.
  char* real = ::realpath(QFile::encodeName(nearest).constData(), nullptr);
  if (!real)
    return {FolderPolicy::NotWritable, nearest};
  QString current = QFile::decodeName(real);
  std::free(real);
  bool target = exists;
  for (;;) {
    const FolderPolicy verdict = RootOnly(current, target);
    if (verdict != FolderPolicy::Ok)
      return {verdict, current};
    if (current == u"/")
      break;
    current = ParentOf(current);
    target = false;
  }
  return {};
}

QString FolderPolicyText(const FolderPolicyResult& result) {
  switch (result.verdict) {
    case FolderPolicy::Ok:
      return {};
    case FolderPolicy::SymbolicLink:
      return QStringLiteral("the install folder is a symbolic link: ") + result.folder;
    case FolderPolicy::OwnedByAnother:
      return QStringLiteral(
                 "installed for every user, no folder on the way may belong to "
                 "another user: ") +
             result.folder;
    case FolderPolicy::WritableByOthers:
      return QStringLiteral(
                 "installed for every user, no folder on the way may be writable by "
                 "other users: ") +
             result.folder;
    case FolderPolicy::NotWritable:
      return QStringLiteral("the install folder cannot be written by you: ") + result.folder;
  }
  return {};
}

}  // namespace tvx::setup
