// Loading a handheld drawing table into the simulator's model: the side file
// of the current user when there is one, else the Palm database, decoded with
// the simulator's 80-bit geometry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/model/model.h"
#include "engine/table/load_table.h"

namespace tvx::sim {

// Empties Model and loads PdbFile into it. SideFolder is the folder of the
// user's side files (created when missing); empty means that no side file
// is looked for. Ok, or Failed with whatever was decoded before the
// failure left in the model.
LoadStatus LoadSimDrawing(const std::filesystem::path& PdbFile, DrawingModel& Model,
                          const std::string& SideFolder);

}  // namespace tvx::sim
