#pragma once
// The freedesktop tools Debian ships (xdg-utils, shared-mime-info, desktop-file-utils, the GTK
// icon cache), run as program and argument list with the XDG variables of this process, each
// against one set of desktop places. A tool that is missing or fails is said so; the files it
// writes are named here so the install log can record them.
#include "platform/desktop_places.h"
#include "platform/process_control.h"

#include <QString>
#include <QStringList>

namespace tvx {

enum class DesktopToolStatus { Ok, Missing, Failed };

class FreedesktopTools {
 public:
  FreedesktopTools(ProcessControl& processes, DesktopPlaces places)
      : processes_(processes), places_(std::move(places)) {}

  const DesktopPlaces& places() const { return places_; }

  // The icon sizes installed into the theme.
  static const QList<int>& iconSizes();
  // Where installIcon puts an icon.
  QString iconPath(const QString& context, int size, const QString& name) const;
  // Every file installIcon makes: the icon, and for a file type the link older GNOME desktops
  // look for.
  QStringList iconFiles(const QString& context, int size, const QString& name) const;
  // xdg-icon-resource install: `file` as icon `name` of `size` pixels in the context ("apps",
  // "mimetypes") of the hicolor theme; the cache is refreshed by refreshIcons.
  DesktopToolStatus installIcon(const QString& file, const QString& context, int size,
                                const QString& name);
  DesktopToolStatus refreshIcons();

  // Where installMimePackage puts a package.
  QString mimePackagePath(const QString& fileName) const;
  // xdg-mime install: the package into the places' MIME folder, the database rebuilt.
  DesktopToolStatus installMimePackage(const QString& file);
  // update-mime-database over the places' MIME folder, when there is one.
  DesktopToolStatus refreshMimeDatabase();

  // Where installMenu puts a file (.directory or .desktop) and the merge file it writes.
  QString menuFilePath(const QString& fileName) const;
  QString mergedMenuPath(const QStringList& directoryFiles) const;
  // The submenu nested as `directoryFiles` say, holding `entries`: the files copied into the
  // places' menus and a merge file that the desktop menu reads.
  DesktopToolStatus installMenu(const QStringList& directoryFiles, const QStringList& entries);

  // update-desktop-database over the places' applications folder, when there is one.
  DesktopToolStatus refreshDesktopDatabase();

  void removeEmptyPlaces() const;

 private:
  DesktopToolStatus run(const char* tool, const QStringList& args);

  ProcessControl& processes_;
  DesktopPlaces places_;
};

// After a removal: the folders the tools write into that hold nothing but the caches of
// nothing go, caches and all, up to the data and config folders themselves.
void RemoveEmptyDesktopPlaces(const DesktopPlaces& places);

}  // namespace tvx
