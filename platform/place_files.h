#pragma once
// Files written into and removed from the shared places a program acts in (the desktop's menus,
// icons, file types): each folder reached and made by the trusted walk, each file written or
// removed through that folder's descriptor, so a link or a folder another user controls never
// redirects it.
#include "platform/trusted_folder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace tvx {

enum class PlaceFileStatus {
  Ok,
  Refused,  // the walk refused the folder (another user's, a link of theirs, a file in the way)
  Failed,   // the folder is trusted, but the file cannot be written, removed or found
};

struct PlaceFileResult {
  PlaceFileStatus status = PlaceFileStatus::Failed;
  QString problem;  // one line naming the place and what went wrong; empty when Ok
  bool ok() const { return status == PlaceFileStatus::Ok; }
};

// Writes `bytes` as the plain file `name` (mode 0644) in `folder`, which is made (0755) as the
// walk for `user` allows: written under a temporary name through the folder's descriptor and
// renamed over whatever stood at the name (a link there is replaced, never followed), then
// looked for there again.
PlaceFileResult WritePlaceFile(const QString& folder, const QString& name, const QByteArray& bytes,
                               uid_t user);
// The same for a path.
PlaceFileResult WritePlaceFile(const QString& path, const QByteArray& bytes, uid_t user);

// Removes the file or link `path` (never what a link points to) through its folder's
// descriptor. Ok when nothing stands there, or its folder does not exist.
PlaceFileResult RemovePlaceFile(const QString& path, uid_t user);

enum class CacheFolder {
  Remove,  // the folder goes, and its parents while they are empty
  Keep,    // everyone's standard place: only the cache files in it go
};

// When everything below `folder` is a folder or a file named in `caches`: removes the caches
// and, as `end` says, the folders, then the parents while they are empty, up to `stop` (kept).
// A folder that another user controls is left: the answer names each place left.
QStringList RemoveCacheTree(const QString& folder, const QStringList& caches, const QString& stop,
                            uid_t user, CacheFolder end = CacheFolder::Remove);

}  // namespace tvx
