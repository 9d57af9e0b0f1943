// A plain-text listing of a drawing model, one record per line, numbers with
// four decimals. Used to compare a read drawing with its expected listing.
#pragma once

#include <string>

#include "engine/model/model.h"

namespace tvx {

std::string DumpDrawingModel(const DrawingModel& Model);

}  // namespace tvx
