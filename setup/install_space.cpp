#include "setup/install_space.h"

#include "setup/common/path_checks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>

namespace tvx::setup {
namespace {

// The lines the rules' steps add to the log (shortcuts, libraries, services, associations,
// settings keys, folders): a generous bound, far above what any rules file asks.
constexpr qint64 kRuleLinesRoom = qint64(64) << 10;

qint64 InBlocks(qint64 bytes, qint64 blockSize) {
  return bytes <= 0 ? 0 : (bytes + blockSize - 1) / blockSize * blockSize;
}

// The size of the regular file at `path`, else 0.
qint64 RegularFileSize(const QString& path) {
  struct stat st {};
  if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 ||
      !S_ISREG(st.st_mode))
    return 0;
  return st.st_size;
}

bool Exists(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

FreeSpace FreeSpaceFor(const QString& folder) {
  QString existing = QDir::cleanPath(folder);
  while (!Exists(existing) && existing != QLatin1String("/"))
    existing = QFileInfo(existing).absolutePath();
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(existing).constData(), &fs) != 0)
    return {};
  const qint64 block = fs.f_frsize > 0 ? qint64(fs.f_frsize) : qint64(fs.f_bsize);
  return {qint64(fs.f_bavail) * block, block > 0 ? block : 4096};
}

qint64 BytesNeeded(const ZipListing& listing, const QString& installFolder, const QString& logPath,
                   qint64 blockSize) {
  qint64 added = 0;
  qint64 overlap = 0;
  qint64 logBytes = RegularFileSize(logPath) + kRuleLinesRoom;
  QSet<QString> folders;
  for (const ZipListEntry& e : listing.entries) {
    const QString path = PathInside(installFolder, e.name);
    logBytes += QFile::encodeName(path).size() + 8;  // its [Files] line, or a folder's [Dir]
    for (qsizetype slash = e.name.lastIndexOf(u'/'); slash > 0;
         slash = e.name.lastIndexOf(u'/', slash - 1))
      folders.insert(e.name.left(slash));
    if (e.type == ZipEntryType::Folder) {
      folders.insert(e.name);
      continue;
    }
    if (e.type != ZipEntryType::File)
      continue;
    // Written whole beside the copy it replaces, which is freed once it is renamed over.
    const qint64 size = InBlocks(e.size, blockSize);
    const qint64 present = InBlocks(RegularFileSize(path), blockSize);
    added += std::max<qint64>(size - present, 0);
    overlap = std::max(overlap, std::min(size, present));
  }
  for (const QString& folder : std::as_const(folders)) {
    if (!Exists(PathInside(installFolder, folder)))
      added += blockSize;
  }
  // The log as it ends up, and the temporary copy it is saved through while a file's own
  // temporary copy waits to be renamed.
  return added + overlap + 2 * InBlocks(logBytes, blockSize);
}

}  // namespace tvx::setup
