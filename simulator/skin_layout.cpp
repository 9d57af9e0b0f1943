/*
 * Maps each skin part to its skin.ini section and moves rectangles between that file and a
 * SkinLayout. ReadSkinLayout fills unread edges from a given layout. The result may hold edges
 * outside the picture, so ClampToPicture cuts each rectangle afterwards.
 */
#include "simulator/skin_layout.h"

#include "platform/ini_file.h"

#include <algorithm>

namespace tvx {

const char* SkinSection(SkinPart part) {
  // The entries follow SkinPart's order, since the part's value indexes this table.
  static constexpr const char* kSections[kSkinPartCount] = {
      "Screen", "home",   "CutOptions", "CADRect",  "CADButton", "PalmButton",
      "CADExt", "CADSel", "CADTools",   "PalmMenu", "PalmClock"};
  return kSections[static_cast<int>(part)];
}

QRect ReadSkinRect(const IniFile& ini, const QString& section, const QRect& current) {
  // Edges are limited far beyond any picture this program reads, so that no file value can
  // overflow a rectangle; cutting to the picture comes later.
  constexpr int kFar = 1 << 24;
  auto edge = [&](const char* key, int fallback) {
    return std::clamp(ini.readInteger(section, QString::fromLatin1(key), fallback), -kFar, kFar);
  };
  const int left = edge("Left", current.left());
  const int top = edge("Top", current.top());
  // Example: with Left 10, a "width" of 50 gives a rectangle 40 pixels wide; a missing key keeps
  // current's right edge.
  const int right = edge("width", current.left() + current.width());
  const int bottom = edge("height", current.top() + current.height());
  // A right edge before the left gives a negative width here, which ClampToPicture makes zero.
  return QRect(left, top, right - left, bottom - top);
}

void WriteSkinRect(IniFile& ini, const QString& section, const QRect& r) {
  ini.writeInteger(section, QStringLiteral("Left"), r.left());
  ini.writeInteger(section, QStringLiteral("Top"), r.top());
  ini.writeInteger(section, QStringLiteral("width"), r.left() + r.width());
  ini.writeInteger(section, QStringLiteral("height"), r.top() + r.height());
}

SkinLayout ReadSkinLayout(const IniFile& ini, const SkinLayout& current) {
  SkinLayout out = current;
  for (int i = 0; i < kSkinPartCount; ++i) {
    const auto part = static_cast<SkinPart>(i);
    out[part] = ReadSkinRect(ini, QString::fromLatin1(SkinSection(part)), current[part]);
  }
  // Mask is not taken from current: a file without Skin\Mask reads as false.
  out.Mask = ini.readBool(QStringLiteral("Skin"), QStringLiteral("Mask"), false);
  return out;
}

QRect ClampToPicture(const QRect& r, const QSize& picture) {
  const qint64 w = picture.width();
  const qint64 h = picture.height();
  const qint64 left = std::clamp<qint64>(r.left(), 0, w);
  const qint64 top = std::clamp<qint64>(r.top(), 0, h);
  // The 64-bit sums keep left plus width from overflowing int. Example: left 50, width -20,
  // picture 100 wide: right 30 clamps up to 50, so the width is 0.
  const qint64 right = std::clamp<qint64>(qint64(r.left()) + r.width(), left, w);
  const qint64 bottom = std::clamp<qint64>(qint64(r.top()) + r.height(), top, h);
  return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
               static_cast<int>(bottom - top));
}

}  // namespace tvx
