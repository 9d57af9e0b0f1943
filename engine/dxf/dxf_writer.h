// The DXF writer: copies a template DXF file (release 2000 or later) pair by
// pair into a new file and puts the drawing in on the way: extents, handle
// seed, the active viewport's view, layers, block records, blocks and the
// model-space entities. Everything else comes from the template unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/model/model.h"
#include "engine/model/units.h"

namespace tvx {

enum class DxfWriteStatus {
  Ok,
  TemplateMissing,   // the template cannot be opened
  TemplateUnusable,  // the template lacks what the writer relies on
  CannotWrite,       // the output could not be created or written
};

const char* DxfWriteStatusText(DxfWriteStatus Status);

// Handle counter before a template's seed is read.
inline constexpr uint64_t DxfFirstHandleCounter = 0x12DB - 1;

// The fixed 32 x 32 preview every block record carries: bitmap information
// header, palette and pixels, 2088 bytes.
inline constexpr std::size_t DxfPreviewSize = 2088;
std::array<uint8_t, DxfPreviewSize> DxfPreviewBytes();

// Text made safe for an MTEXT value: backslashes and braces escaped, line
// breaks as paragraph codes, other control characters as blanks.
std::string EscapeMText(std::string_view Text);

// Writes Model as DxfFile through TemplateFile. The file appears whole or
// not at all: it is written under a temporary name and renamed into place.
// Arc angles are rounded as Units' entry 55 formats degrees (not at all
// when Units has no such entry).
DxfWriteStatus WriteDxfFile(const DrawingModel& Model, const UnitEntries& Units,
                            const std::filesystem::path& DxfFile,
                            const std::filesystem::path& TemplateFile);

// The same into memory, from the template's bytes.
DxfWriteStatus WriteDxfText(const DrawingModel& Model, const UnitEntries& Units,
                            std::string_view Template, std::string& Out);

}  // namespace tvx
