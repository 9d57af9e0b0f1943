/*
 * Judges outside paths as text only: QDir::cleanPath normalises them, and each check compares the
 * result with the input or with a folder, never looking at the file system. PathInside and
 * StaysBelow turn "\" into "/" before anything else.
 */
#include "setup/common/path_checks.h"

#include <QDir>

namespace tvx::setup {
namespace {

bool hasControl(const QString& s) {
  for (const QChar c : s) {
    // Only C0 controls and DEL count; characters above 0x7F pass.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
      return true;
  }
  return false;
}

}  // namespace

bool IsAbsoluteNormalised(const QString& path) {
  return !path.isEmpty() && QDir::isAbsolutePath(path) && !hasControl(path) &&
         QDir::cleanPath(path) == path;
}

QString PathInside(const QString& folder, const QString& relative) {
  QString rel = relative;
  rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (rel.trimmed().isEmpty() || rel.startsWith(QLatin1Char('/')) || hasControl(rel) ||
      !QDir::isAbsolutePath(folder))
    return {};
  const QString path = QDir::cleanPath(folder + QLatin1Char('/') + rel);
  return IsInside(path, folder) ? path : QString();
}

bool StaysBelow(const QString& relative) {
  QString rel = relative;
  rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (rel.trimmed().isEmpty() || rel.startsWith(QLatin1Char('/')) || hasControl(rel))
    return false;
  const QString clean = QDir::cleanPath(rel);
  // cleanPath keeps a leading "..": "a/../../b" cleans to "../b" and is refused, "a/.." cleans to
  // "." and is refused, and "a/../b" cleans to "b" and passes.
  return clean != QLatin1String(".") && clean != QLatin1String("..") &&
         !clean.startsWith(QLatin1String("../"));
}

bool IsInside(const QString& path, const QString& folder) {
  if (!QDir::isAbsolutePath(path) || !QDir::isAbsolutePath(folder) || hasControl(path))
    return false;
  const QString base = WithTrailingSlash(QDir::cleanPath(folder));
  const QString p = QDir::cleanPath(path);
  // Folder "/opt/p" gives base "/opt/p/", so "/opt/p/x" passes and "/opt/px" fails. The size check
  // refuses "/" given as both path and folder.
  return p.startsWith(base) && p.size() > base.size();
}

QString WithTrailingSlash(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString WithoutTrailingSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
    path.chop(1);
  return path;
}

}  // namespace tvx::setup
