#pragma once
// The language files of the build's program folder, copied into a test's own program folder.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace tvx::test {

// The built language files copied into programFolder/Language; false, with nothing made, when
// the build holds none.
inline bool CopyShippedLanguages(const QString& programFolder) {
  const QString shipped = QStringLiteral(TVX_DIST_DIR "/Language");
  const QStringList files = QDir(shipped).entryList(QDir::Files);
  if (files.isEmpty())
    return false;
  QDir().mkpath(programFolder + QStringLiteral("/Language"));
  for (const QString& f : files)
    QFile::copy(shipped + u'/' + f, programFolder + QStringLiteral("/Language/") + f);
  return true;
}

}  // namespace tvx::test
