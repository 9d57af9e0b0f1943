#pragma once
// A skin's layout as its skin.ini holds it: eleven rectangles in picture pixels and whether
// the window is cut with the skin's mask bitmap. A rectangle's "width" and "height" keys hold
// its right and bottom edges, not its extents.
#include <QRect>
#include <QSize>
#include <QString>

#include <array>

namespace tvx {

class IniFile;

// The rectangles in the order a skin is applied.
enum class SkinPart {
  Screen,
  Home,
  CutOptions,
  CADRect,
  CADButton,
  PalmButton,
  CADExt,
  CADSel,
  CADTools,
  PalmMenu,
  PalmClock,
};
inline constexpr int kSkinPartCount = 11;

// The skin.ini section of a part.
const char* SkinSection(SkinPart part);

struct SkinLayout {
  std::array<QRect, kSkinPartCount> rects;
  bool Mask = false;

  QRect& operator[](SkinPart p) { return rects[static_cast<int>(p)]; }
  const QRect& operator[](SkinPart p) const { return rects[static_cast<int>(p)]; }
};

// One rectangle; each key missing or unreadable keeps that edge of `current`.
QRect ReadSkinRect(const IniFile& ini, const QString& section, const QRect& current);
void WriteSkinRect(IniFile& ini, const QString& section, const QRect& r);

// Every rectangle of the file over `current`, and Skin\Mask (default false).
SkinLayout ReadSkinLayout(const IniFile& ini, const SkinLayout& current);

// The rectangle cut to the picture: a right or bottom edge before its left or top gives a
// zero extent, never a negative one.
QRect ClampToPicture(const QRect& r, const QSize& picture);

}  // namespace tvx
