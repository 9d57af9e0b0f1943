#include "desktop/export_run.h"

#include "desktop/conversion_run.h"
#include "desktop/hotsync_users.h"
#include "desktop/run_failure.h"
#include "engine/cad_converter.h"
#include "engine/table/table_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace tvx {

namespace {

std::filesystem::path Native(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

QString ReceivedTablePath(const QString& userFolder, const QString& caption) {
  QString name = caption;
  if (name.size() > 4 && name[name.size() - 4] == u'.')
    name[name.size() - 4] = u'_';
  return BackupFolderOf(userFolder) + name + QStringLiteral(".pdb");
}

bool DwgExportUnavailable(const ExportOutcome& outcome) {
  return outcome.DwgAsked && outcome.DwgResult == CadConvertStatus::Unsupported;
}

ExportOutcome ExportReceivedTable(const QString& caption, const ExportJob& job) {
  ExportOutcome outcome;
  if (caption.size() <= 4 || job.UserFolder.isEmpty())
    return outcome;
  QDir().mkpath(job.TempFolder);
  const QString dxf =
      QDir(job.TempFolder).filePath(caption.left(caption.size() - 4) + QStringLiteral(".dxf"));
  const QString table = ReceivedTablePath(job.UserFolder, caption);
  if (!QFile(table).open(QIODevice::ReadOnly)) {
    outcome.SkipReason = message::kCannotOpenFile;
    return outcome;
  }
  // Whatever the engine throws (memory, a file it cannot handle) fails this
  // table alone; the run and the program go on, told what went wrong.
  bool decoded = false;
  try {
    std::unique_ptr<ConversionContext> ownContext;
    if (job.Context == nullptr)
      ownContext = std::make_unique<ConversionContext>();
    ConversionContext& context = job.Context != nullptr ? *job.Context : *ownContext;
    context.SideFileFolder = Native(job.SideFileFolder);
    decoded = ConvertPdbToDxf(context, Native(table), Native(dxf), Native(job.TemplateFile));
  } catch (...) {
    outcome.Failure = DescribeException(std::current_exception());
  }
  if (!decoded) {
    QFile::remove(dxf);
    outcome.SkipReason = message::kNotADrawing;
    return outcome;
  }
  outcome.Decoded = true;
  QDir().mkpath(job.ExportFolder);
  const QFileInfo folder(job.ExportFolder);
  if (!folder.isDir() || !folder.isWritable()) {
    QFile::remove(dxf);
    outcome.SkipReason = message::kCannotSaveFile;
    return outcome;
  }
  CadConvertStatus failure = CadConvertStatus::Done;
  bool thrown = false;
  // A file the converter was asked to make and that was not there before:
  // when the conversion fails it is no export, whatever it holds.
  std::filesystem::path made;
  // The export itself does not look at the converter's answer; keep the
  // one to a DWG request so the run can tell the user.
  const CadConvertFunction convert = [&job, &outcome, &failure, &made](
                                         bool asDxf, std::int32_t version,
                                         const std::filesystem::path& source,
                                         const std::filesystem::path& target) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(target, ec)))
      made = target;
    if (!asDxf)
      outcome.DwgAsked = true;
    const CadConvertStatus result = job.Convert ? job.Convert(asDxf, version, source, target)
                                                : ConvertCadVersion(asDxf, version, source, target);
    if (!asDxf)
      outcome.DwgResult = result;
    failure = result;
    return result;
  };
  try {
    ExportDxfAsVersion(Native(dxf), Native(job.ExportFolder),
                       FileKindOfExtension(caption.toStdString()), job.ExportVersion,
                       job.ExportFormat, convert);
  } catch (...) {
    // The converter library is ours to call but not ours to trust: any
    // exception fails this table with the export's own reason.
    thrown = true;
    outcome.Failure = DescribeException(std::current_exception());
    QFile::remove(dxf);
  }
  if ((thrown || failure != CadConvertStatus::Done) && !made.empty()) {
    std::error_code ec;
    std::filesystem::remove(made, ec);
  }
  if (thrown)
    outcome.SkipReason = message::kCannotSaveFile;
  else if ((failure == CadConvertStatus::Unsupported ||
            failure == CadConvertStatus::LibraryMissing) &&
           outcome.DwgAsked)
    outcome.SkipReason = message::kDwgExportUnavailable;
  else if (failure == CadConvertStatus::TargetFailed)
    outcome.SkipReason = message::kCannotSaveFile;
  else if (failure != CadConvertStatus::Done)
    outcome.SkipReason = message::kNotADrawing;
  return outcome;
}

QList<ExportOutcome> ExportReceivedTables(const QStringList& captions, const ExportJob& job,
                                          const std::function<void()>& pump,
                                          const std::function<void()>& dwgUnavailable) {
  QList<ExportOutcome> outcomes;
  bool told = false;
  for (const QString& caption : captions) {
    if (pump)
      pump();
    outcomes.append(ExportReceivedTable(caption, job));
    if (DwgExportUnavailable(outcomes.back()) && !told) {
      // Every further DWG would fail the same way.
      told = true;
      if (dwgUnavailable)
        dwgUnavailable();
    }
  }
  return outcomes;
}

}  // namespace tvx
