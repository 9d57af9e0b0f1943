/*
 * Paints a centred notice onto an image: a wrapped main text with an optional smaller detail line
 * under it. Both heights are measured first, so that text, gap and detail can be centred together.
 * The two are then drawn clipped to the area.
 */
#include "simulator/screen_message.h"

#include <QFontMetrics>
#include <QPainter>

namespace tvx::sim {

QFont ScreenMessageFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(16);
  return font;
}

void PaintScreenMessage(QImage& image, const QRect& area, const QString& text,
                        const QString& detail, const QFont& font) {
  // A 4-pixel margin on every side; an area of 8 pixels or less in either direction paints
  // nothing.
  const QRect inner = area.adjusted(4, 4, -4, -4);
  if (inner.width() <= 0 || inner.height() <= 0)
    return;
  QFont small = font;
  // Three quarters of the main size, at least 8: 16 gives 12, and 10 gives 7, raised to 8.
  small.setPixelSize(std::max(font.pixelSize() * 3 / 4, 8));
  const QFontMetrics textMetrics(font);
  const QFontMetrics detailMetrics(small);
  const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
  const QRect textBox = textMetrics.boundingRect(inner, flags, text);
  // Elided in the middle, so both the start and the end of a long file name stay visible.
  const QString shownDetail = detailMetrics.elidedText(detail, Qt::ElideMiddle, inner.width());
  const int gap = detail.isEmpty() ? 0 : detailMetrics.height() / 2;
  const int detailHeight = detail.isEmpty() ? 0 : detailMetrics.height();
  // The block is centred in the inner area. Example: inner height 152, text 20, gap 6 and detail
  // 12 give a top 57 below the inner top. A block taller than the area starts at the top, and the
  // clip cuts its bottom.
  const int top =
      inner.top() + std::max((inner.height() - textBox.height() - gap - detailHeight) / 2, 0);

  QPainter p(&image);
  p.setClipRect(area);
  p.setPen(QColor::fromRgb(kScreenMessageColour));
  p.setFont(font);
  p.drawText(QRect(inner.left(), top, inner.width(), textBox.height()), flags, text);
  if (!detail.isEmpty()) {
    p.setFont(small);
    p.drawText(QRect(inner.left(), top + textBox.height() + gap, inner.width(), detailHeight),
               Qt::AlignHCenter | Qt::AlignTop, shownDetail);
  }
}

}  // namespace tvx::sim
