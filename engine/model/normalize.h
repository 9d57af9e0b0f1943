// Normalisation of a loaded drawing model and its extents. The operations are
// members of DrawingModel (Normalize, ComputeExtents, BlockExtents, ...).
#pragma once

#include "engine/model/model.h"

namespace tvx {

// Layer given to the temporary anchor inserts while block copies are made.
inline constexpr int32_t kAnchorLayer = 9999;

}  // namespace tvx
