#pragma once
// ZIP archives, also when appended to a program file. Extraction writes only regular files and
// folders below the target folder: every entry name is checked, links are refused, folders are
// made one part at a time without following links, files are written under a temporary name,
// renamed into place, with modes 0644/0755 and the stored times.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace tvx {

enum class ZipStatus {
  Ok,
  OpenFailed,    // the archive cannot be opened or is no ZIP archive
  EntryFailed,   // some entries were not extracted (see the entries)
  TargetFailed,  // the target folder cannot be made or opened
};

enum class ZipEntryStatus {
  Extracted,
  Refused,      // unsafe name or type (link, device, absolute or ".." path...)
  Corrupt,      // bad data: CRC, size other than declared, cut archive, header warning
  TooLarge,     // beyond the size or count bounds
  WriteFailed,  // the file or a folder could not be written
};

struct ZipEntryResult {
  QString name;  // stored path with "/" separators; raw text when it is no valid UTF-8
  QString path;  // full path written (empty when nothing was)
  bool isFolder = false;
  ZipEntryStatus status = ZipEntryStatus::Extracted;
};

struct ZipLimits {
  int maxEntries = 65536;
  std::int64_t maxTotalSize = std::int64_t(4) << 30;  // bytes of all entries together
  int maxNameLength = 1024;                           // bytes of a stored path
};

struct ZipResult {
  ZipStatus status = ZipStatus::Ok;
  std::vector<ZipEntryResult> entries;  // every entry the masks chose, in archive order
};

enum class ZipEntryType { File, Folder, Other };

struct ZipListEntry {
  QString name;  // stored path with "/" separators, a folder's without its trailing "/"
  ZipEntryType type = ZipEntryType::File;
  std::int64_t size = 0;   // uncompressed bytes as declared
  std::uint32_t mode = 0;  // Unix mode with the file type, as stored
  std::int64_t mtime = 0;  // seconds since the epoch; 0 when none is stored
};

struct ZipListing {
  ZipStatus status = ZipStatus::Ok;   // OpenFailed, or EntryFailed for an unsafe entry
  QString problem;                    // short text saying why, empty when Ok
  std::vector<ZipListEntry> entries;  // in archive order
  std::int64_t totalSize = 0;         // declared bytes of every file
};

// Called with an entry's result (its final path set) once its data is complete, just before
// the temporary file is renamed into place; false leaves the entry out as WriteFailed.
using ZipBeforeRename = std::function<bool(const ZipEntryResult&)>;

// Told just before an entry's temporary file is made (the open folder's descriptor and the
// file's name, both valid until `done`) and once it is renamed or removed, so that an interrupt
// handler can remove a half-written file.
struct ZipTempFileNotice {
  std::function<void(int folderFd, const QByteArray& name)> making;
  std::function<void()> done;
};

// Extracts the entries whose stored path matches one of `masks` (wildcards "*" and "?", letter
// case ignored; "*.*" and "*" take every entry) into `targetFolder`, made when missing. Each
// entry's result is passed to `onEntry` as soon as it is known. A central directory that its
// local headers contradict extracts nothing: one Corrupt result names the entry; so does one
// listing a name with a NUL byte or a FIFO, with one Refused result. An entry the reader did
// not deliver is reported Corrupt after the others.
ZipResult ExtractZip(const QString& archive, const QString& targetFolder,
                     const QStringList& masks = {QStringLiteral("*")},
                     const std::function<void(const ZipEntryResult&)>& onEntry = {},
                     const ZipLimits& limits = {}, const ZipBeforeRename& beforeRename = {},
                     const ZipTempFileNotice& notice = {});

// Lists the archive's entries from its headers without reading their data. Not Ok when the
// archive cannot be read or any entry could not be extracted safely: an unsafe name, a link or
// other type, a damaged header, a directory entry its local header contradicts (or that shares
// bytes with another, or repeats a name), or beyond the limits.
ZipListing ListZip(const QString& archive, const ZipLimits& limits = {});

// Whether a stored path may be written below a folder: relative, no "." or ".." or empty parts,
// no backslashes or control characters, valid UTF-8, within the length bound.
bool IsSafeEntryName(const QByteArray& name, int maxLength);

}  // namespace tvx
