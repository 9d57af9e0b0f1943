// What expanding the nested inserts of a model would make, counted over the
// block graph before anything is copied: a drawing of a few nested blocks
// that each insert the next many times describes more copies than memory
// holds, and the count tells so in time proportional to the file.
#pragma once

#include <cstdint>

#include "engine/model/model.h"

namespace tvx {

// Lower bounds: what the expansion certainly makes, whatever the inserts
// closing a cycle drop. Saturates at kExpansionCountCap.
struct ExpansionEstimate {
  // Visible rows of model space and of the blocks it inserts, once each
  // block holds its expanded content (inserts themselves not counted).
  int64_t VisibleRows = 0;
  // Entities the expansion copies into the blocks (inserts not counted).
  int64_t CopiedEntities = 0;
};

inline constexpr int64_t kExpansionCountCap = int64_t{1} << 62;

// An insert that closes a cycle of blocks (as a walk from model space meets
// it) is left out; every other insert counts once per copy of the block
// holding it.
ExpansionEstimate EstimateExpansion(const DrawingModel& Model);

}  // namespace tvx
