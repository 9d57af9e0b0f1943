#pragma once
// Builds small ZIP archives byte by byte (stored entries), so tests can say exactly what an
// entry claims: its name bytes, Unix mode, sizes and CRC.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tvx::test {

struct ZipItem {
  ZipItem(QByteArray n, QByteArray d, std::uint32_t m = 0100644,
          std::optional<std::uint32_t> size = std::nullopt,
          std::optional<std::uint32_t> c = std::nullopt)
      : name(std::move(n)), data(std::move(d)), mode(m), declaredSize(size), crc(c) {}
  QByteArray name;
  QByteArray data;
  std::uint32_t mode = 0100644;               // Unix mode, file type included
  std::optional<std::uint32_t> declaredSize;  // a lie about the uncompressed size
  std::optional<std::uint32_t> crc;           // a lie about the CRC
  bool utf8 = true;                           // the "name is UTF-8" flag
  // Lies the central directory alone tells (the local header keeps the truth).
  std::optional<std::size_t> offsetOfItem;  // the local header offset of another item
  std::optional<std::int64_t> offsetShift;  // added to the true offset
  std::optional<QByteArray> centralName;
  std::optional<std::uint16_t> centralMethod;
  std::optional<std::uint32_t> centralCrc;
  std::optional<std::uint32_t> centralSize;  // compressed and uncompressed
  bool omitFromDirectory = false;            // the local entry is there, the directory lacks it
};

inline std::uint32_t Crc32(const QByteArray& bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    c ^= static_cast<unsigned char>(ch);
    for (int k = 0; k < 8; ++k)
      c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// 2020-01-02 03:04:06 local time, as DOS date and time.
constexpr std::uint16_t kZipDosTime = (3 << 11) | (4 << 5) | (6 / 2);
constexpr std::uint16_t kZipDosDate = ((2020 - 1980) << 9) | (1 << 5) | 2;

inline QByteArray MakeZip(const std::vector<ZipItem>& items) {
  QByteArray out;
  auto u16 = [](QByteArray& b, std::uint32_t v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
  };
  auto u32 = [&](QByteArray& b, std::uint32_t v) {
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
  };
  QByteArray central;
  std::vector<std::uint32_t> offsets;
  for (const ZipItem& it : items) {
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    const std::uint32_t crc = it.crc.value_or(Crc32(it.data));
    const std::uint32_t size = static_cast<std::uint32_t>(it.data.size());
    const std::uint32_t usize = it.declaredSize.value_or(size);
    const std::uint16_t flags = it.utf8 ? 0x0800 : 0;
    u32(out, 0x04034b50);
    u16(out, 20);
    u16(out, flags);
    u16(out, 0);
    u16(out, kZipDosTime);
    u16(out, kZipDosDate);
    u32(out, crc);
    u32(out, size);
    u32(out, usize);
    u16(out, static_cast<std::uint32_t>(it.name.size()));
    u16(out, 0);
    out += it.name;
    out += it.data;
  }
  std::size_t listed = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ZipItem& it = items[i];
    if (it.omitFromDirectory)
      continue;
    ++listed;
    const std::uint32_t size = it.centralSize.value_or(static_cast<std::uint32_t>(it.data.size()));
    const std::uint32_t usize = it.centralSize.value_or(it.declaredSize.value_or(size));
    const std::uint32_t crc = it.centralCrc.value_or(it.crc.value_or(Crc32(it.data)));
    const std::uint16_t flags = it.utf8 ? 0x0800 : 0;
    const QByteArray name = it.centralName.value_or(it.name);
    const std::uint32_t offset = static_cast<std::uint32_t>(
        std::int64_t(offsets[it.offsetOfItem.value_or(i)]) + it.offsetShift.value_or(0));
    u32(central, 0x02014b50);
    u16(central, (3 << 8) | 20);  // made on Unix: the mode is in the external attributes
    u16(central, 20);
    u16(central, flags);
    u16(central, it.centralMethod.value_or(0));
    u16(central, kZipDosTime);
    u16(central, kZipDosDate);
    u32(central, crc);
    u32(central, size);
    u32(central, usize);
    u16(central, static_cast<std::uint32_t>(name.size()));
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u32(central, it.mode << 16 | ((it.mode & 0170000) == 0040000 ? 0x10 : 0));
    u32(central, offset);
    central += name;
  }
  const std::uint32_t cdOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<std::uint32_t>(listed));
  u16(out, static_cast<std::uint32_t>(listed));
  u32(out, static_cast<std::uint32_t>(central.size()));
  u32(out, cdOffset);
  u16(out, 0);
  return out;
}

}  // namespace tvx::test
