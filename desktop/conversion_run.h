#pragma once

#include "engine/message_numbers.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/table_names.h"
#include "platform/handheld_sync.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>

namespace tvx {

// The engine's shortened table name, numbered past the tables already in
// `installFolder`.
QString ShortenedDrawingName(const QString& fileName, const QString& installFolder);

// The kinds of file a run tells apart by extension, in the engine's numbering.
enum class DrawingKind { Dwg = 0, Dxf = 1, Dwt = 2, Other = 3 };
DrawingKind DrawingKindOf(const QString& path);
// A DWG or DWT goes through the converter library before it is read.
bool NeedsCadConverter(DrawingKind kind);

// How a file's conversion ended.
enum class ConversionResult {
  Ran,              // the drawing was read: Converted and SkipReason tell the rest
  Skipped,          // not asked for, unreadable, or no drawing
  ConverterFailed,  // the converter library refused a DWG or DWT: ConverterCode says why
  Failed,           // the conversion stopped on an error: Failure says which
};

using CadConvertCall = std::function<CadConvertStatus(bool AsDxf, std::int32_t VersionCode,
                                                      const std::filesystem::path& Source,
                                                      const std::filesystem::path& Target)>;
using QueueCall = std::function<SyncStatus(const QString& user, const QString& path)>;

struct ConversionJob {
  bool RealUser = false;
  QString UserName;
  DrawingKind Kind = DrawingKind::Other;
  QString UserFolder;
  bool Quadrant = true;
  int SplitSize = kSplitSize;
  int BlockRowLimit = kBlockRowLimit;
  bool LayersOnly = true;
  QString Source;
  QString TempFolder;  // created for every file
  CadConvertCall ConvertCad;
  QueueCall Queue;
  std::function<void()> Pump;
  QString SideFileFolder;  // the user's side files; empty: none written
  // The conversion's model, units and progress; a context of the run's own
  // when null.
  ConversionContext* Context = nullptr;
};

// A file a run left out and the number of the text saying why.
struct SkippedFile {
  QString Name;
  int ReasonId = 0;
};

// The end-of-run box: the header, then one line per file with its reason.
QString SkippedFilesText(int headerId, const QList<SkippedFile>& skipped);

// True when the file can be a text DXF drawing: it is not empty and a
// section opens near its start.
bool LooksLikeDxf(const QString& path);

struct ConversionOutcome {
  ConversionResult Result = ConversionResult::Ran;
  CadConvertStatus ConverterCode = CadConvertStatus::Done;  // the converter library's answer
  QString Failure;                                          // what stopped a failed conversion
  QString TableName;                                        // PdbBaseName of the drawing's name
  bool Converted = false;    // its table lies in Install (or was queued)
  int MessageId = 0;         // text the conversion asks to show
  int LeftOut = 0;           // entities no table could hold (shown with their number)
  bool QueueFailed = false;  // the table could not be queued for the next sync
  QString KeptTable;         // where the table was kept after a failed queue
  QString UnwrittenFolder;   // the folder that could not take it
  int SkipReason = 0;        // why no table was made, 0 when one was
};

// Where the step gauge stands: the converter's work on a DWG or DWT, the
// drawing's reading, then its rows.
struct GaugePosition {
  int Maximum = 1;
  int Value = 0;
};
GaugePosition CurrentGaugePosition(const ConversionProgress& progress);

// Converts one drawing into a table and queues it for the user's next sync
// (or copies it into Install when there is no user). The temporary files go
// except a table that could not be delivered anywhere else.
ConversionOutcome ConvertAndInstallFile(const ConversionJob& job);

}  // namespace tvx
