#pragma once
// Small DXF drawings written by the tests: horizontal lines whose lowest and highest are the
// drawing's extents, placed anywhere (also far from the origin), and a drawing whose every
// entity lies on a layer that is off, which the conversion leaves out.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace tvx::sim::test {

struct LineDrawing {
  double x0 = 0, y0 = 0;  // lower left corner of the extents
  double width = 200, height = 100;
};

inline bool WriteDxf(const QString& path, const QByteArray& entities,
                     const QByteArray& tables = {}) {
  QDir().mkpath(path.section(u'/', 0, -2));
  const QByteArray text =
      (tables.isEmpty() ? QByteArray() : "0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n") +
      "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

inline QByteArray DxfLine(double x1, double y1, double x2, double y2,
                          const QByteArray& layer = "0") {
  const auto n = [](double v) { return QByteArray::number(v, 'f', 4); };
  return "0\nLINE\n8\n" + layer + "\n10\n" + n(x1) + "\n20\n" + n(y1) + "\n11\n" + n(x2) +
         "\n21\n" + n(y2) + "\n";
}

// The bottom and top edges as whole horizontal lines, and a short line between them.
inline bool WriteLineDrawing(const QString& path, const LineDrawing& d) {
  const double x1 = d.x0 + d.width;
  const double y1 = d.y0 + d.height;
  return WriteDxf(path, DxfLine(d.x0, d.y0, x1, d.y0) + DxfLine(d.x0, y1, x1, y1) +
                            DxfLine(d.x0 + d.width / 4, d.y0 + d.height / 2, d.x0 + d.width * 3 / 4,
                                    d.y0 + d.height / 2));
}

// Lines on a layer that is off only.
inline bool WriteHiddenDrawing(const QString& path) {
  const QByteArray layers =
      "0\nTABLE\n2\nLAYER\n70\n2\n"
      "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
      "0\nLAYER\n2\nHidden\n70\n0\n62\n-7\n6\nCONTINUOUS\n"
      "0\nENDTAB\n";
  return WriteDxf(path, DxfLine(0, 0, 100, 0, "Hidden") + DxfLine(0, 50, 100, 50, "Hidden"),
                  layers);
}

}  // namespace tvx::sim::test
