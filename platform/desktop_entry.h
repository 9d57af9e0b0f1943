#pragma once
// Freedesktop desktop entries (.desktop files), in place of shell links: values escaped as the
// freedesktop desktop-entry rules say, names made into safe file names, files written under a
// temporary name and renamed over whatever stood there (a link there is replaced, never
// followed), in folders the trusted walk reaches.
#include <QString>
#include <QStringList>

namespace tvx {

struct DesktopEntry {
  QString name;
  QString target;          // the program, or any other file: a document the desktop opens
  QStringList arguments;   // the program's own arguments, before the files it takes
  QString workingFolder;   // Path=; the target's folder when empty
  QString icon;            // Icon=, optional
  QStringList categories;  // Categories=, optional
  QStringList mimeTypes;   // MimeType=, optional; the program then takes files (%F)
  bool noDisplay = false;  // NoDisplay=true: offered under "Open With", not in menus
};

namespace DesktopFiles {

// A string value: backslash, line break, tab and carriage return escaped.
QString escapeValue(const QString& value);
// One Exec argument: quoted when it holds a reserved character, with ", `, $ and \ escaped
// inside the quotes, and % doubled.
QString quoteExecArgument(const QString& argument);
// The file's whole text. A document is opened through xdg-open, so menus list it as they
// list programs.
QString render(const DesktopEntry& entry);
// A name usable as one path part: "/", control characters and a leading "." replaced, at most
// 200 characters; "_" for an empty name.
QString safeFileName(const QString& name);

// Writes the entry as folder/safeFileName(fileName).desktop, making the folder. The path
// written, or empty on failure.
QString write(const QString& folder, const QString& fileName, const DesktopEntry& entry);

// Writes bytes to path as WritePlaceFile does for this program's effective user: through a
// temporary file in the same folder and a rename, the folder made and reached by the walk.
bool writeReplacing(const QString& path, const QByteArray& bytes);

}  // namespace DesktopFiles
}  // namespace tvx
