#pragma once
// Deleting what a text file names, without ever reaching past the places we own. Every path is
// walked from one of the allowed places one component at a time without following links
// (openat with O_NOFOLLOW), and the last component is removed with unlinkat: a link is removed
// as a link, never its target, and a link on the way refuses the entry.
#include <QString>
#include <QStringList>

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
  // Places are absolute folders; each is normalised. A place that is not a clean absolute path
  // is dropped.
  void addPlace(const QString& folder);
  const QStringList& places() const { return places_; }

  // The place that holds `path` (a proper descendant of it); empty when none.
  QString placeOf(const QString& path) const;

  // Removes a file or a link (never a folder).
  RemoveResult removeFile(const QString& path) const;
  // Removes an empty folder. The places themselves may be removed too.
  RemoveResult removeFolder(const QString& path) const;
  // Removes a folder with everything in it, links as links.
  RemoveResult removeTree(const QString& path) const;
  // Whether `path` is a regular file reached as above (no link on the way or at the end).
  bool isRegularFile(const QString& path) const;

  // Absolute, no empty, "." or ".." components, no control characters or NUL, not only "/".
  static bool isCleanPath(const QString& path);

 private:
  enum class Target { File, Folder, Tree };
  RemoveResult remove(const QString& path, Target target) const;

  QStringList places_;
};

// True when every entry was removed or already gone.
inline bool IsRemoved(RemoveResult r) {
  return r == RemoveResult::Removed || r == RemoveResult::Gone;
}

}  // namespace tvx
