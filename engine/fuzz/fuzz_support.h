// Shared pieces of the fuzz targets: an abort on a broken promise, a check
// that a model holds only finite numbers and valid block references, and a
// scratch file per process for the readers that take a path.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/model/model.h"
#include "engine/model/units.h"

namespace tvxfuzz {

inline bool Ok(long double v) {
  return std::fabs(v) <= 1.7976931348623157e308L;
}

inline void Check(bool Condition) {
  if (!Condition)
    std::abort();
}

inline void CheckModel(const tvx::DrawingModel& M) {
  Check(Ok(M.Xmin) && Ok(M.Xmax) && Ok(M.Ymin) && Ok(M.Ymax));
  const auto blocks = static_cast<int32_t>(M.Blocks.size());
  for (const tvx::BlockRecord& b : M.Blocks) {
    const tvx::EntityLists& e = b.Entities;
    for (const auto& x : e.Lines)
      Check(Ok(x.X1) && Ok(x.Y1) && Ok(x.X2) && Ok(x.Y2));
    for (const auto& x : e.Points)
      Check(Ok(x.X) && Ok(x.Y));
    for (const auto& x : e.Arcs)
      Check(Ok(x.X) && Ok(x.Y) && Ok(x.Radius) && Ok(x.StartAngle) && Ok(x.EndAngle));
    for (const auto& x : e.Circles)
      Check(Ok(x.X) && Ok(x.Y) && Ok(x.Radius));
    for (const auto& x : e.Ellipses)
      Check(Ok(x.X) && Ok(x.Y) && Ok(x.MajorRadius) && Ok(x.MinorRadius) && Ok(x.StartAngle) &&
            Ok(x.EndAngle));
    for (const auto& x : e.Polylines)
      for (const auto& v : x.Vertices)
        Check(Ok(v.X) && Ok(v.Y) && Ok(v.Bulge));
    for (const auto& x : e.MLines)
      for (const auto& v : x.Vertices)
        Check(Ok(v.X) && Ok(v.Y) && Ok(v.Z));
    for (const auto& x : e.Inserts) {
      Check(Ok(x.X) && Ok(x.Y) && Ok(x.ScaleX) && Ok(x.ScaleY) && Ok(x.Rotation));
      Check(x.BlockIndex >= 0 && x.BlockIndex < blocks);
    }
    for (const auto& x : e.Texts)
      Check(Ok(x.X) && Ok(x.Y) && Ok(x.Height) && Ok(x.Rotation));
    for (const auto& x : e.Dimensions)
      Check(Ok(x.TextX) && Ok(x.TextY) && Ok(x.P0.X) && Ok(x.P3.X) && Ok(x.P3.Y));
  }
}

// A folder of this process under the temporary folder, made once.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("tvxfuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

inline std::filesystem::path WriteScratch(const std::string& name, std::string_view bytes) {
  const std::filesystem::path p = ScratchFolder() / name;
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

}  // namespace tvxfuzz
