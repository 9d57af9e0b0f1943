#include "ui/file_version.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace tvx {

std::optional<FileVersion> ReadFileVersion(const QString& programPath) {
  QFile file(programPath);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  // Program files are a few megabytes; read in chunks with an overlap so a
  // block split across two reads is still found.
  constexpr qint64 kChunk = 1 << 20;
  constexpr qsizetype kBlock = sizeof(detail::VersionBlock);
  const QByteArray marker(detail::kVersionMarker, sizeof detail::kVersionMarker);
  QByteArray window;
  while (true) {
    const QByteArray chunk = file.read(kChunk);
    if (chunk.isEmpty())
      break;
    window += chunk;
    qsizetype from = 0;
    while (true) {
      const qsizetype at = window.indexOf(marker, from);
      if (at < 0 || at + kBlock > window.size())
        break;
      detail::VersionBlock block;
      std::memcpy(&block, window.constData() + at, kBlock);
      bool valid = true;
      for (int i = 0; i < 8; ++i)
        valid = valid && block.check[i] == static_cast<unsigned char>(~block.parts[i]);
      if (valid) {
        FileVersion v{};
        for (int i = 0; i < 4; ++i)
          v[i] = static_cast<std::uint16_t>(block.parts[2 * i] | (block.parts[2 * i + 1] << 8));
        return v;
      }
      from = at + 1;
    }
    // Keep the tail that may hold the start of a block.
    if (window.size() > kBlock)
      window = window.right(kBlock - 1);
  }
  return std::nullopt;
}

QString FormatFileVersion(const FileVersion& v) {
  QStringList parts;
  for (std::uint16_t p : v)
    parts << QStringLiteral("%1").arg(p, 2, 10, QLatin1Char('0'));
  return parts.join(u'.');
}

QString FileVersionText(const QString& programPath) {
  const auto v = ReadFileVersion(programPath);
  return v ? FormatFileVersion(*v) : QString();
}

}  // namespace tvx
