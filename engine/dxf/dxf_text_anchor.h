// Where a multi-line text stands: the model keeps the top-left corner of
// every line, a multi-line text names the point its attachment says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/model/model.h"

namespace tvx::dxf {

// Moves the lines Texts[First..] of one multi-line text, read as hanging
// from their insertion point, to where its attachment point (1 top left to
// 9 bottom right) puts them. The lines are stacked 1.5 heights apart; a
// line's width is taken as half a height per character. Attachments 1
// (already the top-left corner) and 5 (placed by the reader as it always
// was) and values outside 1 to 9 move nothing.
void HangFromAttachment(std::vector<RTexto>& Texts, std::size_t First, int32_t Attachment,
                        long double Height, long double RotationDegrees);

}  // namespace tvx::dxf
