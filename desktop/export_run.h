#pragma once

#include "engine/table/export.h"

#include <QString>

#include <QList>
#include <QStringList>

#include <cstdint>
#include <functional>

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
  CadConvertFunction Convert;  // the converter library when empty
  QString SideFileFolder;      // the user's side files, read before the table
  // The model the tables are loaded into and the units their DXF is written
  // with; a context of the table's own when null.
  ConversionContext* Context = nullptr;
};

struct ExportOutcome {
  bool Decoded = false;        // the table was read and written as DXF
  bool DwgAsked = false;       // a DWG file was asked of the converter
  CadConvertStatus DwgResult = CadConvertStatus::Done;  // its answer when asked
  int SkipReason = 0;          // number of the text saying why nothing was written
  QString Failure;             // what an exception that stopped the export said
};

// True when the converter answered the DWG request that it has no such
// conversion: every further DWG request would fail the same way.
bool DwgExportUnavailable(const ExportOutcome& outcome);

// Exports one received table into the export folder. Nothing is exported
// when the table could not be decoded or written as DXF.
ExportOutcome ExportReceivedTable(const QString& caption, const ExportJob& job);

// Exports the chosen tables in order, letting the window repaint before
// each. `dwgUnavailable` is called once, at the first DWG the converter
// cannot write, while the DXF files of the run are still written.
QList<ExportOutcome> ExportReceivedTables(const QStringList& captions, const ExportJob& job,
                                          const std::function<void()>& pump,
                                          const std::function<void()>& dwgUnavailable);

}  // namespace tvx
