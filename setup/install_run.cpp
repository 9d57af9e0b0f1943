#include "setup/install_run.h"

#include "engine/message_numbers.h"
#include "platform/zip.h"
#include "setup/common/path_checks.h"
#include "setup/common/product_folder_lock.h"
#include "setup/common/product_work_area.h"
#include "setup/install_steps.h"
#include "setup/private_temp_folder.h"
#include "setup/system_routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>

#include <algorithm>

namespace tvx::setup {
namespace {

QString EntryProblem(ZipEntryStatus status) {
  switch (status) {
    case ZipEntryStatus::Refused:
      return QStringLiteral("refused (unsafe name or type)");
    case ZipEntryStatus::Corrupt:
      return QStringLiteral("damaged in the payload");
    case ZipEntryStatus::TooLarge:
      return QStringLiteral("beyond the payload's bounds");
    case ZipEntryStatus::WriteFailed:
      return QStringLiteral("cannot be written");
    case ZipEntryStatus::Extracted:
      break;
  }
  return {};
}

// The free bytes where the folder is or would be made.
qint64 FreeBytesFor(const QString& folder) {
  QString existing = QDir::cleanPath(folder);
  while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
    existing = QFileInfo(existing).absolutePath();
  const QStorageInfo storage(existing);
  return storage.isValid() ? storage.bytesAvailable() : -1;
}

// The bytes the payload adds to what is already where its files go (in the install folder, or
// where a step moves them): a file it replaces frees its old copy's bytes, but only once the
// new one is complete beside it, so the largest such overlap is needed on top.
qint64 BytesNeeded(const ZipListing& listing, const QString& installFolder,
                   const QHash<QString, QString>& finalPlaces) {
  qint64 added = 0;
  qint64 overlap = 0;
  for (const ZipListEntry& e : listing.entries) {
    if (e.type != ZipEntryType::File)
      continue;
    const QString extracted = PathInside(installFolder, e.name);
    const QString path = finalPlaces.value(extracted, extracted);
    const QFileInfo old(path);
    const qint64 present = !path.isEmpty() && old.isFile() && !old.isSymLink() ? old.size() : 0;
    added += std::max<qint64>(e.size - present, 0);
    overlap = std::max(overlap, std::min<qint64>(e.size, present));
  }
  return added + overlap;
}

InstallRunResult Finished(QStringList failures, InstallOutcome outcome = InstallOutcome::Failed) {
  InstallRunResult r;
  r.outcome = outcome;
  r.failures = std::move(failures);
  return r;
}

}  // namespace

InstallRun::InstallRun(InstallState& state, InstallSystem system)
    : state_(state), system_(system) {}

InstallRunResult InstallRun::run() {
  auto show = [this](int number) {
    if (status)
      status(number);
  };
  show(message::installer::kExtractingFiles);
  if (!state_.ruleFile)
    return Finished({QStringLiteral("no install rules were read")});
  const InstallRules& rules = state_.ruleFile->values();

  while (WindowClassExists(rules.windowClass)) {
    if (!askProductClosed || !askProductClosed())
      return Finished({}, InstallOutcome::Cancelled);
  }

  // Checked before anything is written: the payload as a whole, and room for it.
  const ZipListing listing = ListZip(state_.payload);
  if (listing.status != ZipStatus::Ok)
    return Finished({QStringLiteral("the payload cannot be installed: ") + listing.problem});
  const QString installFolder = WithTrailingSlash(QDir::cleanPath(state_.installFolder));
  if (!QDir::isAbsolutePath(installFolder) || installFolder == QLatin1String("/"))
    return Finished({QStringLiteral("no install folder was chosen")});
  const qint64 free = freeBytes ? freeBytes(installFolder) : FreeBytesFor(installFolder);
  QStringList payloadFiles;
  for (const ZipListEntry& e : listing.entries) {
    if (e.type == ZipEntryType::File)
      payloadFiles << e.name;
  }
  const qint64 needed =
      BytesNeeded(listing, installFolder,
                  FinalPlacesOfMovedFiles(state_, system_.settings, installFolder, payloadFiles));
  if (free >= 0 && free < needed)
    return Finished({QStringLiteral("not enough free space in %1: %2 bytes needed, %3 free")
                         .arg(installFolder)
                         .arg(needed)
                         .arg(free)});

  CreateFolderPath(installFolder);
  if (!QFileInfo(installFolder).isDir())
    return Finished({QStringLiteral("the install folder cannot be made: ") + installFolder});
  // Held until the run ends: one installer, updater or uninstaller per folder at a time.
  ProductFolderLock folderLock;
  if (const FolderLockStatus locked = folderLock.lock(installFolder);
      locked != FolderLockStatus::Locked)
    return Finished({FolderLockText(locked, installFolder)}, locked == FolderLockStatus::Busy
                                                                 ? InstallOutcome::AnotherRun
                                                                 : InstallOutcome::Failed);
  // An update interrupted in this folder is undone first, or its backups would later be put
  // back over the new files.
  if (const RecoveryResult recovered =
          ProductWorkArea(QFileInfo(installFolder).canonicalFilePath()).recover(QString());
      !recovered.ok())
    return Finished({recovered.detail + QStringLiteral(": ") + installFolder});
  const QString logPath = PathInside(installFolder, rules.iniName + QStringLiteral(".ini"));
  if (logPath.isEmpty() || QFileInfo(logPath).absolutePath() + u'/' != installFolder)
    return Finished({QStringLiteral("the rules' log name is no file name: ") + rules.iniName});
  // A new installation into this folder starts its own log.
  QFile::remove(logPath);
  InstallLog log(logPath);
  RunContext run{.state = state_,
                 .system = system_,
                 .rules = rules,
                 .ruleFile = state_.ruleFile->file(),
                 .log = log,
                 .installFolder = installFolder,
                 .status = show};
  if (!run.saveLog())
    return Finished(run.failures);

  // Each file is named in the log on disk before it is renamed into place.
  QHash<QString, qint64> sizes;
  for (const ZipListEntry& e : listing.entries)
    sizes.insert(e.name, e.size);
  qint64 done = 0;
  const ZipResult extraction = ExtractZip(
      state_.payload, installFolder, {QStringLiteral("*")},
      [&](const ZipEntryResult& e) {
        if (e.status != ZipEntryStatus::Extracted) {
          run.fail(e.name + QStringLiteral(": ") + EntryProblem(e.status));
          return;
        }
        if (!e.isFolder)
          run.extracted << e.path;
        done += sizes.value(e.name);
        if (progress)
          progress(done, listing.totalSize);
      },
      {}, [&](const ZipEntryResult& e) { return run.logFile(e.path, 1); },
      {.making = MarkHalfWrittenFile, .done = ClearHalfWrittenFile});
  if (extraction.status == ZipStatus::OpenFailed || extraction.status == ZipStatus::TargetFailed)
    run.fail(QStringLiteral("the payload cannot be extracted into ") + installFolder);

  run.updateFolder = GetUpdateFolder(run);
  state_.updateFolder = run.updateFolder;
  MoveRuleFiles(run);
  InstallSkins(run);
  CreateSendToLinks(run);
  // The counted steps: each runs whatever the one before answered.
  CreateRuleShortcuts(run);
  RegisterRuleDlls(run);
  InstallRuleServices(run);
  InstallHandheldFiles(run);
  InstallUpdateFile(run);
  InstallUninstaller(run);
  InstallProgramMenu(run);
  WriteRuleRegistry(run);
  RegisterRuleAssociations(run);
  CopyRuleIniSection(run);
  RegisterUninstallEntry(run);
  WriteUninstallLog(run);
  FinishInstall(run);
  RemoveExtractedTempFiles(run);
  show(message::installer::kConcluded);

  InstallRunResult result = Finished(
      run.failures, run.failures.isEmpty() ? InstallOutcome::Succeeded : InstallOutcome::Failed);
  result.rebootNotice = result.outcome == InstallOutcome::Succeeded && rules.reboot;
  return result;
}

}  // namespace tvx::setup
