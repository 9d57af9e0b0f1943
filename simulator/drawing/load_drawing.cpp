#include "simulator/drawing/load_drawing.h"

#include "engine/table/load_table.h"
#include "engine/table/side_file.h"

namespace tvx::sim {

int32_t LoadSimDrawing(const std::filesystem::path& PdbFile, DrawingModel& Model,
                       const std::string& SideFolder) {
  Model.Clear();
  SideFileFolder = SideFolder;
  if (!SideFileFolder.empty() && SideFileFolder.back() != '/')
    SideFileFolder += '/';
  return LoadHandheldDrawing(PdbFile, Model, GeometryPrecision::Extended);
}

}  // namespace tvx::sim
