#pragma once
// Who may write where the programs go. Installed for the machine (by root), the programs are
// started from every user's menu: no other user may be able to change them, so neither the
// install folder nor any folder above it may be writable by anyone but root. Installed by a
// user, the same holds against every other user, and the folder must be writable by that
// user; both are found out before anything is written. A sticky folder of root's (as /tmp) is
// allowed on the way.
// A symbolic link as the install folder is refused for everyone: the log would name a folder
// the removal could not trust. A link above it is followed once, before anything is written:
// the policy, the files and the log all see the real path.
#include "platform/trusted_folder.h"

#include <QString>

#include <sys/types.h>

#include <optional>

namespace tvx::setup {

enum class FolderPolicy {
  Ok,
  SymbolicLink,      // the install folder itself is a symbolic link
  OwnedByAnother,    // it or a folder above is owned by another user
  WritableByOthers,  // it or a folder above is group- or world-writable
  NotWritable,       // it (or the folder it would be made in) cannot be written by the user
  NotAFolder,        // a link or a file stands where a folder of the chain goes
};

struct FolderPolicyResult {
  FolderPolicy verdict = FolderPolicy::Ok;
  QString folder;  // the folder of the chain that broke the rule
  uid_t user = 0;  // whom the install is for: root installs for every user
};

// `folder`: absolute and normalised; `user`: the effective user id the install runs as.
FolderPolicyResult CheckFolderPolicy(const QString& folder, uid_t user);

// The rule a folder judged for `user` by OpenTrustedFolder or MakeTrustedFolder broke, if any.
FolderPolicyResult PolicyOf(const TrustedFolder& judged, uid_t user);

// One line naming the rule and the folder, for the message and standard error.
QString FolderPolicyText(const FolderPolicyResult& result);

// `folder` (absolute and normalised) with the links above it followed by the walk: its real
// path, the parts still to be made included. Nothing when the walk refuses it (a link as the
// folder itself among the reasons) or the real path cannot be told.
std::optional<QString> RealFolder(const QString& folder, uid_t user);

// The install folder a typed text leads to, or why it is refused.
struct FolderChoice {
  std::optional<QString> folder;  // the real folder, with one trailing "/"
  QString refusal;  // the rule it breaks; empty when the text names no usable folder at all
};
// The text checked as a folder page entry, its links above resolved, the result checked again
// and held to the policy for `user`. `logName` is the product's install log's file name.
FolderChoice ChooseInstallFolder(const QString& text, const QString& logName, uid_t user);

class InstallRuleFile;
// As ChooseInstallFolder with the rules' log name, once every path the rules join to a folder
// is known to stay inside it; otherwise refused naming that rule.
FolderChoice ChooseInstallFolder(const InstallRuleFile& rules, const QString& text, uid_t user);

}  // namespace tvx::setup
