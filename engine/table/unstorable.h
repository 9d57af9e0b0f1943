// Entities that no table can hold: at the coarsest table scale their rows
// or their box still leave the 32-bit cells. The conversion leaves them out
// rather than refusing a drawing whose other entities fit.
#pragma once

#include <cstdint>

#include "engine/model/model.h"

namespace tvx {

// The smallest table scale; a value that does not fit at it fits at none.
inline constexpr uint32_t CoarsestTableScale = 10;

// Removes from Model, on every layer, each entity whose rows or box do not
// fit the table at CoarsestTableScale: shapes of any block, model-space
// inserts (with their box), and every entity of a block whose own box
// cannot be described, with the inserts of that block. Block sizes are
// measured again. Returns how many entities were removed.
int32_t LeaveOutUnstorableEntities(DrawingModel& Model);

}  // namespace tvx
