#pragma once
// The central directory of a ZIP archive (also one appended to a program file), read on its own
// and held against each entry's local header, so that an archive cannot list one thing and
// deliver another: every directory entry must find a local header of its own at its offset,
// with the same name, method, CRC and sizes, and no two entries may share bytes. Names and
// kinds the reader would report other than stored (a NUL cuts a name, a FIFO reads as a plain
// file) are refused here, where the stored bytes are seen.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace tvx {

enum class ZipDirectoryStatus {
  Ok,
  NoDirectory,  // no end-of-directory record, or one that points outside the file
  Damaged,      // a directory record that cannot be read, or counts that do not add up
  Mismatch,     // a local header that is missing or differs from its directory entry
  Overlap,      // two entries share bytes
  Duplicate,    // two entries with one name
  UnsafeName,   // a name holding a NUL byte
  SpecialFile,  // an entry stored as a FIFO
};

struct ZipDirectoryEntry {
  QByteArray name;  // stored bytes
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localOffset = 0;  // in the file, the start of any leading program included
  std::uint64_t end = 0;          // first byte after its data (and data descriptor)
};

struct ZipDirectory {
  ZipDirectoryStatus status = ZipDirectoryStatus::Ok;
  QString problem;                         // which entry and why, empty when Ok
  std::vector<ZipDirectoryEntry> entries;  // in directory order
};

// Reads and cross-checks the directory; at most `maxEntries` entries are read.
ZipDirectory ReadZipDirectory(const QString& archive, std::size_t maxEntries);

}  // namespace tvx
