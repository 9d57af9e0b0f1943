#pragma once
// The desktop shell: opening web addresses and documents with the user's chosen programs,
// and the type name and icon of a kind of file. Nothing here runs a command line.
#include <QIcon>
#include <QString>
#include <QUrl>

namespace tvx::Shell {

bool openUrl(const QUrl& url);
// A local path is always opened as a file, whatever characters it holds.
bool openFile(const QString& path);

// The type name of files named like `fileName`, judged by the name alone (no file is made):
// the MIME database's description, or the extension in capitals + " File" for an unknown kind.
QString fileTypeName(const QString& fileName);
// The icon theme's icon for that kind; a null icon when the theme has none of its own,
// so the caller can use the program's picture.
QIcon fileTypeIcon(const QString& fileName);

}  // namespace tvx::Shell
