#pragma once
// The places a program may act in for its user: every folder from "/" down, and the file at the
// end, is that user's or root's and writable by no one else, so no other user can change what
// is in it or put something else in its place. "No one else" reads the access ACL as well as
// the mode, and counts a user's private group (named as the user, the user's primary group,
// listing no other member) as that user. A folder of root's that everyone may write is allowed
// on the way when it is sticky (as /tmp): others cannot rename or remove what is made in it.
//
// A path is walked from "/" one component at a time, each opened from the folder above it,
// never by the kernel following a link: a link on the way is read and followed here, only when
// it is the user's or root's, and where it leads is walked by the same rule. Each folder is
// judged by the descriptor that was opened, and the last one is handed back: what is checked is
// what is used.
#include "platform/unique_fd.h"

#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/types.h>

namespace tvx {

enum class FolderTrust {
  Trusted,
  Missing,           // a folder (or the file) of the path does not exist
  WrongKind,         // a file where a folder goes, a folder where a file goes, a link refused
  OwnedByAnother,    // owned by neither the user nor root: a folder, a file or a link
  WritableByOthers,  // another user or group may write it (root's sticky folders on the way aside)
  Failed,            // cannot be opened, looked at or made
};

struct WalkRules {
  // A link as the last component is followed (as on the way); otherwise it is refused.
  bool followLastLink = true;
  // The last folder may be a sticky folder of root's that everyone may write, as the temporary
  // folder is.
  bool lastMayBeShared = false;
};

// A folder made by a walk: its real path, to be removed again when the run that made it ends
// refused.
using MadeFolders = QStringList;

struct TrustedFolder {
  FolderTrust verdict = FolderTrust::Failed;
  // Trusted: the real path. Missing: the real path it would have, when one can be told. Else
  // the place that broke the rule.
  QString folder;
  QString existing;  // the deepest folder that was judged and passed
  uid_t owner = 0;   // the owner of the place that broke the rule
  UniqueFd fd;       // the open folder, when trusted
  MadeFolders made;  // the folders this walk made, outermost first
  bool ok() const { return verdict == FolderTrust::Trusted; }
};

// Opens the folder `path` (absolute) as described above.
TrustedFolder OpenTrustedFolder(const QString& path, uid_t user, WalkRules rules = {});

// The same, making the missing folders with `mode` (whatever the umask), each exclusively: a
// folder someone else made first is found, and judged as any other.
TrustedFolder MakeTrustedFolder(const QString& path, uid_t user, mode_t mode = 0755,
                                WalkRules rules = {});

// Removes, deepest first and each only while empty, the folders a walk made; each is reached
// through the walk again.
void RemoveMadeFolders(const MadeFolders& made, uid_t user);

struct TrustedFile {
  FolderTrust verdict = FolderTrust::Failed;
  QString path;     // the real path when trusted, else the place that broke the rule
  uid_t owner = 0;  // the owner of the place that broke the rule
  UniqueFd folder;  // the folder holding it, when trusted (or when only the file is missing)
  QString name;     // its name in that folder
  UniqueFd fd;      // the file, opened with the flags asked for, when trusted
  bool ok() const { return verdict == FolderTrust::Trusted; }
};

// Opens the regular file `path` with `flags` (O_RDONLY, O_RDWR...; never created here): its
// folders walked as above, a link at its name followed by the same rule (unless `rules` refuse
// it), and the file judged by the descriptor opened.
TrustedFile OpenTrustedFile(const QString& path, uid_t user, int flags, WalkRules rules = {});

// Judges what `fd` (an open folder or file) says of itself against the rule; `onTheWay`: a
// folder passed through, not acted in.
FolderTrust JudgeOpen(int fd, uid_t user, bool onTheWay = false);

// Opens the file `name` of an open trusted folder read-only, without following a link, and
// judges it by the descriptor opened: a regular file of `user` or root that no one else may
// write. `path` is left empty; `owner` is set once the file was found.
TrustedFile OpenTrustedFileAt(int folderFd, const QString& name, uid_t user);

// Writes all of `bytes` to `fd`; false when a write fails.
bool WriteAll(int fd, const QByteArray& bytes);

// Writes `bytes` as the file `name` of the open folder `folderFd`, with `mode` whatever the
// umask: into a new file named `prefix` and six random letters, made where nothing stands, then
// renamed over `name`; a reader finds the old file or the new one whole, and no link at either
// name is followed. 0, or the errno of the step that failed (the new file then removed again).
int ReplaceFileAt(int folderFd, const QString& name, const QByteArray& bytes, mode_t mode,
                  const QByteArray& prefix);

// The parts of an absolute path as the walk names them: the folder holding it ("/" for a name
// right below the root), its last name, and `name` below `folder`.
QString ParentPath(const QString& path);
QString LastPathName(const QString& path);
QString JoinPath(const QString& folder, const QString& name);

// A user's name for messages ("nobody"), else the number.
QString UserName(uid_t user);

// One line naming what broke the rule, for messages.
QString TrustText(FolderTrust verdict, const QString& place, uid_t owner);
inline QString TrustText(const TrustedFolder& folder) {
  return TrustText(folder.verdict, folder.folder, folder.owner);
}

}  // namespace tvx
