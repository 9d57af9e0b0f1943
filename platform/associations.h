#pragma once
// File associations in place of the classes root: the records the file-type registration
// writes (kept in the settings, where the installer and the uninstaller look for them), a MIME
// package naming the type's glob and icon, the icon in the hicolor theme, a handler desktop
// entry that takes the type's MIME type, and the default in mimeapps.list, where every other
// line stays as it was. All of it in one set of desktop places: the user's or the machine's,
// written and removed through the trusted walk for this program's effective user.
#include "platform/desktop_places.h"
#include "platform/freedesktop_tools.h"
#include "platform/ini_file.h"
#include "platform/process_control.h"
#include "platform/settings_store.h"

#include <QString>

#include <optional>

namespace tvx {

enum class AssociationStatus { Ok, InvalidName, SettingsFailed, HandlerFailed, DefaultFailed };

class Associations {
 public:
  // The user's own places.
  Associations(SettingsStore& settings, ProcessControl& processes)
      : Associations(settings, processes, DesktopPlaces::forUser()) {}
  Associations(SettingsStore& settings, ProcessControl& processes, DesktopPlaces places)
      : settings_(settings), processes_(processes), tools_(processes, std::move(places)) {}

  const DesktopPlaces& places() const { return tools_.places(); }
  FreedesktopTools& tools() { return tools_; }

  // The extension (without ".") opens with `program` and shows `icon`.
  AssociationStatus registerFileType(const QString& extension, const QString& program,
                                     const QString& icon);
  // Every file registerFileType writes for the extension, for the install log.
  QStringList filesOf(const QString& extension) const;

  // What the last registration or removal that failed could not do, naming the place.
  const QString& problem() const { return problem_; }

  // Undoes what registerFileType wrote for a classes-root key: the extension key (".dxf") with
  // our default in mimeapps.list and our own MIME type, or the type key ("dxffile"). Another
  // program's default stays. Ok when there was nothing to undo.
  AssociationStatus unregisterFileType(const QString& classesKey);

  // The present open command of the extension key ("." + extension): the program of the
  // classes-root command, or else the desktop entry the user's defaults name for its MIME type.
  // Empty when there is none.
  QString fileTypeCommand(const QString& extensionKey) const;

  // The MIME type of an extension: the shared database's, ours for ".dwt" and for any
  // extension the database does not know.
  static QString mimeTypeOf(const QString& extension);
  // The handler entry's file name for an extension.
  static QString handlerId(const QString& extension);
  // The type's icon in the theme and its MIME package.
  static QString iconName(const QString& extension);
  static QString packageName(const QString& extension);

 private:
  // Each false with problem_ set.
  bool installMimePackage(const QString& mime, const QString& extension);
  bool installIcon(const QString& extension, const QString& icon);
  bool refreshCaches();
  bool placed(const PlaceFileResult& result);
  // mimeapps.list, its folders judged by the walk first; nullopt when they are refused.
  std::optional<IniFile> readDefaults();
  bool writeDefaults(const IniFile& defaults);

  SettingsStore& settings_;
  ProcessControl& processes_;
  FreedesktopTools tools_;
  QString problem_;
};

}  // namespace tvx
