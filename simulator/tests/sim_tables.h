#pragma once
// Handheld tables made from DXF drawings by the desktop's conversion, and the drawing's
// pixels read back from a picture. No test framework here: the benchmarks use it too.
#include "engine/model/units.h"
#include "engine/table/convert_dxf_to_pdb.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>

#include <string>

namespace tvx::sim::test {

inline const QString kHouse = QStringLiteral(TVX_SOURCE_DIR "/desktop/tests/data/house.dxf");
inline const QString kPlate = QStringLiteral(TVX_SOURCE_DIR "/desktop/tests/data/plate.dxf");

// The table of `dxf` written to `pdb` by the forward conversion (no side file).
inline bool MakeTable(const QString& dxf, const QString& pdb) {
  QDir().mkpath(pdb.section(u'/', 0, -2));
  const std::string name = QFile::encodeName(pdb.section(u'/', -1)).toStdString();
  ConversionContext context;
  const ConvertResult r = ConvertDxfToPdb(context, true, true, kSplitSize, kBlockRowLimit,
                                          QFile::encodeName(dxf).toStdString(), name,
                                          QFile::encodeName(pdb).toStdString(), name, 3);
  return r.Status == ConvertStatus::Ok;
}

// A DXF of `count` short lines spread over a square, for large tables; false when it
// cannot be written.
inline bool WriteManyLines(const QString& path, int count) {
  QByteArray text = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < count; ++i) {
    const int x = (i * 7919) % 1000;
    const int y = (i * 104729) % 1000;
    text += "0\nLINE\n8\n0\n10\n" + QByteArray::number(x) + "\n20\n" + QByteArray::number(y) +
            "\n11\n" + QByteArray::number(x + 3) + "\n21\n" + QByteArray::number(y + 2) + "\n";
  }
  text += "0\nENDSEC\n0\nEOF\n";
  QDir().mkpath(path.section(u'/', 0, -2));
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Pixels of `area` in `image` that are not black (the drawing on the black screen).
inline int LitPixels(const QImage& image, const QRect& area) {
  int lit = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0)
        ++lit;
  return lit;
}

inline QRect LitBox(const QImage& image, const QRect& area) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0)
        box = box.united(QRect(x, y, 1, 1));
  return box;
}

}  // namespace tvx::sim::test
