#include "simulator/cad_pictures.h"

#include <QString>

namespace tvx::sim {
namespace {

// One of skingen's pictures; another size than the lists' is scaled from the large one.
QImage Listed(const char* kind, int k, QSize size) {
  const bool small = size == kSmallCell;
  QImage image(QStringLiteral(":/simulator/%1_%2_%3.png")
                   .arg(QLatin1String(kind), QLatin1String(small ? "small" : "large"))
                   .arg(k));
  if (!image.isNull() && image.size() != size)
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QImage CadCellImage(int k, QSize size) {
  return Listed("cell", k, size);
}

QImage ModeIcon(int k, QSize size) {
  return Listed("mode", k, size);
}

}  // namespace tvx::sim
