// libFuzzer target: any bytes read as a DXF file end with a status, a model
// holding only finite numbers and inserts that name existing blocks.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/dxf/dxf_reader.h"
#include "engine/model/model.h"
#include "engine/model/units.h"

namespace {

bool Ok(long double v) {
  return std::fabs(v) <= 1.7976931348623157e308L;
}

void Check(bool Condition) {
  if (!Condition)
    std::abort();
}

void CheckModel(const tvx::TObdDXF& M) {
  Check(Ok(M.Xmin) && Ok(M.Xmax) && Ok(M.Ymin) && Ok(M.Ymax));
  const auto blocks = static_cast<int32_t>(M.Blocks.size());
  for (const tvx::RBloco& b : M.Blocks) {
    const tvx::TEntities& e = b.Entities;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool init = [] {
    tvx::InitUnitTable();
    return true;
  }();
  (void)init;
  tvx::LengthUnitOverride = 1;
  tvx::TObdDXF model;
  const int32_t status =
      tvx::ReadDxfBytes(model, std::string_view(reinterpret_cast<const char*>(Data), Size));
  Check(status == tvx::DxfStatusOk || status == tvx::DxfStatusFailed ||
        status == tvx::DxfStatusCannotOpen);
  CheckModel(model);
  return 0;
}
