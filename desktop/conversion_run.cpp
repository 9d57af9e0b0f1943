/*
 * Turns one drawing file into a Palm table and delivers it, with helpers for the end-of-run
 * messages and the progress gauge. ConvertAndInstallFile checks the source and sends a DWG or DWT
 * through the job's converter call into a temporary DXF. It checks that the DXF looks like a
 * drawing and converts it with ConvertDxfToPdb into a temporary table. It then queues the table
 * for the user's sync or copies it into the Install folder. Every way out is reported in a
 * ConversionOutcome carrying a message number, and the temporary files are removed unless no
 * delivery worked.
 */
#include "desktop/conversion_run.h"

#include "desktop/hotsync_users.h"
#include "desktop/run_failure.h"
#include "engine/cad_converter.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/palmdb/palmdb.h"
#include "engine/table/convert_dxf_to_pdb.h"
#include "engine/table/side_file.h"
#include "engine/table/table_names.h"
#include "ui/codec.h"
#include "ui/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace tvx {

namespace {

std::string Native(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// The words for a converter's failure code.
int ReasonOfConverterCode(CadConvertStatus code) {
  // Library and reader missing share one text, and any code not listed falls to the not-a-drawing
  // text.
  switch (code) {
    case CadConvertStatus::LibraryMissing:
    case CadConvertStatus::ReaderMissing:
      return message::kDwgSupportMissing;
    case CadConvertStatus::SourceUnreadable:
      return message::kCannotOpenFile;
    case CadConvertStatus::TargetFailed:
      return message::kCannotSaveFile;
    default:
      return message::kNotADrawing;
  }
}

int ReasonOfTableStatus(ConvertStatus status) {
  // Too large and out of range share one text; any other status passed in reads as not a drawing.
  switch (status) {
    case ConvertStatus::TooLarge:
    case ConvertStatus::OutOfRange:
      return message::kTableTooLarge;
    case ConvertStatus::WriteFailed:
      return message::kCannotSaveFile;
    default:
      return message::kNotADrawing;
  }
}

}  // namespace

DrawingKind DrawingKindOf(const QString& path) {
  // The engine's kinds 0, 1 and 2 map onto the enum values of the same number; anything else is
  // Other.
  switch (FileKindOfExtension(path.toStdString())) {
    case 0:
      return DrawingKind::Dwg;
    case 1:
      return DrawingKind::Dxf;
    case 2:
      return DrawingKind::Dwt;
    default:
      return DrawingKind::Other;
  }
}

bool NeedsCadConverter(DrawingKind kind) {
  return kind == DrawingKind::Dwg || kind == DrawingKind::Dwt;
}

QString SkippedFilesText(int headerId, const QList<SkippedFile>& skipped) {
  QString text = Msg(headerId);
  for (const SkippedFile& file : skipped)
    text += u'\n' + file.Name + QStringLiteral(": ") + Msg(file.ReasonId);
  return text;
}

bool LooksLikeDxf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  // Comments and a byte-order mark may come first; a drawing opens a
  // section within its first few lines.
  const QByteArray head = file.read(4096);
  // Only an all upper-case or all lower-case SECTION counts; an empty or unopenable file gives
  // false.
  return head.contains("SECTION") || head.contains("section");
}

QString ShortenedDrawingName(const QString& fileName, const QString& installFolder) {
  auto taken = [&](const std::string& base) {
    // With no Install folder, no name counts as taken; otherwise a name is taken when <name>.pdb
    // already exists there.
    return !installFolder.isEmpty() &&
           QFileInfo::exists(installFolder + QString::fromStdString(base) + QStringLiteral(".pdb"));
  };
  return QString::fromStdString(tvx::ShortenedDrawingName(fileName.toStdString(), taken));
}

ConversionOutcome ConvertAndInstallFile(const ConversionJob& job) {
  ConversionOutcome out;
  QString tempDxf;
  QString tempTable;
  bool keepTable = false;
  try {
    // Every run needs the folder: the table is written there first.
    QDir().mkpath(job.TempFolder);
    const QString temp = QDir(job.TempFolder).path() + u'/';
    const QFileInfo source(job.Source);
    QString dxfPath = job.Source;
    // Opening fails for missing or unreadable files, and isFile rules out folders. No temporary
    // file exists yet at this return.
    if (!QFile(job.Source).open(QIODevice::ReadOnly) || !source.isFile()) {
      out.Result = ConversionResult::Skipped;
      out.SkipReason = message::kCannotOpenFile;
      return out;
    }
    if (NeedsCadConverter(job.Kind)) {
      // The DXF takes the source's complete base name inside the temporary folder. An old file of
      // that name is removed first, so a converter that writes nothing cannot leave a stale
      // drawing to be read.
      dxfPath = temp + source.completeBaseName() + QStringLiteral(".dxf");
      QFile::remove(dxfPath);
      tempDxf = dxfPath;
      // A job without a converter call ends as CallFailed, which maps to the not-a-drawing text.
      const CadConvertStatus code =
          job.ConvertCad ? job.ConvertCad(true, CadVersion2000, Native(job.Source), Native(dxfPath))
                         : CadConvertStatus::CallFailed;
      if (code != CadConvertStatus::Done) {
        out.Result = ConversionResult::ConverterFailed;
        out.ConverterCode = code;
        out.SkipReason = ReasonOfConverterCode(code);
        return out;  // the converter's own leftovers stay for inspection
      }
    }
    // An empty file or one without sections would become an empty table.
    if (!LooksLikeDxf(dxfPath)) {
      out.Result = ConversionResult::Skipped;
      out.SkipReason = message::kNotADrawing;
      // tempDxf is set only in the converter branch, so a DXF source itself is never removed, here
      // or at the end.
      QFile::remove(tempDxf);
      return out;
    }

    const QString install = InstallFolderOf(job.UserFolder);
    const QString name = ShortenedDrawingName(source.fileName(), install);
    out.TableName = QString::fromStdString(PdbBaseName(name.toStdString()));
    const QString tableFile = out.TableName + QStringLiteral(".pdb");
    tempTable = temp + tableFile;
    // The old table is removed first so that only a table written by this run passes the isFile
    // test below.
    QFile::remove(tempTable);

    ConvertHooks hooks;
    hooks.Pump = job.Pump;
    std::unique_ptr<ConversionContext> ownContext;
    if (job.Context == nullptr)
      ownContext = std::make_unique<ConversionContext>();
    // A caller's context is used, and its SideFileFolder is overwritten; otherwise a context made
    // here lives until the function returns.
    ConversionContext& context = job.Context != nullptr ? *job.Context : *ownContext;
    context.SideFileFolder = Native(job.SideFileFolder);
    const ConvertResult result =
        ConvertDxfToPdb(context, job.LayersOnly, job.Quadrant, job.SplitSize, job.BlockRowLimit,
                        Native(dxfPath), ui::ToWindows1252(name), Native(tempTable),
                        ui::ToWindows1252(out.TableName), static_cast<int>(job.Kind), hooks);
    out.MessageId = result.MessageId;
    out.LeftOut = result.LeftOut;
    // Every status other than Ok gets a skip reason, but only Failed changes Result. The others
    // leave Result as Ran with Converted false.
    if (result.Status != ConvertStatus::Ok)
      out.SkipReason = ReasonOfTableStatus(result.Status);
    if (result.Status == ConvertStatus::Failed) {
      out.Result = ConversionResult::Failed;
      out.Failure = QString::fromStdString(result.Failure);
    }

    if (result.Status == ConvertStatus::Ok && QFileInfo(tempTable).isFile()) {
      // The table does not depend on its side file: one left unnamed is not read.
      NameSideFileAsTable(context.SideFileFolder, ui::ToWindows1252(out.TableName),
                          out.TableName.toUtf8().toStdString());
      // A real user's table goes through Queue, and a job without a Queue call counts as
      // UnknownUser. With no user, the table is copied straight into Install.
      const SyncStatus delivered =
          job.RealUser ? (job.Queue ? job.Queue(job.UserName, tempTable) : SyncStatus::UnknownUser)
                       : copyIntoFolder(tempTable, install, tableFile);
      if (delivered == SyncStatus::Ok) {
        out.Converted = true;
      } else {
        // Never lose a converted table: the Install folder is picked up
        // at the next sync; failing that it stays where it is.
        out.QueueFailed = true;
        out.UnwrittenFolder = install;
        // The second copy is tried only for a real user, since otherwise the first attempt already
        // was that copy. When it fails too, the temporary table is kept and its path reported.
        if (job.RealUser && !install.isEmpty() &&
            copyIntoFolder(tempTable, install, tableFile) == SyncStatus::Ok) {
          out.KeptTable = install + tableFile;
          out.Converted = true;
        } else {
          out.KeptTable = tempTable;
          out.SkipReason = message::kCannotSaveFile;
          keepTable = true;
        }
      }
    }
  } catch (...) {
    // The file is left out with the conversion's own reason; what went
    // wrong goes back with it.
    out.Result = ConversionResult::Failed;
    // The catch falls through to the cleanup below like a normal end.
    out.Failure = DescribeException(std::current_exception());
    out.Converted = false;
    out.SkipReason = message::kNotADrawing;
  }
  if (!tempDxf.isEmpty())
    QFile::remove(tempDxf);
  if (!tempTable.isEmpty() && !keepTable)
    QFile::remove(tempTable);
  return out;
}

GaugePosition CurrentGaugePosition(const ConversionProgress& progress) {
  const int total = progress.Read.Total;
  const int cadTotal = progress.Cad.Total;
  GaugePosition at;
  // Before the drawing is read, a DWG or DWT is still with the converter.
  if (total == 0 && cadTotal > 0) {
    // The converter's count is clamped into 0..cadTotal.
    at.Maximum = cadTotal;
    at.Value = std::clamp<int>(progress.Cad.Count, 0, at.Maximum);
    return at;
  }
  const int rows = progress.Write.Total;
  // Below 500 rows the maximum is twice the read total; from 500 rows on it is rows plus the read
  // total. For example, 1000 read items with 200 rows give 2000, and with 800 rows give 1800. The
  // floor of 1 keeps the maximum non-zero before anything is known.
  at.Maximum = std::max(1, rows >= 500 ? rows + total : 2 * total);
  at.Value = std::clamp(progress.Write.Index + progress.Read.Count, 0, at.Maximum);
  return at;
}

}  // namespace tvx
