#include "platform/window_shape.h"

#include <QRect>
#include <QWidget>

#include <vector>

namespace tvx {
namespace {

// Changing window flags hides a shown window: show it again where it was.
void SetFrameless(QWidget& w, bool frameless) {
  if (w.windowFlags().testFlag(Qt::FramelessWindowHint) == frameless)
    return;
  const bool shown = w.isVisible();
  const QPoint at = w.pos();
  w.setWindowFlag(Qt::FramelessWindowHint, frameless);
  if (shown) {
    w.move(at);
    w.show();
  }
}

// The runs of kept pixels of one row, as [start, end) pairs.
std::vector<int> KeptRuns(const QImage& img, int y, QRgb cut) {
  std::vector<int> runs;
  const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
  const int w = img.width();
  for (int x = 0; x < w;) {
    while (x < w && row[x] == cut)
      ++x;
    if (x == w)
      break;
    const int start = x;
    while (x < w && row[x] != cut)
      ++x;
    runs.push_back(start);
    runs.push_back(x);
  }
  return runs;
}

}  // namespace

BorderSizes FormBorderSizes(const QWidget& w) {
  // The window manager may report the old frame for a while after the flag changed.
  if (w.windowFlags().testFlag(Qt::FramelessWindowHint))
    return {};
  const QRect frame = w.frameGeometry();
  BorderSizes b;
  b.side = (frame.width() - w.width()) / 2;
  b.caption = frame.height() - w.height() - b.side;
  return b;
}

QRegion MaskRegion(const QImage& mask) {
  if (mask.isNull())
    return {};
  const QImage img = mask.convertToFormat(QImage::Format_RGB32);
  const QRgb cut = img.pixel(0, 0);
  // Rows with the same runs are joined into one band; the rectangles come out sorted by y
  // then x, of one height per band and never touching, as QRegion::setRects expects.
  std::vector<QRect> rects;
  std::vector<int> band;
  int bandTop = 0;
  auto closeBand = [&](int bottom) {
    for (size_t i = 0; i < band.size(); i += 2)
      rects.emplace_back(band[i], bandTop, band[i + 1] - band[i], bottom - bandTop);
  };
  for (int y = 0; y < img.height(); ++y) {
    std::vector<int> runs = KeptRuns(img, y, cut);
    if (y > 0 && runs == band)
      continue;
    closeBand(y);
    band = std::move(runs);
    bandTop = y;
  }
  closeBand(img.height());
  QRegion region;
  if (!rects.empty())
    region.setRects(rects.data(), static_cast<int>(rects.size()));
  return region;
}

QRegion PolygonRegion(const QPolygon& points) {
  return QRegion(points, Qt::OddEvenFill);
}

void CutWindow(QWidget& w, const QRegion& region) {
  if (region.isEmpty()) {
    UncutWindow(w);
    return;
  }
  SetFrameless(w, true);
  w.setMask(region);
}

void UncutWindow(QWidget& w) {
  w.clearMask();
  SetFrameless(w, false);
}

}  // namespace tvx
