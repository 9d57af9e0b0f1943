// Where a multi-line text stands: the model keeps the top-left corner of
// every line, a multi-line text names the point its attachment says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/model/model.h"

namespace tvx::dxf {

// The turn, in degrees, of a multi-line text whose X axis runs along
// (DirX, DirY) in world coordinates. Turned over (ExtrusionZ below 0) the
// text reads the other way, so that it stands upright as drawn: its lines
// still run down from the first. With no direction read, the text runs
// along the X axis of its plane.
long double MultiLineTextTurn(long double DirX, long double DirY, long double ExtrusionZ,
                              bool DirectionRead);

// Moves the lines Texts[First..] of one multi-line text, read as hanging
// from their insertion point, to where its attachment point (1 top left to
// 9 bottom right) puts them. The lines are stacked 1.5 heights apart; a
// line's width is taken as half a height per character. Attachments 1
// (already the top-left corner) and 5 (placed by the reader as it always
// was) and values outside 1 to 9 move nothing.
void HangFromAttachment(std::vector<TextEntity>& Texts, std::size_t First, int32_t Attachment,
                        long double Height, long double RotationDegrees);

}  // namespace tvx::dxf
