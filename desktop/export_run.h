#pragma once

#include "engine/export.h"

#include <QString>

namespace tvx {

// Backup/<caption>.pdb, the extension's dot of the caption turned into "_"
// as the sync software names received tables.
QString ReceivedTablePath(const QString& userFolder, const QString& caption);

struct ExportJob {
    QString UserFolder;
    QString TempFolder;
    QString TemplateFile;  // fontef.dxf of the program folder
    QString ExportFolder;
    int ExportVersion = 8;
    int ExportFormat = 2;
    TCadConvert Convert;   // the converter library unless replaced
};

// Exports one received table into the export folder. False when the table
// could not be decoded or written as DXF; then nothing is exported.
bool ExportReceivedTable(const QString& caption, const ExportJob& job);

// The converter call of the export: the DXF written through the template is
// already of release 2000 or later, so that release is a plain copy; every
// other target goes to the converter library.
std::int32_t ExportCadConvert(bool AsDxf, std::int32_t VersionCode,
                              const std::filesystem::path& Source,
                              const std::filesystem::path& Target);

}  // namespace tvx
