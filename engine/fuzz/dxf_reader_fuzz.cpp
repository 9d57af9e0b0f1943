// libFuzzer target: any bytes read as a DXF file end with a status, a model
// holding only finite numbers and inserts that name existing blocks.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/dxf/dxf_reader.h"
#include "engine/fuzz/fuzz_support.h"
#include "engine/model/model.h"

using tvxfuzz::Check;
using tvxfuzz::CheckModel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  tvx::DrawingModel model;
  const tvx::DxfReadStatus status =
      tvx::ReadDxfBytes(model, std::string_view(reinterpret_cast<const char*>(Data), Size),
                        {.LengthUnitOverride = 1});
  Check(status == tvx::DxfReadStatus::Ok || status == tvx::DxfReadStatus::Failed ||
        status == tvx::DxfReadStatus::CannotOpen);
  CheckModel(model);
  return 0;
}
