// The road back to CAD files: a table received from the handheld is loaded
// into the drawing model and written as DXF through the template, then
// turned into the DXF or DWG release chosen in the settings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include <string_view>

#include "engine/cad_converter.h"
#include "engine/model/model.h"
#include "engine/model/units.h"
#include "engine/table/conversion_context.h"

namespace tvx {

// Output kinds of the export settings (DwgDxf) and file kinds of a source.
inline constexpr int32_t ExportAsDwg = 0;
inline constexpr int32_t ExportAsDxf = 1;
inline constexpr int32_t ExportAsSource = 2;  // the kind of the file the drawing came from

// Release code of an entry of the settings list "2.5", "2.6", "9", "10",
// "11", "12", "13", "14", ">=2000".
int32_t ExportVersionCode(int32_t VersionIndex);

// Loads PdbFile (its side file in SideFileFolder when whole) into Model and
// writes it as DxfFile through TemplateFile, arc angles rounded as Units
// says. True when both succeeded; nothing is written when the load failed.
bool ConvertPdbToDxf(const std::filesystem::path& PdbFile, const std::filesystem::path& DxfFile,
                     const std::filesystem::path& TemplateFile, std::string_view SideFileFolder,
                     DrawingModel& Model, const UnitEntries& Units);
// The same with Context's side-file folder, model and units.
bool ConvertPdbToDxf(ConversionContext& Context, const std::filesystem::path& PdbFile,
                     const std::filesystem::path& DxfFile,
                     const std::filesystem::path& TemplateFile);

// The converter call (ConvertCadVersion's shape), replaceable in tests.
using CadConvertFunction = std::function<CadConvertStatus(bool AsDxf, int32_t VersionCode,
                                                          const std::filesystem::path& Source,
                                                          const std::filesystem::path& Target)>;

// Converts DxfFile into ExportFolder as the chosen kind and release, then
// deletes DxfFile. Nothing to answer: a failed conversion only leaves the
// export folder without the file (a caller that must know passes a Convert
// that keeps the converter's answer).
void ExportDxfAsVersion(const std::filesystem::path& DxfFile,
                        const std::filesystem::path& ExportFolder, int32_t SourceKind,
                        int32_t VersionIndex, int32_t DwgDxf,
                        const CadConvertFunction& Convert = {});

}  // namespace tvx
