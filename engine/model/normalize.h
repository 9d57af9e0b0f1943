// Normalisation of a loaded drawing model and its extents. The operations are
// members of DrawingModel (Normalize, ComputeExtents, BlockExtents, ...).
#pragma once

#include <array>
#include <vector>

#include "engine/model/model.h"

namespace tvx {

// The boxes inserts place their blocks in, as DrawingModel::InsertExtents
// gives them: every insert of a block starts from the same block box, which
// is worked out once. The model must not change while this is in use.
class InsertBoxes {
 public:
  explicit InsertBoxes(const DrawingModel& Model);

  // Sets the box of Insert; leaves it as it is when the block has no entity.
  void Place(const InsertEntity& Insert, long double& MinX, long double& MinY, long double& MaxX,
             long double& MaxY);

 private:
  const DrawingModel& Model_;
  std::vector<std::array<long double, 4>> Boxes_;
  std::vector<bool> Known_;
};

// Layer given to the temporary anchor inserts while block copies are made.
inline constexpr int32_t kAnchorLayer = 9999;

}  // namespace tvx
