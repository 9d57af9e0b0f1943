#pragma once
// A short message on the simulator's screen where a drawing would be: the text, wrapped to
// the free part of the screen, and under it the file it is about, both centred.
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

namespace tvx::sim {

inline constexpr QRgb kScreenMessageColour = 0xFFFFFFFF;

// The notices' font: Tahoma, 16 pixels.
QFont ScreenMessageFont();

// Paints `text` in `font` and `detail` a little smaller below it, centred in `area` of
// `image`, in white; what does not fit the area's width wraps or is elided.
void PaintScreenMessage(QImage& image, const QRect& area, const QString& text,
                        const QString& detail, const QFont& font);

}  // namespace tvx::sim
