// libFuzzer target: a received table, as its Palm database or as its side
// file, loads with a status and leaves a sound model. The first byte picks
// which of the two files the rest of the input is.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/fuzz/fuzz_support.h"
#include "engine/model/model.h"
#include "engine/table/load_table.h"
#include "engine/table/side_file.h"

using tvxfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1)
    return 0;
  const bool asSideFile = (Data[0] & 1) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const std::filesystem::path folder = tvxfuzz::ScratchFolder();
  const std::filesystem::path pdb = folder / "drawing.pdb";
  std::error_code ec;
  std::filesystem::remove(pdb, ec);
  std::filesystem::remove(folder / "drawing.csx", ec);
  std::string sideFolder;
  if (asSideFile) {
    sideFolder = folder.string();
    tvxfuzz::WriteScratch("drawing.csx", bytes);
  } else {
    tvxfuzz::WriteScratch("drawing.pdb", bytes);
  }

  for (const tvx::GeometryPrecision g :
       {tvx::GeometryPrecision::Single, tvx::GeometryPrecision::Extended}) {
    tvx::DrawingModel model;
    const tvx::LoadStatus status = tvx::LoadHandheldDrawing(pdb, sideFolder, model, g);
    Check(status == tvx::LoadStatus::Ok || status == tvx::LoadStatus::Failed);
    tvxfuzz::CheckModel(model);
  }
  return 0;
}
