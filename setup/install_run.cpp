#include "setup/install_run.h"

#include "engine/message_numbers.h"
#include "platform/places.h"
#include "platform/trusted_folder.h"
#include "platform/zip.h"
#include "setup/common/path_checks.h"
#include "setup/common/product_folder_lock.h"
#include "setup/common/product_work_area.h"
#include "setup/common/running_product.h"
#include "setup/install_folder_policy.h"
#include "setup/install_payload.h"
#include "setup/install_space.h"
#include "setup/install_steps.h"
#include "setup/private_temp_folder.h"
#include "setup/system_routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <unistd.h>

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

// The folders a removal of this installation acts in: its own and the desktop's.
QStringList RemovablePlaces(const InstallState& state, const InstallSystem& system,
                            const QString& installFolder, const QString& updateFolder) {
  QStringList places{installFolder, updateFolder,
                     ServiceFolderOf(system.settings, state.rootFolder), state.appDataFolder};
  const DesktopPlaces& desktop = system.associations.places();
  if (!desktop.machine)
    places << Places::desktopFolder();
  places << desktop.applications() << desktop.desktopDirectories() << desktop.mergedMenus()
         << desktop.iconTheme() << desktop.mimePackages();
  return places;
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

  // Whoever runs it: root's install must not replace a program another user has running.
  const ProcessControl processes;
  while (ProductRuns(processes, rules.windowClass, state_.installFolder)) {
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
  const QString logPath = PathInside(installFolder, rules.iniName + QStringLiteral(".ini"));
  if (logPath.isEmpty() || QFileInfo(logPath).absolutePath() + u'/' != installFolder)
    return Finished({QStringLiteral("the rules' log name is no file name: ") + rules.iniName});
  if (const QString problem = PayloadNameProblem(listing, QFileInfo(logPath).fileName());
      !problem.isEmpty())
    return Finished({QStringLiteral("the payload cannot be installed: ") + problem});
  const FreeSpace space = FreeSpaceFor(installFolder);
  const qint64 free = freeBytes ? freeBytes(installFolder) : space.bytes;
  const qint64 needed = BytesNeeded(listing, installFolder, logPath, space.blockSize);
  if (free >= 0 && free < needed)
    return Finished({QStringLiteral("not enough free space in %1: %2 bytes needed, %3 free")
                         .arg(installFolder)
                         .arg(needed)
                         .arg(free)});
  // The update folder holds the uninstaller that root runs later: it follows the same rules.
  const uid_t user = ::geteuid();
  const QString updateFolder = UpdateFolderOf(system_.settings, state_.rootFolder);
  if (const FolderPolicyResult policy = CheckFolderPolicy(updateFolder, user);
      policy.verdict != FolderPolicy::Ok)
    return Finished({FolderPolicyText(policy)}, InstallOutcome::FolderRefused);

  // Made here one folder at a time, each exclusively, or judged as it stands, through the
  // descriptor that is then locked: a folder another user made or can change is never used,
  // even one made while the choice was being checked.
  TrustedFolder folder =
      MakeTrustedFolder(WithoutTrailingSlash(installFolder), user, 0755, {.followLastLink = false});
  MadeFolders made = folder.made;
  // Held until the run ends: one installer, updater or uninstaller per folder at a time.
  ProductFolderLock folderLock;
  // A run stopped before it writes anything: the folders it made go again, once the lock that
  // lies in one of them is let go.
  const auto stopped = [&](const QString& why, InstallOutcome outcome) {
    folderLock.unlock();
    RemoveMadeFolders(made, user);
    return Finished({why}, outcome);
  };
  const auto refused = [&](const QString& why) {
    return stopped(why, InstallOutcome::FolderRefused);
  };
  if (!folder.ok())
    return refused(FolderPolicyText(PolicyOf(folder, user)));
  // The folder checked is the folder installed into, whatever a link on the way says meanwhile.
  if (WithTrailingSlash(folder.folder) != installFolder)
    return refused(QStringLiteral("the install folder moved while it was checked: ") +
                   installFolder);
  if (const FolderLockStatus locked = folderLock.lock(std::move(folder.fd));
      locked != FolderLockStatus::Locked) {
    if (locked == FolderLockStatus::NotWritable)
      return refused(FolderLockText(locked, installFolder));
    return Finished({FolderLockText(locked, installFolder)}, locked == FolderLockStatus::Busy
                                                                 ? InstallOutcome::AnotherRun
                                                                 : InstallOutcome::Failed);
  }
  // What an earlier log names must not be lost: one that cannot be read stops the run here.
  const IniFile earlier(logPath, IniEncoding::Utf8, InstallLog::kMaxSize);
  if (earlier.loadStatus() != IniStatus::Ok)
    return Finished({QStringLiteral("the earlier install log cannot be read: ") + logPath});
  // Of the earlier log, only what a removal acts on is kept; a payload name the log could not
  // tell from one of those would lose it.
  const QStringList places = RemovablePlaces(state_, system_, installFolder, updateFolder);
  if (const QString problem =
          KeptNameProblem(listing, installFolder, InstallLog::KeptFiles(earlier, places));
      !problem.isEmpty())
    return stopped(QStringLiteral("the payload cannot be installed: ") + problem,
                   InstallOutcome::Failed);
  // A link above it is followed by the same rule as above the install folder.
  const TrustedFolder update =
      MakeTrustedFolder(RealFolder(updateFolder, user).value_or(updateFolder), user);
  made << update.made;
  if (!update.ok())
    return refused(FolderPolicyText(PolicyOf(update, user)));
  // An update interrupted in this folder is undone first, or its backups would later be put
  // back over the new files.
  if (const RecoveryResult recovered = ProductWorkArea(folder.folder).recover(QString());
      !recovered.ok())
    return Finished({recovered.detail + QStringLiteral(": ") + installFolder});
  // A new installation into this folder starts its own log, keeping what the earlier one names
  // that is still there: files an update added, or that this run fails to write again, are
  // still removed with the rest.
  QFile::remove(logPath);
  InstallLog log(logPath);
  RunContext run{.state = state_,
                 .system = system_,
                 .rules = rules,
                 .ruleFile = state_.ruleFile->file(),
                 .log = log,
                 .installFolder = installFolder,
                 .status = show};
  // Folders made above the install folder go with the removal, as those of an earlier run.
  for (const QString& above : made) {
    if (IsInside(installFolder, above))
      run.madeAbove << above;
  }
  run.madeAbove << InstallLog::FoldersAbove(earlier, installFolder);
  if (log.keepExistingEntries(earlier, places, rules.productName) != IniStatus::Ok)
    run.fail(QStringLiteral("the install log cannot name everything the earlier one named: ") +
             logPath);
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
