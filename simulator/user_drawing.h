// Opening a handheld table for a HotSync user: the user's own side-file
// folder, and only after the name passed the checks a path component needs.
#pragma once

#include <QString>

#include <cstdint>

#include "engine/model/model.h"
#include "engine/table/load_table.h"

namespace tvx::sim {

// Loads PdbFile into Model reading side files only from the user's folder
// (none for a name that cannot be a folder name). LoadStatus::Ok or Failed.
LoadStatus LoadUserDrawing(const QString& PdbFile, DrawingModel& Model, const QString& User);

}  // namespace tvx::sim
