#pragma once
// The pictures of our own skins and of the simulator's tool bar, drawn with QPainter from a
// skin's layout and a short description of its body. Nothing here depends on fonts or the
// time, so every run draws the same pixels.
#include "simulator/skin_layout.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

namespace tvx {

class IniFile;

// What the layout does not say: the picture's size, the body's outline and colour, and the
// bezel around the screen (body.ini beside the skin's skin.ini).
struct SkinBody {
  QSize Picture;
  int Margin = 0;  // from the picture's edge to the body's outline
  int Radius = 0;  // of the body's corners
  QColor Colour;
  QRect Bezel;
};

// Reads body.ini; false when a value is missing or does not fit the picture.
bool ReadSkinBody(const IniFile& ini, SkinBody& out);

// skin.JPG: the handheld with its bezel, screen, button strip and buttons.
QImage DrawSkinPicture(const SkinLayout& layout, const SkinBody& body);
// skinS.bmp: the body's outline, black on a white ground (the ground is cut away).
QImage DrawSkinMask(const SkinBody& body);

// The tool bar's cells: 0 entities, 1 tools, 2 zoom, plain or highlighted.
QImage DrawToolbarCell(int cell, bool highlighted, const QSize& size);
// The mode icons: 0 pan, 1 zoom in, 2 zoom out, 3 zoom drag, 4 zoom window.
QImage DrawModeIcon(int mode, const QSize& size);
inline constexpr int kModeIconCount = 5;

}  // namespace tvx
