#pragma once
// Every file, folder and link below a folder: its type and mode, a file's size and SHA-256, a
// link's target; equal snapshots show a folder is byte for byte as it was.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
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

// The files and links below `root`, folders aside, but the paths of `skip`; relative paths.
inline std::set<std::string> FilesBelow(const QString& root, const QStringList& skip = {}) {
  std::set<std::string> out;
  const QDir base(root);
  for (const auto& [path, content] : Snapshot(root)) {
    if (content.rfind("mode 4", 0) != 0 &&
        !skip.contains(base.filePath(QString::fromStdString(path))))
      out.insert(path);
  }
  return out;
}

// What `after` holds that `before` does not, a line each: empty when nothing was added.
inline std::string AddedSince(const std::set<std::string>& before,
                              const std::set<std::string>& after) {
  std::set<std::string> added;
  std::ranges::set_difference(after, before, std::inserter(added, added.end()));
  std::string out;
  for (const std::string& path : added)
    out += path + "\n";
  return out;
}

}  // namespace tvx::test
