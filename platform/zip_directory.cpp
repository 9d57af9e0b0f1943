/*
 * Checks a ZIP archive's central directory against its local headers. It finds the end record near
 * the file's end and follows the zip64 records when fields hold all ones. It reads every directory
 * record, refusing multi-part archives, NUL bytes in names, Unix FIFOs and names repeated up to a
 * trailing "/". Offsets are rebased so that an archive after other data works. Each local header
 * must then repeat the name, method, descriptor flag, CRC and sizes; its data must end before the
 * directory, and no two entries' bytes may overlap. Any failure returns a status and problem text
 * with no entries.
 */
#include "platform/zip_directory.h"

#include <QFile>

#include <algorithm>
#include <set>

namespace tvx {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint16_t kDescriptorFlag = 0x0008;
constexpr qint64 kEndSize = 22;
constexpr qint64 kLocalSize = 30;
constexpr qint64 kCentralSize = 46;
constexpr qint64 kMaxComment = 0xFFFF;
constexpr std::uint16_t kMadeOnUnix = 3;
constexpr std::uint32_t kFileTypeBits = 0170000;
constexpr std::uint32_t kFifoType = 0010000;

// Little-endian fields of a byte block; reading past its end sets `ok` false.
class Reader {
 public:
  explicit Reader(const QByteArray& bytes, qsizetype at = 0) : b_(bytes), at_(at) {}
  // Builds the value little-endian, so bytes 0x34 0x12 give 0x1234. After an overrun the position
  // moves to the end, so every later read also fails and returns 0. A caller can therefore check
  // ok once after a run of reads.
  std::uint64_t take(int size) {
    if (at_ < 0 || at_ + size > b_.size()) {
      ok = false;
      at_ = b_.size();
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i)
      v |= std::uint64_t(static_cast<unsigned char>(b_[at_ + i])) << (8 * i);
    at_ += size;
    return v;
  }
  std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
  std::uint64_t u64() { return take(8); }
  // A negative size fails in the same way as an overrun.
  QByteArray bytes(qsizetype size) {
    if (at_ < 0 || size < 0 || at_ + size > b_.size()) {
      ok = false;
      at_ = b_.size();
      return {};
    }
    const QByteArray out = b_.mid(at_, size);
    at_ += size;
    return out;
  }
  qsizetype at() const { return at_; }
  bool ok = true;

 private:
  const QByteArray& b_;
  qsizetype at_;
};

// A read near the end may return fewer bytes than asked; callers find this through the Reader's
// bounds or a size comparison.
QByteArray ReadAt(QFile& file, qint64 offset, qint64 size) {
  if (offset < 0 || size < 0 || !file.seek(offset))
    return {};
  return file.read(size);
}

// Sizes and offset of a zip64 extra field replace the fields that hold all ones.
bool ApplyZip64(const QByteArray& extra, std::uint64_t* size, std::uint64_t* compressed,
                std::uint64_t* offset) {
  // Only fields that hold all ones are taken from the zip64 body, 64 bits each, in the order size,
  // compressed size, offset. If size and offset are saturated, the first u64 becomes the size and
  // the second the offset. A null pointer leaves that field out. A record cut short fails, and
  // fewer than 4 trailing bytes are ignored.
  Reader r(extra);
  while (r.ok && r.at() + 4 <= extra.size()) {
    const std::uint16_t id = r.u16();
    const std::uint16_t length = r.u16();
    const QByteArray body = r.bytes(length);
    if (!r.ok)
      return false;
    if (id != kZip64Extra)
      continue;
    Reader z(body);
    for (std::uint64_t* field : {size, compressed, offset}) {
      if (field && *field == 0xFFFFFFFFu)
        *field = z.u64();
    }
    return z.ok;
  }
  return true;
}

// Clearing the entries means a failed check never returns a partial list.
ZipDirectory Fail(ZipDirectory d, ZipDirectoryStatus status, const QString& why) {
  d.status = status;
  d.problem = why;
  d.entries.clear();
  return d;
}

// Shows a NUL byte as "\0", so the problem text is not cut short at it.
QString Shown(const QByteArray& name) {
  return QString::fromUtf8(name).replace(QChar(0), QStringLiteral("\\0"));
}

}  // namespace

ZipDirectory ReadZipDirectory(const QString& archive, std::size_t maxEntries) {
  ZipDirectory d;
  QFile file(archive);
  if (!file.open(QIODevice::ReadOnly))
    return Fail(d, ZipDirectoryStatus::NoDirectory, QStringLiteral("the archive cannot be read"));
  const qint64 fileSize = file.size();
  // The end record is 22 bytes plus a comment of at most 65535 bytes, so only this tail needs
  // searching. A smaller file is read whole.
  const qint64 tailStart = std::max<qint64>(0, fileSize - kEndSize - kMaxComment);
  const QByteArray tail = ReadAt(file, tailStart, fileSize - tailStart);
  qsizetype endAt = -1;
  // Searches backwards. A signature counts only when its comment length, at offset 20, ends the
  // record exactly at the file's end. A record 30 bytes from the end with a comment length of 8
  // fits, since 22 + 8 = 30.
  for (qsizetype i = tail.size() - kEndSize; i >= 0; --i) {
    Reader r(tail, i);
    if (r.u32() == kEndSignature) {
      Reader c(tail, i + 20);
      if (i + kEndSize + c.u16() == tail.size()) {
        endAt = i;
        break;
      }
    }
  }
  if (endAt < 0)
    return Fail(d, ZipDirectoryStatus::NoDirectory, QStringLiteral("no end of central directory"));
  Reader end(tail, endAt + 4);
  const std::uint16_t disk = end.u16();
  const std::uint16_t directoryDisk = end.u16();
  std::uint64_t entriesHere = end.u16();
  std::uint64_t entries = end.u16();
  std::uint64_t directorySize = end.u32();
  std::uint64_t directoryOffset = end.u32();
  // Becomes the zip64 record's start when one is used.
  qint64 directoryEnd = tailStart + endAt;  // where the directory must stop
  if (disk != 0 || directoryDisk != 0)
    return Fail(d, ZipDirectoryStatus::Damaged, QStringLiteral("a multi-part archive"));
  // A field holding all ones sends the reader to the zip64 record, which must be 56 bytes long and
  // lie right before the 20-byte locator that precedes the end record. The locator's own offset is
  // only bounded, which lets an appended archive's shifted offset pass.
  if (entries == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryOffset == 0xFFFFFFFFu) {
    const QByteArray locator = ReadAt(file, directoryEnd - 20, 20);
    Reader l(locator);
    if (l.u32() != kEnd64LocatorSignature || !l.ok)
      return Fail(d, ZipDirectoryStatus::Damaged, QStringLiteral("no zip64 end record"));
    l.u32();
    const std::uint64_t declared = l.u64();
    const qint64 end64At = directoryEnd - 20 - 56;
    const QByteArray record = ReadAt(file, end64At, 56);
    Reader r(record);
    if (r.u32() != kEnd64Signature)
      return Fail(d, ZipDirectoryStatus::Damaged, QStringLiteral("no zip64 end record"));
    r.u64();
    r.u16();
    r.u16();
    if (r.u32() != 0 || r.u32() != 0)
      return Fail(d, ZipDirectoryStatus::Damaged, QStringLiteral("a multi-part archive"));
    entriesHere = r.u64();
    entries = r.u64();
    directorySize = r.u64();
    directoryOffset = r.u64();
    if (!r.ok || declared > std::uint64_t(end64At))
      return Fail(d, ZipDirectoryStatus::Damaged, QStringLiteral("a damaged zip64 end record"));
    directoryEnd = end64At;
  }
  // The directory must fit before directoryEnd. The offset test subtracts instead of adding, so it
  // cannot overflow.
  if (entriesHere != entries || directorySize > std::uint64_t(directoryEnd) ||
      directoryOffset > std::uint64_t(directoryEnd) - directorySize)
    return Fail(d, ZipDirectoryStatus::Damaged,
                QStringLiteral("the end record's counts do not add up"));
  // A record takes at least 46 bytes, so a 460-byte directory holds at most 10 entries.
  if (entries > maxEntries || entries > directorySize / kCentralSize)
    return Fail(d, ZipDirectoryStatus::Damaged, QStringLiteral("too many entries"));
  // An archive after a program: its offsets count from its own start.
  const std::uint64_t directoryStart = std::uint64_t(directoryEnd) - directorySize;
  // Never negative, since the check above keeps the offset at or below the start. If 1000 bytes
  // come before an archive whose directory is stored at offset 500, the directory starts at 1500
  // and each local offset gains 1000.
  const std::uint64_t base = directoryStart - directoryOffset;

  const QByteArray directory = ReadAt(file, qint64(directoryStart), qint64(directorySize));
  if (directory.size() != qsizetype(directorySize))
    return Fail(d, ZipDirectoryStatus::Damaged, QStringLiteral("a cut central directory"));
  Reader c(directory);
  std::set<QByteArray> names;
  // The fields read but unused are the version needed, the modification time and date, and the
  // internal attributes.
  for (std::uint64_t i = 0; i < entries; ++i) {
    ZipDirectoryEntry e;
    if (c.u32() != kCentralSignature)
      return Fail(d, ZipDirectoryStatus::Damaged,
                  QStringLiteral("directory record %1 is damaged").arg(i));
    const std::uint16_t madeBy = c.u16();
    c.u16();
    e.flags = c.u16();
    e.method = c.u16();
    c.u32();
    e.crc = c.u32();
    e.compressedSize = c.u32();
    e.size = c.u32();
    const std::uint16_t nameLength = c.u16();
    const std::uint16_t extraLength = c.u16();
    const std::uint16_t commentLength = c.u16();
    std::uint64_t startDisk = c.u16();
    c.u16();
    const std::uint32_t externalAttributes = c.u32();
    e.localOffset = c.u32();
    e.name = c.bytes(nameLength);
    const QByteArray extra = c.bytes(extraLength);
    c.bytes(commentLength);
    if (!c.ok || !ApplyZip64(extra, &e.size, &e.compressedSize, &e.localOffset))
      return Fail(d, ZipDirectoryStatus::Damaged,
                  QStringLiteral("directory record %1 is damaged").arg(i));
    if (startDisk != 0)
      return Fail(d, ZipDirectoryStatus::Damaged, QStringLiteral("a multi-part archive"));
    // The reader hands names on as C strings and reads a FIFO as a plain file.
    if (e.name.contains('\0'))
      return Fail(d, ZipDirectoryStatus::UnsafeName,
                  QStringLiteral("unsafe name: ") + Shown(e.name));
    // For an archive made on Unix, the upper 16 bits of the external attributes hold the mode.
    // Only FIFOs are refused here.
    if ((madeBy >> 8) == kMadeOnUnix && ((externalAttributes >> 16) & kFileTypeBits) == kFifoType)
      return Fail(d, ZipDirectoryStatus::SpecialFile,
                  QStringLiteral("link or special file: ") + Shown(e.name));
    // Compared without trailing slashes, so "a" and "a/" count as the same name.
    QByteArray key = e.name;
    while (key.endsWith('/'))
      key.chop(1);
    if (!names.insert(key).second)
      return Fail(d, ZipDirectoryStatus::Duplicate,
                  Shown(e.name) + QStringLiteral(": listed twice"));
    e.localOffset += base;
    d.entries.push_back(std::move(e));
  }
  // The records must fill the directory exactly.
  if (c.at() != directory.size())
    return Fail(d, ZipDirectoryStatus::Damaged,
                QStringLiteral("the central directory holds more than its entries"));

  for (ZipDirectoryEntry& e : d.entries) {
    const QString who = Shown(e.name) + QStringLiteral(": ");
    // The local header's 30 fixed bytes must fit before the directory starts.
    if (e.localOffset > directoryStart || directoryStart - e.localOffset < kLocalSize)
      return Fail(d, ZipDirectoryStatus::Mismatch,
                  who + QStringLiteral("its local header lies outside the entries"));
    const QByteArray head = ReadAt(file, qint64(e.localOffset), kLocalSize);
    Reader l(head);
    const std::uint32_t signature = l.u32();
    l.u16();
    const std::uint16_t flags = l.u16();
    const std::uint16_t method = l.u16();
    l.u32();
    const std::uint32_t crc = l.u32();
    std::uint64_t compressed = l.u32();
    std::uint64_t size = l.u32();
    const std::uint16_t nameLength = l.u16();
    const std::uint16_t extraLength = l.u16();
    if (!l.ok || signature != kLocalSignature)
      return Fail(d, ZipDirectoryStatus::Mismatch, who + QStringLiteral("no local header"));
    const QByteArray rest =
        ReadAt(file, qint64(e.localOffset) + kLocalSize, qint64(nameLength) + extraLength);
    Reader n(rest);
    const QByteArray name = n.bytes(nameLength);
    const QByteArray extra = n.bytes(extraLength);
    if (!n.ok || name != e.name)
      return Fail(d, ZipDirectoryStatus::Mismatch,
                  who + QStringLiteral("its local header names ") + Shown(name));
    if (method != e.method || (flags & kDescriptorFlag) != (e.flags & kDescriptorFlag))
      return Fail(d, ZipDirectoryStatus::Mismatch,
                  who + QStringLiteral("its local header's method or flags differ"));
    ApplyZip64(extra, &size, &compressed, nullptr);
    const bool deferred = flags & kDescriptorFlag;
    // With a data descriptor the local fields may be zero; if they are given they must agree.
    auto agrees = [deferred](std::uint64_t local, std::uint64_t central) {
      return local == central || (deferred && local == 0);
    };
    if (!agrees(crc, e.crc) || !agrees(compressed, e.compressedSize) || !agrees(size, e.size))
      return Fail(d, ZipDirectoryStatus::Mismatch,
                  who + QStringLiteral("its local header's CRC or sizes differ"));
    // Later checks use this to bound the entry's data.
    const std::uint64_t dataStart = e.localOffset + kLocalSize + nameLength + extraLength;
    e.end = dataStart + e.compressedSize;
    // A data descriptor follows the data as an optional signature, a CRC, and two sizes of 4 or 8
    // bytes each. For example, narrow sizes with a signature take 4 + 4 + 8 = 16 bytes.
    if (deferred) {
      Reader s(ReadAt(file, qint64(e.end), 4));
      const bool signed_ = s.u32() == kDescriptorSignature && s.ok;
      const bool wide = e.size >= 0xFFFFFFFFu || e.compressedSize >= 0xFFFFFFFFu;
      e.end += (signed_ ? 4 : 0) + 4 + (wide ? 16 : 8);
    }
    // The first test catches an end that wrapped past the 64-bit range.
    if (e.end < dataStart || e.end > directoryStart)
      return Fail(d, ZipDirectoryStatus::Mismatch,
                  who + QStringLiteral("its data runs past the entries"));
  }
  std::vector<const ZipDirectoryEntry*> byOffset;
  for (const ZipDirectoryEntry& e : d.entries)
    byOffset.push_back(&e);
  std::sort(byOffset.begin(), byOffset.end(),
            [](const auto* a, const auto* b) { return a->localOffset < b->localOffset; });
  // After sorting, each entry must start at or after the previous one's end. A at 0 ending at 120
  // and B at 100 share bytes.
  for (std::size_t i = 1; i < byOffset.size(); ++i) {
    if (byOffset[i]->localOffset < byOffset[i - 1]->end)
      return Fail(d, ZipDirectoryStatus::Overlap,
                  Shown(byOffset[i]->name) + QStringLiteral(" and ") +
                      Shown(byOffset[i - 1]->name) + QStringLiteral(" share bytes"));
  }
  return d;
}

}  // namespace tvx
