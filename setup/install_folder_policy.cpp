#include "setup/install_folder_policy.h"

#include "setup/common/path_checks.h"
#include "setup/install_pages.h"
#include "setup/install_rules.h"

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

std::optional<QString> RealPath(const QString& path) {
  char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
  if (!real)
    return std::nullopt;
  const QString out = QFile::decodeName(real);
  std::free(real);
  return out;
}

// The nearest folder of the chain that exists.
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
  const std::optional<QString> real = RealPath(nearest);
  if (!real)
    return {FolderPolicy::NotWritable, nearest};
  QString current = *real;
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

std::optional<QString> ResolveLinksAbove(const QString& folder) {
  const QString path = WithoutTrailingSlash(folder);
  if (path == u"/")
    return path;
  const QString existing = NearestExisting(ParentOf(path));
  const std::optional<QString> real = RealPath(existing);
  if (!real)
    return std::nullopt;
  const QString rest = path.mid(existing == u"/" ? 1 : existing.size() + 1);
  return *real == u"/" ? *real + rest : *real + u'/' + rest;
}

FolderChoice ChooseInstallFolder(const QString& text, const QString& logName, uid_t user) {
  const std::optional<QString> typed = CheckInstallFolder(text, logName);
  if (!typed)
    return {};
  const std::optional<QString> resolved = ResolveLinksAbove(*typed);
  if (!resolved)
    return {std::nullopt, QStringLiteral("the install folder's real path cannot be found: ") +
                              WithoutTrailingSlash(*typed)};
  // What the typed text passed, the folder it really is must pass too.
  const std::optional<QString> real = CheckInstallFolder(*resolved, logName);
  if (!real)
    return {std::nullopt, QStringLiteral("the install folder is reached through a link to a "
                                         "folder that cannot be used: ") +
                              *resolved};
  const FolderPolicyResult policy = CheckFolderPolicy(*real, user);
  if (policy.verdict != FolderPolicy::Ok)
    return {std::nullopt, FolderPolicyText(policy)};
  return {real, QString()};
}

FolderChoice ChooseInstallFolder(const InstallRuleFile& rules, const QString& text, uid_t user) {
  if (const std::optional<RulePathProblem> escaping = FindEscapingRulePath(rules))
    return {std::nullopt, RulePathProblemText(*escaping)};
  return ChooseInstallFolder(text, rules.values().iniName + QStringLiteral(".ini"), user);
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
