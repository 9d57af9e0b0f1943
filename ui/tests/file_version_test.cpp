/*
 * Tests reading and formatting the embedded version. The test program carries its own block
 * through TVX_DEFINE_FILE_VERSION. The other cases write crafted bytes to a file in a temporary
 * folder: a block split across the reader's 1 MiB chunk, damaged check bytes, a cut-off block and
 * a false marker before a real block.
 */
#include "ui/file_version.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

TVX_DEFINE_FILE_VERSION(1, 10, 0, 7);

namespace tvx {
namespace {

// The exact bytes the macro embeds, so a test can put a block anywhere in a file.
QByteArray BlockBytes(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  const detail::VersionBlock block = detail::MakeVersionBlock(a, b, c, d);
  return QByteArray(reinterpret_cast<const char*>(&block), sizeof block);
}

class FileVersionTest : public ::testing::Test {
 protected:
  // Every call overwrites the same file "prog" and answers its path.
  QString Write(const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("prog"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(FileVersionTest, ReadsTheVersionOfARunningProgram) {
  EXPECT_EQ(FileVersionText(QStringLiteral("/proc/self/exe")), QStringLiteral("01.10.00.07"));
}

TEST_F(FileVersionTest, FormatsTwoDigitsPerPart) {
  EXPECT_EQ(FormatFileVersion({2, 0, 4, 3}), QStringLiteral("02.00.04.03"));
  EXPECT_EQ(FormatFileVersion({1, 10, 0, 7}), QStringLiteral("01.10.00.07"));
  EXPECT_EQ(FormatFileVersion({100, 65535, 99, 0}), QStringLiteral("100.65535.99.00"));
}

TEST_F(FileVersionTest, FindsABlockAnywhereInTheFile) {
  // Just across the reader's chunk boundary.
  QByteArray bytes(1 << 20, '\0');
  // After the chop, the first 1 MiB read ends with only the marker's first 10 bytes. The reader
  // must join that tail with the next chunk to find the block.
  bytes.chop(10);
  bytes += BlockBytes(2, 0, 4, 3);
  bytes += QByteArray(100, 'z');
  EXPECT_EQ(FileVersionText(Write(bytes)), QStringLiteral("02.00.04.03"));
}

TEST_F(FileVersionTest, NoVersionGivesEmptyText) {
  EXPECT_EQ(FileVersionText(dir.filePath(QStringLiteral("missing"))), QString());
  EXPECT_EQ(FileVersionText(Write(QByteArray())), QString());

  // A marker whose check bytes are wrong, or a block cut off by the file's end.
  QByteArray damaged = BlockBytes(2, 0, 4, 3);
  damaged[damaged.size() - 1] = static_cast<char>(damaged.at(damaged.size() - 1) ^ 1);
  EXPECT_EQ(FileVersionText(Write(damaged)), QString());
  // Twenty bytes are the 16-byte marker and 4 part bytes, fewer than the 32 a block needs.
  EXPECT_EQ(FileVersionText(Write(BlockBytes(2, 0, 4, 3).left(20))), QString());

  // The bare marker followed by anything but a version.
  QByteArray marker(detail::kVersionMarker, sizeof detail::kVersionMarker);
  // The zero bytes fail the check, because each check byte must be the complement of its part
  // byte, and 0 needs 0xFF.
  EXPECT_EQ(FileVersionText(Write(marker + QByteArray(16, '\0'))), QString());
}

TEST_F(FileVersionTest, SkipsAFalseMarkerBeforeTheRealBlock) {
  QByteArray marker(detail::kVersionMarker, sizeof detail::kVersionMarker);
  // The false marker's check fails, so the search goes on from one byte past it and finds the real
  // block.
  EXPECT_EQ(FileVersionText(Write(marker + QByteArray(3, 'a') + BlockBytes(3, 1, 0, 12))),
            QStringLiteral("03.01.00.12"));
}

}  // namespace
}  // namespace tvx
