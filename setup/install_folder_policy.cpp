/*
 * Judges an install folder by who owns and who may write each folder on its way, for the user the
 * install is for, using OpenTrustedFolder with a link at the end refused. CheckFolderPolicy turns
 * a refusing walk into a FolderPolicy through PolicyOf. A folder that exists, or is still to be
 * made, must also be writable and searchable in the nearest folder that exists.
 * ChooseInstallFolder runs CheckInstallFolder and CheckFolderPolicy on the typed text, finds its
 * real path with RealFolder, then runs both checks again on that path. FolderPolicyText turns any
 * result into one line.
 */
#include "setup/install_folder_policy.h"

#include "setup/common/path_checks.h"
#include "setup/install_pages.h"
#include "setup/install_rules.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tvx::setup {
namespace {

// The folder judged as the install folder: links above it followed by the walk's rule, a link
// as the folder itself refused.
TrustedFolder JudgeInstallFolder(const QString& path, uid_t user) {
  WalkRules rules;
  // A link that is the folder itself is not followed, so the walk refuses it rather than judging
  // its target; PolicyOf later tells that case apart with IsLink.
  rules.followLastLink = false;
  return OpenTrustedFolder(path, user, rules);
}

bool IsLink(const QString& path) {
  struct stat st {};
  // lstat, not stat, so the link itself is looked at; a path lstat cannot read counts as no link.
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

FolderPolicyResult CheckFolderPolicy(const QString& folder, uid_t user) {
  const TrustedFolder judged = JudgeInstallFolder(WithoutTrailingSlash(folder), user);
  // Missing is not a refusal here: every folder that exists passed, and the rest is still to be
  // made.
  if (!judged.ok() && judged.verdict != FolderTrust::Missing)
    return PolicyOf(judged, user);
  // Every folder that exists passed; the first one missing would be made in the deepest one.
  const QString nearest = judged.ok() ? judged.folder : judged.existing;
  // AT_EACCESS checks with the effective ids the install runs as; W_OK and X_OK together are what
  // creating entries in a folder needs.
  if (::faccessat(AT_FDCWD, QFile::encodeName(nearest).constData(), W_OK | X_OK, AT_EACCESS) != 0)
    return {FolderPolicy::NotWritable, nearest, user};
  // An Ok result names no folder.
  return {FolderPolicy::Ok, QString(), user};
}

FolderPolicyResult PolicyOf(const TrustedFolder& judged, uid_t user) {
  switch (judged.verdict) {
    case FolderTrust::Trusted:
      return {FolderPolicy::Ok, QString(), user};
    case FolderTrust::WrongKind:
      // WrongKind covers both a link and a file in the way; lstat decides which message the user
      // sees.
      return {IsLink(judged.folder) ? FolderPolicy::SymbolicLink : FolderPolicy::NotAFolder,
              judged.folder, user};
    case FolderTrust::OwnedByAnother:
      return {FolderPolicy::OwnedByAnother, judged.folder, user};
    case FolderTrust::WritableByOthers:
      return {FolderPolicy::WritableByOthers, judged.folder, user};
    case FolderTrust::Missing:  // removed by someone else as it was made
      // With no folder named, the deepest folder that exists is reported instead.
      return {FolderPolicy::NotWritable, judged.folder.isEmpty() ? judged.existing : judged.folder,
              user};
    case FolderTrust::Failed:
      break;
  }
  // Failed, and any verdict outside the listed ones, ends up as NotWritable on the folder the walk
  // named.
  return {FolderPolicy::NotWritable, judged.folder, user};
}

std::optional<QString> RealFolder(const QString& folder, uid_t user) {
  const TrustedFolder judged = JudgeInstallFolder(WithoutTrailingSlash(folder), user);
  // A Missing verdict still gives the real path of a folder to be made, but only when the walk
  // could name it.
  if (judged.ok() || (judged.verdict == FolderTrust::Missing && !judged.folder.isEmpty()))
    return judged.folder;
  return std::nullopt;
}

FolderChoice ChooseInstallFolder(const QString& text, const QString& logName, uid_t user) {
  const std::optional<QString> typed = CheckInstallFolder(text, logName);
  if (!typed)
    return {};
  // Judged first as typed: the links on the way are followed only when they are the user's or
  // root's, and the folders they lead to are held to the same rule.
  const FolderPolicyResult typedPolicy = CheckFolderPolicy(*typed, user);
  if (typedPolicy.verdict != FolderPolicy::Ok)
    return {std::nullopt, FolderPolicyText(typedPolicy)};
  const std::optional<QString> resolved = RealFolder(*typed, user);
  if (!resolved)
    return {std::nullopt, QStringLiteral("the install folder's real path cannot be found: ") +
                              WithoutTrailingSlash(*typed)};
  // What the typed text passed, the folder it really is must pass too.
  const std::optional<QString> real = CheckInstallFolder(*resolved, logName);
  if (!real)
    return {std::nullopt, QStringLiteral("the install folder is reached through a link to a "
                                         "folder that cannot be used: ") +
                              *resolved};
  // The real path carries one trailing "/", which CheckFolderPolicy strips again.
  const FolderPolicyResult policy = CheckFolderPolicy(*real, user);
  if (policy.verdict != FolderPolicy::Ok)
    return {std::nullopt, FolderPolicyText(policy)};
  return {real, QString()};
}

FolderChoice ChooseInstallFolder(const InstallRuleFile& rules, const QString& text, uid_t user) {
  // The rule file's paths are checked before the typed folder is looked at.
  if (const std::optional<RulePathProblem> escaping = FindEscapingRulePath(rules))
    return {std::nullopt, RulePathProblemText(*escaping)};
  // The product's install log is named after the rules' Ini value, e.g. "Tvx" gives "Tvx.ini".
  return ChooseInstallFolder(text, rules.values().iniName + QStringLiteral(".ini"), user);
}

QString FolderPolicyText(const FolderPolicyResult& result) {
  // Effective user 0 means root, installing for every user.
  const QString forWhom = result.user == 0 ? QStringLiteral("installed for every user")
                                           : QStringLiteral("installed for you");
  switch (result.verdict) {
    case FolderPolicy::Ok:
      return {};
    case FolderPolicy::SymbolicLink:
      return QStringLiteral("the install folder is a symbolic link: ") + result.folder;
    case FolderPolicy::OwnedByAnother:
      return forWhom + QStringLiteral(", no folder on the way may belong to another user: ") +
             result.folder;
    case FolderPolicy::WritableByOthers:
      return forWhom + QStringLiteral(", no folder on the way may be writable by other users: ") +
             result.folder;
    case FolderPolicy::NotWritable:
      return QStringLiteral("the install folder cannot be written by you: ") + result.folder;
    case FolderPolicy::NotAFolder:
      return QStringLiteral("a link or a file stands where a folder of the install folder goes: ") +
             result.folder;
  }
  // Reached only for a verdict outside the listed ones; it gives no text.
  return {};
}

}  // namespace tvx::setup
