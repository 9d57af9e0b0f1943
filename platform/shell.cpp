/*
 * Passes web addresses and local files to QDesktopServices, and names and icons file types from a
 * MIME lookup that looks at the file name only.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>

namespace tvx::Shell {
namespace {

// MatchExtension judges by the name alone, so the file does not have to exist.
QMimeType mimeOf(const QString& fileName) {
  return QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
}

}  // namespace

bool openUrl(const QUrl& url) {
  return url.isValid() && QDesktopServices::openUrl(url);
}

bool openFile(const QString& path) {
  if (path.isEmpty())
    return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString fileTypeName(const QString& fileName) {
  const QMimeType m = mimeOf(fileName);
  // The default type is the catch-all for unknown kinds; "plan.xyz" with no known type falls
  // through to "XYZ File".
  if (m.isValid() && !m.isDefault() && !m.comment().isEmpty())
    return m.comment();
  const QString ext = QFileInfo(fileName).suffix().toUpper();
  return ext.isEmpty() ? QStringLiteral("File") : ext + QStringLiteral(" File");
}

QIcon fileTypeIcon(const QString& fileName) {
  const QMimeType m = mimeOf(fileName);
  if (!m.isValid() || m.isDefault())
    return {};
  return QIcon::fromTheme(m.iconName());
}

}  // namespace tvx::Shell
