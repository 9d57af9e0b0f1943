#pragma once
// The menus, icons and file types of one set of desktop places, written here through the
// trusted walk for this program's effective user, and the caches the freedesktop tools Debian
// ships (shared-mime-info, desktop-file-utils, the GTK icon cache) rebuild over them. A tool
// that is missing or fails is said so; the files written are named here so the install log can
// record them.
#include "platform/desktop_places.h"
#include "platform/place_files.h"
#include "platform/process_control.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace tvx {

enum class DesktopToolStatus {
  Ok,
  Missing,  // the tool is not installed: the files are in place, their cache is not rebuilt
  Failed,
  Refused,  // the folder it would rebuild is not one this user may act in
};

// A cache rebuilt over a folder: its status, and for one not rebuilt (a tool that is not
// installed aside) a line naming the tool and the folder.
struct DesktopToolResult {
  DesktopToolStatus status = DesktopToolStatus::Failed;
  QString problem;
};

class FreedesktopTools {
 public:
  FreedesktopTools(ProcessControl& processes, DesktopPlaces places);

  const DesktopPlaces& places() const { return places_; }

  // The icon sizes installed into the theme.
  static const QList<int>& iconSizes();
  // Where installIcon puts an icon.
  QString iconPath(const QString& context, int size, const QString& name) const;
  // Every file installIcon makes: the icon, and for a file type the copy older GNOME desktops
  // look for.
  QStringList iconFiles(const QString& context, int size, const QString& name) const;
  // `picture` scaled to `size` pixels as icon `name` of the context ("apps", "mimetypes") of
  // the hicolor theme: every file iconFiles names. The cache is rebuilt by refreshIcons.
  PlaceFileResult installIcon(const QImage& picture, const QString& context, int size,
                              const QString& name);
  // gtk-update-icon-cache over the places' theme folder, when there is one.
  DesktopToolResult refreshIcons();

  // Where installMimePackage puts a package.
  QString mimePackagePath(const QString& fileName) const;
  // The package `xml` as `fileName` in the places' MIME packages folder; the database is
  // rebuilt by refreshMimeDatabase.
  PlaceFileResult installMimePackage(const QString& fileName, const QByteArray& xml);
  // update-mime-database over the places' MIME folder, when there is one.
  DesktopToolResult refreshMimeDatabase();

  // Where installMenu puts a file (.directory or .desktop) and the merge file it writes.
  QString menuFilePath(const QString& fileName) const;
  QString mergedMenuPath(const QStringList& directoryFiles) const;
  // The submenu nested as `directoryFiles` say, holding `entries`: the files copied into the
  // places' menus and a merge file that the desktop menu reads.
  PlaceFileResult installMenu(const QStringList& directoryFiles, const QStringList& entries);

  // update-desktop-database over the places' applications folder, when there is one.
  DesktopToolResult refreshDesktopDatabase();

 private:
  DesktopToolStatus run(const char* tool, const QStringList& args);
  // Runs `tool` with `args` and the real path of `folder` when the walk passes it; Ok when it
  // does not exist.
  DesktopToolResult refresh(const char* tool, QStringList args, const QString& folder);

  ProcessControl& processes_;
  DesktopPlaces places_;
  uid_t user_;  // who acts in the places: this program's effective user
};

// After a removal: the folders the tools write into that hold nothing but the caches of
// nothing go, caches and all, up to the data and config folders themselves; through the walk
// for this program's effective user. Names each folder left because another user controls it.
QStringList RemoveEmptyDesktopPlaces(const DesktopPlaces& places);

}  // namespace tvx
