/*
 * Turns a multi-line text's direction vector into a rotation in degrees, and moves its already
 * split lines from the top-left position the model keeps to the point the attachment code names.
 * Block height and line width are estimated from the text height alone.
 */
#include "engine/dxf/dxf_text_anchor.h"

#include <cmath>

#include "engine/model/geometry.h"

namespace tvx::dxf {

long double MultiLineTextTurn(long double DirX, long double DirY, long double ExtrusionZ,
                              bool DirectionRead) {
  // A negative extrusion mirrors the plane. The direction is reversed only when it was read;
  // reversing both components turns atan2 by half a turn.
  if (ExtrusionZ < 0 && DirectionRead) {
    DirX = -DirX;
    DirY = -DirY;
  }
  return RadToDeg360(static_cast<float>(std::atan2(DirY, DirX)));
}

void HangFromAttachment(std::vector<TextEntity>& Texts, std::size_t First, int32_t Attachment,
                        long double Height, long double RotationDegrees) {
  if (Attachment < 1 || Attachment > 9 || Attachment == 1 || Attachment == 5 ||
      First >= Texts.size())
    return;
  const int32_t Row = (Attachment - 1) / 3;     // 0 top, 1 middle, 2 bottom
  const int32_t Column = (Attachment - 1) % 3;  // 0 left, 1 centre, 2 right
  const long double Lines = static_cast<long double>(Texts.size() - First);
  // From the first line's top to the last line's baseline.
  const long double BlockHeight = Height + (Lines - 1) * 1.5L * Height;
  // Example: attachment 8 gives row 2 and column 1. Three lines of height 2 make a block of 2 +
  // 2*1.5*2 = 8, so Up is 8 and Left is half of each line's estimated width.
  const long double Up = BlockHeight * Row / 2;
  const long double Turn = DegreesToRadians(static_cast<float>(RotationDegrees));
  const long double Cos = std::cos(Turn), Sin = std::sin(Turn);
  for (std::size_t I = First; I < Texts.size(); ++I) {
    TextEntity& T = Texts[I];
    const long double Width = static_cast<long double>(T.Text.size()) * Height / 2;
    const long double Left = Width * Column / 2;
    const long double X = T.X - Cos * Left - Sin * Up;
    const long double Y = T.Y - Sin * Left + Cos * Up;
    if (std::isfinite(X) && std::isfinite(Y)) {
      T.X = X;
      T.Y = Y;
    }
  }
}

}  // namespace tvx::dxf
