#pragma once
// File associations in place of the classes root: the records the file-type registration
// writes (kept in the settings, where the installer and the uninstaller look for them), a
// handler desktop entry that takes the type's MIME type, and the user's default in
// $XDG_CONFIG_HOME/mimeapps.list, where every other line stays as it was.
#include "platform/process_control.h"
#include "platform/settings_store.h"

#include <QString>

namespace tvx {

enum class AssociationStatus { Ok, InvalidName, SettingsFailed, HandlerFailed, DefaultFailed };

class Associations {
 public:
  Associations(SettingsStore& settings, ProcessControl& processes)
      : settings_(settings), processes_(processes) {}

  // The extension (without ".") opens with `program` and shows `icon`.
  AssociationStatus registerFileType(const QString& extension, const QString& program,
                                     const QString& icon);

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

 private:
  bool writeOwnMimeType(const QString& mime, const QString& extension);
  void refreshCaches(bool mimeChanged);

  SettingsStore& settings_;
  ProcessControl& processes_;
};

}  // namespace tvx
