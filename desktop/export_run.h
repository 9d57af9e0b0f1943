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
    TCadConvert Convert;   // the converter library when empty
};

// Exports one received table into the export folder. False when the table
// could not be decoded or written as DXF; then nothing is exported.
bool ExportReceivedTable(const QString& caption, const ExportJob& job);

}  // namespace tvx
