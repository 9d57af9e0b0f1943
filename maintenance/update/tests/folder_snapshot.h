#pragma once
// Every file, folder and link below a folder: its type and mode, a file's size and SHA-256, a
// link's target; equal snapshots show a folder is byte for byte as it was.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <sys/stat.h>

#include <map>
#include <string>

namespace tvx::test {

using FolderSnapshot = std::map<std::string, std::string>;

inline FolderSnapshot Snapshot(const QString& root) {
  FolderSnapshot snap;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  const QDir base(root);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    QByteArray entry = "mode " + QByteArray::number(st.st_mode, 8) + "\n";
    if (S_ISREG(st.st_mode)) {
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      entry += QByteArray::number(qint64(st.st_size)) + ' ' +
               QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    } else if (S_ISLNK(st.st_mode)) {
      entry += QFile::encodeName(QFile::symLinkTarget(path));
    }
    snap[base.relativeFilePath(path).toStdString()] = entry.toStdString();
  }
  return snap;
}

}  // namespace tvx::test
