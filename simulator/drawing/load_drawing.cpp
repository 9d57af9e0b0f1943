/*
 * Empties the model, then loads the handheld table into it with the extended 80-bit geometry
 * precision.
 */
#include "simulator/drawing/load_drawing.h"

#include "engine/table/load_table.h"

namespace tvx::sim {

LoadStatus LoadSimDrawing(const std::filesystem::path& PdbFile, DrawingModel& Model,
                          const std::string& SideFolder) {
  Model.Clear();
  return LoadHandheldDrawing(PdbFile, SideFolder, Model, GeometryPrecision::Extended);
}

}  // namespace tvx::sim
