#pragma once
// Folders a program may act in for its user: every folder from "/" down is that user's or
// root's and writable by no one else, so no other user can change what is in it or put
// something else in its place. A folder of root's that everyone may write is allowed on the way
// when it is sticky (as /tmp): others cannot rename or remove what is made in it.
//
// The path is opened from "/" one folder at a time, each from the one above it and never
// through a link, and each is judged by the descriptor that was opened: what is checked is what
// is used.
#include "platform/unique_fd.h"

#include <QString>

#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

namespace tvx::setup {

enum class FolderTrust {
  Trusted,
  Missing,           // a folder of the path does not exist
  WrongKind,         // a link, or a file where a folder goes (a folder where a file goes)
  OwnedByAnother,    // owned by neither the user nor root
  WritableByOthers,  // group- or world-writable (a sticky folder of root's on the way aside)
  Failed,            // cannot be opened, looked at or made
};

struct TrustedFolder {
  FolderTrust verdict = FolderTrust::Failed;
  QString folder;   // the folder that broke the rule; the whole path when trusted
  uid_t owner = 0;  // that folder's owner
  UniqueFd fd;      // the open folder, when trusted
  bool ok() const { return verdict == FolderTrust::Trusted; }
};

// How one folder is judged for `user`; `last`: it is the folder acted in, not one on the way.
FolderTrust JudgeFolder(const struct stat& st, uid_t user, bool last);

// Opens `path` (absolute and normalised) as described above.
TrustedFolder OpenTrustedFolder(const QString& path, uid_t user);

// The same, making the missing folders at the end with `mode` (whatever the umask), each
// exclusively: a folder someone else made first is found, and judged as any other.
TrustedFolder MakeTrustedFolder(const QString& path, uid_t user, mode_t mode = 0755);

// Judges a file in an open trusted folder, without following a link: a regular file of `user`
// or root that no one else may write. `owner` receives its owner.
FolderTrust JudgeFileAt(int folderFd, const QString& name, uid_t user, uid_t& owner);

// `path` with every link resolved, when it exists.
std::optional<QString> RealPath(const QString& path);

// `path` (absolute and normalised) when something stands there, else the nearest folder above it
// that exists; looked at without following a link.
QString NearestExisting(const QString& path);

// A user's name for messages ("nobody"), else the number.
QString UserName(uid_t user);

// One line naming what broke the rule, for messages.
QString TrustText(const TrustedFolder& folder);

}  // namespace tvx::setup
