/*
 * Maps a settings index to a converter release code and drives the path from a handheld table to a
 * CAD file. ConvertPdbToDxf loads the table into the model and only then writes DXF through the
 * template; the context overload just forwards. ExportDxfAsVersion takes that temporary DXF,
 * converts it into the export folder as DWG or DXF, and deletes the temporary afterwards.
 */
#include "engine/table/export.h"

#include <string>
#include <system_error>

#include "engine/cad_converter.h"
#include "engine/dxf/dxf_writer.h"
#include "engine/model/units.h"
#include "engine/table/load_table.h"

namespace tvx {

// Indexes 0 to 7 map to fixed codes; for example, index 3 gives 10. Any other index, including
// negative ones, gives CadVersion2000.
int32_t ExportVersionCode(int32_t VersionIndex) {
  switch (VersionIndex) {
    case 0:
      return 25;
    case 1:
      return 26;
    case 2:
      return 9;
    case 3:
      return 10;
    case 4:
      return 11;
    case 5:
      return 12;
    case 6:
      return 13;
    case 7:
      return 14;
    default:
      return CadVersion2000;
  }
}

bool ConvertPdbToDxf(const std::filesystem::path& PdbFile, const std::filesystem::path& DxfFile,
                     const std::filesystem::path& TemplateFile, std::string_view SideFileFolder,
                     DrawingModel& Model, const UnitEntries& Units) {
  // When the load fails, WriteDxfFile is never called and DxfFile is left untouched.
  if (LoadHandheldDrawing(PdbFile, SideFileFolder, Model) != LoadStatus::Ok)
    return false;
  return WriteDxfFile(Model, Units, DxfFile, TemplateFile) == DxfWriteStatus::Ok;
}

bool ConvertPdbToDxf(ConversionContext& Context, const std::filesystem::path& PdbFile,
                     const std::filesystem::path& DxfFile,
                     const std::filesystem::path& TemplateFile) {
  return ConvertPdbToDxf(PdbFile, DxfFile, TemplateFile, Context.SideFileFolder, Context.Model,
                         Context.Units);
}

void ExportDxfAsVersion(const std::filesystem::path& DxfFile,
                        const std::filesystem::path& ExportFolder, int32_t SourceKind,
                        int32_t VersionIndex, int32_t DwgDxf, const CadConvertFunction& Convert) {
  const int32_t Code = ExportVersionCode(VersionIndex);
  // ExportAsSource defers to the source file's kind; for example, DwgDxf 2 with SourceKind 0
  // produces DWG.
  const int32_t Kind = DwgDxf == ExportAsSource ? SourceKind : DwgDxf;
  // Any other kind converts nothing, yet DxfFile is still deleted below.
  if (Kind == ExportAsDwg || Kind == ExportAsDxf) {
    // The temporary name without its ".dxf".
    std::string Name = DxfFile.filename().string();
    // Drops the last four characters: "plan.dxf" becomes "plan", and a name of four characters or
    // fewer becomes empty.
    Name.resize(Name.size() > 4 ? Name.size() - 4 : 0);
    const std::filesystem::path Target =
        ExportFolder / (Name + (Kind == ExportAsDwg ? ".dwg" : ".dxf"));
    const bool AsDxf = Kind == ExportAsDxf;
    // Without a Convert, the real converter runs; the returned status is discarded in both cases.
    if (Convert)
      Convert(AsDxf, Code, DxfFile, Target);
    else
      ConvertCadVersion(AsDxf, Code, DxfFile, Target);
  }
  // With the error_code overload, a failed removal throws nothing and is left only in Ec, which is
  // not checked.
  std::error_code Ec;
  std::filesystem::remove(DxfFile, Ec);
}

}  // namespace tvx
