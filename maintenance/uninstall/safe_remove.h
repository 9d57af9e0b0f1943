#pragma once
// Deleting what a text file names, without ever reaching past the places we own. Each place is
// opened once, when it is added, by the walk of platform/trusted_folder.h for the acting user (a
// place behind another user's link, or in a folder another user controls, is refused), and
// every path is walked from that open folder one component at a time without following links
// (openat with O_NOFOLLOW); the last component is removed with unlinkat: a link is removed as a
// link, never its target, and a link on the way refuses the entry. A folder renamed or replaced by
// a link while the removal runs cannot send it anywhere else.
#include "platform/unique_fd.h"

#include <QString>
#include <QStringList>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace tvx {

enum class RemoveResult {
  Removed,   // it was there and is gone
  Gone,      // it was not there (counts as removed)
  NotEmpty,  // a folder that still holds entries; left
  Failed,    // it is there and could not be removed (in use, permissions, wrong type)
  Refused,   // outside the allowed places, through a link, or not a clean path; left
};

class SafeRemover {
 public:
  // Places are absolute folders; each is normalised and opened here by the walk (its own last
  // component not through a link), with the folder holding it. A place that is not a clean
  // absolute path is dropped; one that is missing now stays missing for this remover; one the
  // walk refuses refuses everything in it.
  void addPlace(const QString& folder);
  const QStringList& places() const { return paths_; }

  // The place that holds `path` (a proper descendant of it); empty when none.
  QString placeOf(const QString& path) const;

  // Removes a file or a link (never a folder).
  RemoveResult removeFile(const QString& path) const;
  // Removes an empty folder. The places themselves may be removed too: from the folder that
  // held each when it was added, and only while that still holds the very same folder.
  RemoveResult removeFolder(const QString& path) const;
  // Removes a folder with everything in it, links as links.
  RemoveResult removeTree(const QString& path) const;
  // Whether `path` is a regular file reached as above (no link on the way or at the end).
  bool isRegularFile(const QString& path) const;
  // The names in the folder `path` (a place or a folder in one) reached as above; nothing when
  // it cannot be opened or read.
  std::optional<QStringList> namesIn(const QString& path) const;

  // Absolute, no empty, "." or ".." components, no control characters or NUL, not only "/".
  static bool isCleanPath(const QString& path);

 private:
  enum class Target { File, Folder, Tree };

  struct Place {
    QString path;
    UniqueFd folder;       // the place, opened once
    bool missing = false;  // not opened because nothing stands there
    UniqueFd parent;    // the folder holding it, when that held this very folder
  };

  // The folder holding `path` (clean, below a place), reached from the place; `error` is the
  // result to give when it cannot be.
  struct Reached {
    UniqueFd folder;
    int at = -1;  // the folder holding the last component: `folder`, or the place's own
    std::string last;
    RemoveResult error = RemoveResult::Failed;
  };
  Reached reach(const QString& path) const;
  static RemoveResult removeAt(int dir, const std::string& name, Target target);
  const Place* placeNamed(const QString& path) const;
  RemoveResult remove(const QString& path, Target target) const;

  std::vector<Place> places_;
  QStringList paths_;
  uid_t user_ = ::geteuid();  // the user the places are judged for
};

// True when every entry was removed or already gone.
inline bool IsRemoved(RemoveResult r) {
  return r == RemoveResult::Removed || r == RemoveResult::Gone;
}

}  // namespace tvx
