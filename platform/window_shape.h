#pragma once
// Window regions in place of the platform's region calls and the mask-cutter component: a
// window is either whole, cut to a polygon (alternate fill) or cut to a mask bitmap.
// On X11 a shape cuts only the client area, so a cut window is also made frameless, and
// uncutting gives its frame back.
#include <QImage>
#include <QPolygon>
#include <QRegion>

class QWidget;

namespace tvx {

// Width of the side border and height of the caption bar plus the top border; both 0 for a
// frameless (cut) window.
struct BorderSizes {
  int side = 0;
  int caption = 0;
};
BorderSizes FormBorderSizes(const QWidget& w);

// The region kept by a mask bitmap: pixels of the bitmap's top-left colour are cut away, all
// others kept. Empty for a null bitmap or one of a single colour.
QRegion MaskRegion(const QImage& mask);

// A polygon's region, filled by the alternate (odd-even) rule.
QRegion PolygonRegion(const QPolygon& points);

// Cuts a top-level window to a region in client coordinates. An empty region would leave no
// window to reach, so it uncuts instead.
void CutWindow(QWidget& w, const QRegion& region);

// Removes any region and gives the window its frame back.
void UncutWindow(QWidget& w);

}  // namespace tvx
