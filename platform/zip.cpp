/*
 * Extracts and lists ZIP archives through libarchive's seekable ZIP reader, after ReadZipDirectory
 * has checked the central directory against the local headers and refused any contradiction.
 * ExtractZip takes headers in archive order, filters them by the masks and refuses links, other
 * types and unsafe names. It makes folders one part at a time below a descriptor of the target
 * folder, and streams each file into a temporary name that is then renamed into place. A shared
 * byte budget and an entry count bound the work, and each outcome goes to the callback and the
 * result list. ListZip applies the same checks to headers only and stops at the first problem.
 */
#include "platform/zip.h"

#include "platform/unique_fd.h"
#include "platform/utf8_locale.h"
#include "platform/zip_directory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <set>

namespace tvx {
namespace {

// IsSafeEntryName refuses a path part longer than this before any folder or file is made for it.
constexpr int kMaxPartLength = 255;
// The directory is read whole before the entry limit applies entry by entry.
constexpr std::size_t kMaxDirectoryEntries = std::size_t(1) << 20;

// Deleter for ArchivePtr, so that every return path frees the reader.
struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

using Fd = UniqueFd;

// O_NOFOLLOW makes a symlink in this place fail instead of being followed, and O_DIRECTORY makes a
// regular file fail, so a walk that starts at the root stays below it.
Fd openFolder(int parent, const char* name) {
  return Fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Opens (making when missing) each part below `root` in turn; a link or a file in the way fails.
Fd makeFolders(int root, const QList<QByteArray>& parts) {
  // Works on a duplicate so the caller keeps its own root descriptor. With no parts the duplicate
  // itself is returned, which is the folder a top-level file is written into.
  Fd cur(::dup(root));
  for (const QByteArray& part : parts) {
    Fd next = openFolder(cur.get(), part.constData());
    // Only a missing part is made. Any other failure, such as a link in the way, falls through to
    // the check below. errno is read right after the failed openat, before any other call can
    // change it.
    if (!next.ok() && errno == ENOENT) {
      const bool made = ::mkdirat(cur.get(), part.constData(), 0755) == 0;
      // EEXIST means the part appeared between the two calls; the reopen below still decides
      // whether it is a real folder.
      if (!made && errno != EEXIST)
        return Fd();
      next = openFolder(cur.get(), part.constData());
      // The mode of a folder it makes is its own, not the umask's.
      if (made && next.ok() && ::fchmod(next.get(), 0755) != 0)
        return Fd();
    }
    if (!next.ok())
      return Fd();
    cur = std::move(next);
  }
  return cur;
}

// write may store fewer bytes than asked, so the loop advances by what was stored. For example,
// 65536 bytes stored as 40000 and then 25536 take two calls. EINTR retries, and a zero-byte write
// counts as failure so the loop cannot spin.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// An empty mask list matches nothing, so ExtractZip then skips every named entry.
bool matchesAny(const QString& name, const QList<QRegularExpression>& masks) {
  for (const QRegularExpression& re : masks) {
    if (re.match(name).hasMatch())
      return true;
  }
  return false;
}

QList<QRegularExpression> compileMasks(const QStringList& masks) {
  QList<QRegularExpression> out;
  for (QString m : masks) {
    if (m == QLatin1String("*.*"))  // as the Windows file search read it: every name
      m = QStringLiteral("*");
    // "*" crosses "/" here: the mask applies to the whole stored path.
    QString pattern;
    for (const QChar c : m) {
      if (c == QLatin1Char('*'))
        pattern += QLatin1String(".*");
      else if (c == QLatin1Char('?'))
        pattern += QLatin1Char('.');
      else
        pattern += QRegularExpression::escape(QString(c));
    }
    out << QRegularExpression(
        QRegularExpression::anchoredPattern(pattern),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  }
  return out;
}

// Bytes still allowed for all files of one extraction. writeFile lowers it only after an entry
// completes, so it never goes below zero.
struct Budget {
  std::int64_t left;
};

// Streams the entry's data into `dir`/`leaf` under a temporary name, then renames it into place.
ZipEntryStatus writeFile(archive* a, archive_entry* e, int dir, const QByteArray& leaf,
                         Budget& budget, const std::function<bool()>& beforeRename,
                         const ZipTempFileNotice& notice) {
  // With a declared size, an entry that is too large fails before anything is created. Without
  // one, only the running count in the loop guards the budget.
  const bool sizeKnown = archive_entry_size_is_set(e);
  const std::int64_t declared = archive_entry_size(e);
  if (sizeKnown && declared > budget.left)
    return ZipEntryStatus::TooLarge;
  // The random base-36 suffix together with O_EXCL below means an existing file is never
  // overwritten or reused. A collision gives WriteFailed.
  const QByteArray tmp =
      ".tvxzip-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
  // Announced before it exists: an interrupt in between finds nothing to remove.
  if (notice.making)
    notice.making(dir, tmp);
  // Calls notice.done on every return after `making`, whether the temporary file was renamed,
  // removed or never created.
  struct Done {
    const ZipTempFileNotice& notice;
    ~Done() {
      if (notice.done)
        notice.done();
    }
  } done{notice};
  // Mode 0600 holds until the final mode is set, and O_NOFOLLOW refuses a link that already has
  // the temporary name.
  Fd out(
      ::openat(dir, tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.ok())
    return ZipEntryStatus::WriteFailed;
  // Closes and removes the temporary file, so a failed entry leaves nothing behind.
  auto fail = [&](ZipEntryStatus s) {
    out.reset();
    ::unlinkat(dir, tmp.constData(), 0);
    return s;
  };
  std::int64_t written = 0;
  char buf[64 * 1024];
  for (;;) {
    // A negative count is a decompression or checksum error from the reader and becomes Corrupt.
    const la_ssize_t n = archive_read_data(a, buf, sizeof buf);
    if (n == 0)
      break;
    if (n < 0)
      return fail(ZipEntryStatus::Corrupt);
    written += n;
    // Catches data longer than declared while it streams. For example, with 10 declared, a first
    // chunk of 20 bytes fails before anything is written.
    if (sizeKnown && written > declared)
      return fail(ZipEntryStatus::Corrupt);
    // Checked before the chunk is written, so the disk never holds more than the budget. For
    // example, with 100 left, chunks of 60 and 60 make written 120, and the entry fails as
    // TooLarge.
    if (written > budget.left)
      return fail(ZipEntryStatus::TooLarge);
    if (!writeAll(out.get(), buf, static_cast<std::size_t>(n)))
      return fail(ZipEntryStatus::WriteFailed);
  }
  // Data shorter than declared is Corrupt too.
  if (sizeKnown && written != declared)
    return fail(ZipEntryStatus::Corrupt);
  budget.left -= written;
  // Any execute bit gives 0755, otherwise 0644, so no other stored bit reaches the file. For
  // example, 0750 gives 0755 and 0600 gives 0644.
  const mode_t mode = (archive_entry_perm(e) & 0111) ? 0755 : 0644;
  if (::fchmod(out.get(), mode) != 0)
    return fail(ZipEntryStatus::WriteFailed);
  // When only the modification time is stored, the access time takes the same value.
  if (archive_entry_mtime_is_set(e)) {
    timespec times[2];
    times[1].tv_sec = archive_entry_mtime(e);
    times[1].tv_nsec = archive_entry_mtime_nsec(e);
    times[0] = times[1];
    if (archive_entry_atime_is_set(e)) {
      times[0].tv_sec = archive_entry_atime(e);
      times[0].tv_nsec = archive_entry_atime_nsec(e);
    }
    ::futimens(out.get(), times);
  }
  // A close error and a refusing beforeRename both remove the temporary file. The hook runs with
  // the data complete and before the entry appears under its name.
  if (::close(out.release()) != 0 || (beforeRename && !beforeRename())) {
    ::unlinkat(dir, tmp.constData(), 0);
    return ZipEntryStatus::WriteFailed;
  }
  // renameat replaces a file already present under the leaf name, but fails when a folder is in
  // the way.
  if (::renameat(dir, tmp.constData(), dir, leaf.constData()) != 0) {
    ::unlinkat(dir, tmp.constData(), 0);
    return ZipEntryStatus::WriteFailed;
  }
  return ZipEntryStatus::Extracted;
}

using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

// Null when the file cannot be opened or holds no ZIP archive (also after a program file).
ArchivePtr openZip(const QString& path) {
  // The reader reads the file in 64 KiB blocks. Any open failure gives null, and the deleter frees
  // the reader.
  ArchivePtr a(archive_read_new());
  archive_read_support_format_zip_seekable(a.get());
  if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 64 * 1024) !=
      ARCHIVE_OK)
    return nullptr;
  return a;
}

// The entry's stored name as UTF-8 bytes; empty when it has none.
QByteArray entryName(archive_entry* e) {
  // Prefers the UTF-8 form and falls back to the raw pathname. A null entry or a missing name
  // gives an empty result.
  const char* raw = e ? archive_entry_pathname_utf8(e) : nullptr;
  if (!raw && e)
    raw = archive_entry_pathname(e);
  return raw ? QByteArray(raw) : QByteArray();
}

// The directory's name of an entry as the reader reports it, without a folder's trailing "/";
// empty when the reader would convert it (no UTF-8 flag and bytes beyond ASCII).
QByteArray comparableName(const ZipDirectoryEntry& e) {
  constexpr std::uint16_t kUtf8Flag = 0x0800;
  QByteArray name = e.name;
  while (name.endsWith('/'))
    name.chop(1);
  // An empty result makes the final count check skip this name instead of reporting it as missing.
  if (!(e.flags & kUtf8Flag)) {
    for (const char c : name) {
      if (static_cast<unsigned char>(c) >= 0x80)
        return {};
    }
  }
  return name;
}

// Names and kinds only the directory shows are refused as the reader's unsafe entries are.
bool isUnsafeEntry(ZipDirectoryStatus status) {
  // These two become Refused in ExtractZip. Every other failing status becomes Corrupt.
  return status == ZipDirectoryStatus::UnsafeName || status == ZipDirectoryStatus::SpecialFile;
}

// A regular-file or folder type still counts when the entry carries a hardlink or symlink target.
bool isLinkOrOther(archive_entry* e) {
  const auto type = archive_entry_filetype(e);
  return (type != AE_IFDIR && type != AE_IFREG) || archive_entry_hardlink(e) ||
         archive_entry_symlink(e);
}

}  // namespace

// Checks run in this order: empty, too long or absolute; then control bytes, DEL and backslash;
// then UTF-8 validity; then each part. "a//b" and "a/" fail on an empty part, which is why callers
// chop a folder's trailing "/" first. "../x" fails on "..".
bool IsSafeEntryName(const QByteArray& name, int maxLength) {
  if (name.isEmpty() || name.size() > maxLength || name.startsWith('/'))
    return false;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '\\')
      return false;
  }
  // Invalid sequences decode to replacement characters, so the round trip no longer equals the
  // input bytes.
  if (QString::fromUtf8(name).toUtf8() != name)
    return false;
  for (const QByteArray& part : name.split('/')) {
    if (part.isEmpty() || part == "." || part == ".." || part.size() > kMaxPartLength)
      return false;
  }
  return true;
}

ZipResult ExtractZip(const QString& archivePath, const QString& targetFolder,
                     const QStringList& masks,
                     const std::function<void(const ZipEntryResult&)>& onEntry,
                     const ZipLimits& limits, const ZipBeforeRename& beforeRename,
                     const ZipTempFileNotice& notice) {
  ZipResult result;
  const Utf8Locale locale;
  const ArchivePtr a = openZip(archivePath);
  if (!a) {
    result.status = ZipStatus::OpenFailed;
    return result;
  }
  // Every entry the directory lists must be the entry its local header holds, or nothing is
  // written.
  const ZipDirectory directory = ReadZipDirectory(archivePath, kMaxDirectoryEntries);
  if (directory.status != ZipDirectoryStatus::Ok) {
    ZipEntryResult item;
    item.name = directory.problem;
    item.status =
        isUnsafeEntry(directory.status) ? ZipEntryStatus::Refused : ZipEntryStatus::Corrupt;
    if (onEntry)
      onEntry(item);
    result.entries.push_back(std::move(item));
    result.status = ZipStatus::EntryFailed;
    return result;
  }
  if (!QDir().mkpath(targetFolder)) {
    result.status = ZipStatus::TargetFailed;
    return result;
  }
  // Links in targetFolder itself are followed; only the parts made below root are opened without
  // following links.
  Fd root(::open(QFile::encodeName(targetFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.ok()) {
    result.status = ZipStatus::TargetFailed;
    return result;
  }
  const QList<QRegularExpression> res = compileMasks(masks);
  Budget budget{limits.maxTotalSize};
  // Used only to build reported paths. All writes go through descriptors.
  const QString base = QDir::cleanPath(targetFolder);
  // Any result that is not Extracted marks the whole call EntryFailed. The callback sees the
  // result before it is stored.
  auto report = [&](ZipEntryResult r) {
    if (r.status != ZipEntryStatus::Extracted)
      result.status = ZipStatus::EntryFailed;
    if (onEntry)
      onEntry(r);
    result.entries.push_back(std::move(r));
  };

  int seen = 0;
  bool cut = false;
  // Holds every delivered name, including entries skipped by the masks or failed, without trailing
  // slashes so it matches the directory's keys.
  std::multiset<QByteArray> delivered;
  for (;;) {
    archive_entry* e = nullptr;
    // ARCHIVE_WARN still yields an entry and is marked Corrupt below.
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF)
      break;
    ZipEntryResult item;
    QByteArray name = entryName(e);
    item.name = QString::fromUtf8(name);
    {
      QByteArray key = name;
      while (key.endsWith('/'))
        key.chop(1);
      delivered.insert(key);
    }
    // A read that stopped early turns off the final count check.
    cut = r == ARCHIVE_FATAL || r == ARCHIVE_RETRY;
    if (r == ARCHIVE_FATAL || r == ARCHIVE_RETRY) {  // cut or damaged: nothing further is sure
      item.status = ZipEntryStatus::Corrupt;
      report(std::move(item));
      break;
    }
    // Counted before mask filtering, so skipped entries count too. With maxEntries 2, the third
    // header gives TooLarge and ends the loop.
    if (++seen > limits.maxEntries) {
      item.status = ZipEntryStatus::TooLarge;
      report(std::move(item));
      break;
    }
    const bool folder = archive_entry_filetype(e) == AE_IFDIR;
    // Dropping the trailing "/" lets a folder pass the empty-part check and gives masks the same
    // spelling as for files.
    if (folder && name.endsWith('/')) {
      name.chop(1);
      item.name = QString::fromUtf8(name);
    }
    // An entry with an empty name bypasses the masks and is then refused as unsafe. Skipping the
    // data keeps the reader at the next header.
    if (!name.isEmpty() && !matchesAny(QString::fromUtf8(name), res) &&
        !matchesAny(item.name, res)) {
      archive_read_data_skip(a.get());
      continue;
    }
    item.isFolder = folder;
    if (r != ARCHIVE_OK) {  // a header warning: the name or the data may not be what it says
      item.status = ZipEntryStatus::Corrupt;
    } else if (isLinkOrOther(e) || !IsSafeEntryName(name, limits.maxNameLength)) {
      item.status = ZipEntryStatus::Refused;
    } else {
      // For a file the last part is the leaf and the rest are folders. "a/b/c.txt" makes a and a/b
      // and writes c.txt into a/b, while the folder "a/b" makes a and then b.
      QList<QByteArray> parts = name.split('/');
      const QByteArray leaf = folder ? QByteArray() : parts.takeLast();
      Fd dir = makeFolders(root.get(), parts);
      const QString path = base + QLatin1Char('/') + QString::fromUtf8(name);
      if (!dir.ok()) {
        item.status = ZipEntryStatus::WriteFailed;
      } else if (!folder) {
        // Hands beforeRename a copy of the item that carries the path it is about to take; its
        // status is still Extracted.
        auto hook = [&] {
          ZipEntryResult ready = item;
          ready.path = path;
          return beforeRename(ready);
        };
        item.status = writeFile(a.get(), e, dir.get(), leaf, budget,
                                beforeRename ? std::function<bool()>(hook) : nullptr, notice);
      }
      if (item.status == ZipEntryStatus::Extracted)
        item.path = path;
    }
    report(std::move(item));
  }
  // The reader must have delivered each listed entry once: one it skipped was never written.
  // Names are compared only to say which; the reader may spell some differently.
  if (!cut && seen <= limits.maxEntries && delivered.size() != directory.entries.size()) {
    bool named = false;
    // Each listed name uses up one matching delivery, and a listed name with none left is reported
    // Corrupt.
    for (const ZipDirectoryEntry& listed : directory.entries) {
      const QByteArray key = comparableName(listed);
      if (key.isEmpty())
        continue;
      const auto at = delivered.find(key);
      if (at != delivered.end()) {
        delivered.erase(at);
        continue;
      }
      ZipEntryResult item;
      item.name = QString::fromUtf8(key);
      item.status = ZipEntryStatus::Corrupt;
      report(std::move(item));
      named = true;
    }
    // The counts differ but no comparable name was missing, for example because the reader
    // delivered an extra entry. One general result reports it.
    if (!named) {
      ZipEntryResult item;
      item.name = QStringLiteral("entries other than the central directory lists");
      item.status = ZipEntryStatus::Corrupt;
      report(std::move(item));
    }
  }
  return result;
}

// Returns at the first problem; the entries accepted before it stay in the listing.
ZipListing ListZip(const QString& archivePath, const ZipLimits& limits) {
  ZipListing listing;
  const Utf8Locale locale;
  const ArchivePtr a = openZip(archivePath);
  if (!a) {
    listing.status = ZipStatus::OpenFailed;
    listing.problem = QStringLiteral("no readable ZIP archive");
    return listing;
  }
  const ZipDirectory directory = ReadZipDirectory(archivePath, kMaxDirectoryEntries);
  if (directory.status != ZipDirectoryStatus::Ok) {
    listing.status = ZipStatus::EntryFailed;
    listing.problem =
        isUnsafeEntry(directory.status)
            ? directory.problem
            : QStringLiteral("entries that are not what the directory lists: ") + directory.problem;
    return listing;
  }
  auto refuse = [&](ZipStatus status, const QString& why) {
    listing.status = status;
    listing.problem = why;
    return listing;
  };
  for (;;) {
    archive_entry* e = nullptr;
    const int r = archive_read_next_header(a.get(), &e);
    if (r == ARCHIVE_EOF)
      break;
    QByteArray name = entryName(e);
    const QString shown = QString::fromUtf8(name);
    // A warning gives EntryFailed; a fatal or retry result gives OpenFailed.
    if (r != ARCHIVE_OK)
      return refuse(r == ARCHIVE_WARN ? ZipStatus::EntryFailed : ZipStatus::OpenFailed,
                    QStringLiteral("damaged entry header: ") + shown);
    // Checked before adding, so at most maxEntries are listed.
    if (listing.entries.size() >= static_cast<std::size_t>(limits.maxEntries))
      return refuse(ZipStatus::EntryFailed, QStringLiteral("too many entries"));
    ZipListEntry item;
    const auto type = archive_entry_filetype(e);
    item.type = isLinkOrOther(e)   ? ZipEntryType::Other
                : type == AE_IFDIR ? ZipEntryType::Folder
                                   : ZipEntryType::File;
    if (item.type == ZipEntryType::Folder && name.endsWith('/'))
      name.chop(1);
    item.name = QString::fromUtf8(name);
    item.size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
    item.mode = archive_entry_mode(e);
    item.mtime = archive_entry_mtime_is_set(e) ? archive_entry_mtime(e) : 0;
    if (item.type == ZipEntryType::Other)
      return refuse(ZipStatus::EntryFailed, QStringLiteral("link or special file: ") + shown);
    if (!IsSafeEntryName(name, limits.maxNameLength))
      return refuse(ZipStatus::EntryFailed, QStringLiteral("unsafe name: ") + shown);
    if (item.type == ZipEntryType::File) {
      // Comparing with the remaining room avoids an overflowing sum. With a maximum of 100 and a
      // total of 70, an entry of 40 exceeds 30 and is refused. Negative sizes are refused too.
      if (item.size < 0 || item.size > limits.maxTotalSize - listing.totalSize)
        return refuse(ZipStatus::EntryFailed, QStringLiteral("entries too large"));
      listing.totalSize += item.size;
    }
    listing.entries.push_back(std::move(item));
    // Seekable reading takes the next header from the central directory: no data is read.
    archive_read_data_skip(a.get());
  }
  return listing;
}

}  // namespace tvx
