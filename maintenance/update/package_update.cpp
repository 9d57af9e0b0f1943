/*
 * Turns a product with an announced newer version into an updated folder, and maps each failure to
 * an outcome and a user text. UpdateProduct opens the product folder through the trusted walk,
 * checks its install log, takes the folder lock and recovers any interrupted run. It then
 * downloads the package into a temporary file while hashing it, verifies the length and digest,
 * and stages, places and commits it through ProductWorkArea, recording the new version in between.
 * RecoverProduct runs only the lock-and-recover step. OfTransfer and FaultText turn transfer
 * results and faults into outcomes and texts.
 */
#include "maintenance/update/package_update.h"

#include "maintenance/update/install_log_update.h"
#include "maintenance/update/package_extract.h"
#include "platform/trusted_folder.h"
#include "setup/common/product_folder_lock.h"
#include "setup/common/product_work_area.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

namespace tvx::update {
namespace {

using setup::CommitStatus;
using setup::FolderLockStatus;
using setup::ProductFolderLock;
using setup::ProductWorkArea;
using setup::RecoveryResult;

// The product folder reached by the walk, for this user: its real path and descriptor when it
// passes; Missing when there is none (or no absolute folder is recorded).
TrustedFolder ProductFolder(const QString& folder) {
  // A relative folder is treated as no folder at all, so it is never resolved against the current
  // directory.
  if (folder.isEmpty() || QDir::isRelativePath(folder)) {
    TrustedFolder none;
    none.verdict = FolderTrust::Missing;
    return none;
  }
  return OpenTrustedFolder(folder, ::geteuid());
}

// A product folder that breaks the rule is neither checked nor updated.
UpdateOutcome Refused(const TrustedFolder& folder) {
  // The trust text states which part of the walk the folder failed.
  return {DownloadResult::Failed, UpdateFault::Other, 0, TrustText(folder)};
}

UpdateOutcome Failure(DownloadResult status, UpdateFault fault, const QString& detail = {}) {
  return {status, fault, 0, detail};
}

}  // namespace

UpdateOutcome OfTransfer(const HttpResult& got) {
  switch (got.outcome) {
    case HttpOutcome::Answered: {
      const int code = got.code;
      // Redirects, 404 and 410 mean the package is not there (NotFound), and any other status is a
      // plain failure. Example: 302 gives NotFound and 500 gives Failed, and both keep the code
      // for FaultText.
      const bool gone = (code >= 300 && code < 400) || code == 404 || code == 410;
      UpdateOutcome o = Failure(gone ? DownloadResult::NotFound : DownloadResult::Failed,
                                UpdateFault::HttpStatus, got.detail);
      o.httpCode = code;
      return o;
    }
    case HttpOutcome::NotAllowed:
    case HttpOutcome::ConnectFailed:
    case HttpOutcome::TlsFailed:
      return Failure(DownloadResult::Failed, UpdateFault::NoConnection, got.detail);
    case HttpOutcome::TimedOut:
    case HttpOutcome::Stalled:
      return Failure(DownloadResult::Failed, UpdateFault::TimedOut, got.detail);
    case HttpOutcome::TooLarge:
    case HttpOutcome::Incomplete:
      return Failure(DownloadResult::Failed, UpdateFault::Size, got.detail);
    case HttpOutcome::SinkFailed:
      return Failure(DownloadResult::CannotWrite, UpdateFault::CannotWrite, got.detail);
    // Cancelled and Failed fall through to the generic failure below the switch.
    case HttpOutcome::Cancelled:
    case HttpOutcome::Failed:
      break;
  }
  return Failure(DownloadResult::Failed, UpdateFault::Other, got.detail);
}

namespace {

// Takes the folder's lock and finishes what an interrupted run left there. A folder this user
// cannot change is fine to check, unless an interrupted run waits there, but not to update.
UpdateOutcome LockAndRecover(const InstalledProduct& product, TrustedFolder& opened,
                             ProductFolderLock& lock, bool toUpdate) {
  // A reference to the path, which stays valid because only the descriptor is moved out below.
  const QString& folder = opened.folder;
  // The folder's descriptor moves into the lock, so from here the lock holds it.
  const FolderLockStatus locked = lock.lock(std::move(opened.fd), 1000);
  if (locked == FolderLockStatus::Busy)
    return Failure(DownloadResult::Failed, UpdateFault::Busy,
                   setup::FolderLockText(locked, folder));
  if (locked == FolderLockStatus::NotWritable) {
    // A work folder, or a link by its name, marks an interrupted run that this user cannot finish.
    const QFileInfo work(QDir(folder).filePath(QLatin1String(ProductWorkArea::kWorkFolderName)));
    if (work.exists() || work.isSymLink())
      return Failure(DownloadResult::Failed, UpdateFault::Unfinished,
                     setup::FolderLockText(locked, folder));
    // Without write access, a check may go on but an update may not.
    if (toUpdate)
      return Failure(DownloadResult::CannotWrite, UpdateFault::CannotWrite,
                     setup::FolderLockText(locked, folder));
    return {DownloadResult::Updated, UpdateFault::None, 0, {}};
  }
  if (locked != FolderLockStatus::Locked)
    return Failure(DownloadResult::Failed, UpdateFault::Other,
                   setup::FolderLockText(locked, folder));
  ProductWorkArea area(folder);
  // Recovery gets the recorded version and the install log path. If it fails, the product is
  // neither checked further nor updated.
  const RecoveryResult recovered = area.recover(product.CurrentVersion, InstallLogPath(product));
  if (!recovered.ok())
    return Failure(DownloadResult::Failed, UpdateFault::Unfinished, recovered.detail);
  return {DownloadResult::Updated, UpdateFault::None, 0, {}};
}

// The steps after the new version was placed that failed, named for the user.
QString CommitProblem(CommitStatus status) {
  switch (status) {
    case CommitStatus::Ok:
      break;
    case CommitStatus::NotLogged:
      return QStringLiteral("install log");
    case CommitStatus::WorkFolderStays:
      return QStringLiteral("work folder");
    case CommitStatus::NeitherDone:
      return QStringLiteral("install log, work folder");
  }
  return {};
}

}  // namespace

// Trailing slashes are stripped so that the join never doubles them: "srv/" and "/x.zip" give
// "srv/x.zip". StrictMode makes a malformed result invalid instead of repairing it.
QUrl ServerUrl(const QString& server, const QString& pathAndQuery) {
  QString base = server;
  while (base.endsWith(QLatin1Char('/')))
    base.chop(1);
  return QUrl(base + pathAndQuery, QUrl::StrictMode);
}

UpdateOutcome RecoverProduct(const InstalledProduct& product) {
  TrustedFolder folder = ProductFolder(product.Folder);
  // No recorded folder means there is nothing to recover, which is reported as success.
  if (folder.verdict == FolderTrust::Missing)
    return {DownloadResult::Updated, UpdateFault::None, 0, {}};
  if (!folder.ok())
    return Refused(folder);
  ProductFolderLock lock;
  // false: a folder this user cannot write may still be checked.
  return LockAndRecover(product, folder, lock, false);
}

UpdateOutcome UpdateProduct(const InstalledProduct& product, PackageUpdateContext& context) {
  TrustedFolder opened = ProductFolder(product.Folder);
  if (opened.verdict == FolderTrust::Missing)
    return Failure(DownloadResult::Failed, UpdateFault::Other, QStringLiteral("no product folder"));
  if (!opened.ok())
    return Refused(opened);
  // The log the update adds to, and the uninstaller reads later, must be no one else's either;
  // one that cannot take the added files for another reason is named beside the update.
  if (!product.LogName.isEmpty()) {
    const TrustedFile log = OpenTrustedFile(InstallLogPath(product), ::geteuid(), O_RDONLY);
    // Only these two verdicts refuse the update; any other verdict, such as a missing log, goes
    // on.
    if (log.verdict == FolderTrust::OwnedByAnother || log.verdict == FolderTrust::WritableByOthers)
      return Failure(DownloadResult::Failed, UpdateFault::Other,
                     TrustText(log.verdict, log.path, log.owner));
  }
  // The path is copied before `opened` is handed to LockAndRecover, which moves its descriptor
  // out.
  const QString folder = opened.folder;
  // A damaged announcement is refused before anything is locked or downloaded.
  if (product.CheckMalformed)
    return Failure(DownloadResult::Failed, UpdateFault::Digest,
                   QStringLiteral("the announced digest is damaged"));
  ProductFolderLock lock;
  // Any fault ends the update. A success means the folder is locked and no interrupted run
  // remains.
  if (const UpdateOutcome recovered = LockAndRecover(product, opened, lock, true);
      recovered.fault != UpdateFault::None)
    return recovered;

  // The temporary package is removed when `package` goes out of scope, on every return below.
  QTemporaryFile package(QDir::tempPath() + QStringLiteral("/tvxupdate-XXXXXX.zip"));
  if (!package.open())
    return Failure(DownloadResult::CannotWrite, UpdateFault::CannotWrite,
                   QStringLiteral("temporary file"));
  QCryptographicHash digest(QCryptographicHash::Sha256);
  HttpLimits limits = context.limits;
  // With an announced length the body may not exceed it; otherwise kMaxPackageBytes bounds it.
  limits.maxBytes = product.Check ? product.Check->bytes : kMaxPackageBytes;
  // Without an announced length, only the server's Content-Length shows a body is whole.
  limits.requireLength = !product.Check;
  const HttpResult got = context.http.get(
      ServerUrl(context.server, product.DownloadPath), limits,
      [&](QByteArrayView bytes) {
        digest.addData(bytes);
        return package.write(bytes.data(), bytes.size()) == bytes.size();
      },
      context.progress);
  if (!got.succeeded())
    return OfTransfer(got);
  // The buffer is flushed so that the unpacker, which opens the file by name, reads every byte
  // written.
  if (!package.flush())
    return Failure(DownloadResult::CannotWrite, UpdateFault::CannotWrite,
                   QStringLiteral("temporary file"));
  // Both tests apply only with an announced check. Without one, the Content-Length requirement set
  // above is the only test of completeness.
  if (product.Check && got.received != product.Check->bytes)
    return Failure(DownloadResult::Failed, UpdateFault::Size);
  if (product.Check && digest.result() != product.Check->sha256)
    return Failure(DownloadResult::Failed, UpdateFault::Digest);

  ProductWorkArea area(folder);
  // A failed prepare still rolls back whatever the work area had already made.
  if (!area.prepare(product.AvailableVersion)) {
    area.rollback();
    return Failure(DownloadResult::CannotWrite, UpdateFault::CannotWrite,
                   QStringLiteral("work folder"));
  }
  // The install log is the updater's and the uninstaller's, never the package's.
  const QStringList reserved = {product.LogName.isEmpty()
                                    ? QString()
                                    : product.LogName + QStringLiteral(".ini")};
  const ExtractStatus unpacked = ExtractPackage(package.fileName(), area.stagingFolder(), reserved);
  // The staging is rolled back whether the unpacking could not write or refused the package.
  if (unpacked != ExtractStatus::Ok) {
    area.rollback();
    return unpacked == ExtractStatus::CannotWrite
               ? Failure(DownloadResult::CannotWrite, UpdateFault::CannotWrite,
                         QStringLiteral("unpacking"))
               : Failure(DownloadResult::Failed, UpdateFault::Damaged);
  }
  area.beforeReplace = context.beforeReplace;
  // Placement failures return without calling rollback, unlike the steps before them.
  const setup::PlaceResult placed = area.place(reserved);
  if (placed.status == setup::PlaceStatus::CannotWrite)
    return Failure(DownloadResult::CannotWrite, UpdateFault::CannotWrite, placed.detail);
  if (placed.status != setup::PlaceStatus::Ok)
    return Failure(DownloadResult::Failed, UpdateFault::Damaged, placed.detail);
  // The version is recorded before the commit. If the write fails, the placed files are rolled
  // back so that the settings and the folder agree.
  if (WriteProductVersion(context.store, context.installRoot, product.ProductName,
                          product.AvailableVersion) != SettingsStatus::Ok) {
    area.rollback();
    return Failure(DownloadResult::CannotWrite, UpdateFault::CannotWrite,
                   QStringLiteral("settings"));
  }
  // The new version is in place: a log that cannot take the added files, or a work folder
  // that stays, is reported beside it.
  const CommitStatus committed = area.commit(InstallLogPath(product));
  // Commit problems keep DownloadResult::Updated but carry a CannotWrite fault, with the failed
  // steps named in the detail.
  if (committed != CommitStatus::Ok)
    return {DownloadResult::Updated, UpdateFault::CannotWrite, 0, CommitProblem(committed)};
  return {DownloadResult::Updated, UpdateFault::None, 0, {}};
}

QString FaultText(const UpdateOutcome& outcome, const std::function<QString(int)>& texts,
                  const QString& folder) {
  // Puts `name` in place of the first '@' only, and leaves a text without '@' as it is. Example:
  // "Server answered @" with code 503 gives "Server answered 503".
  auto withName = [](QString text, const QString& name) {
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at >= 0)
      text.replace(at, 1, name);
    return text;
  };
  QString text;
  switch (outcome.fault) {
    case UpdateFault::None:
      return {};
    case UpdateFault::NoConnection:
      text = texts(message::installer::kNoConnection);
      break;
    case UpdateFault::TimedOut:
      text = texts(message::installer::kTimedOut);
      break;
    case UpdateFault::HttpStatus:
      text = withName(texts(message::installer::kHttpStatus), QString::number(outcome.httpCode));
      break;
    case UpdateFault::Size:
      text = texts(message::installer::kWrongSize);
      break;
    case UpdateFault::Digest:
      text = texts(message::installer::kDigestMismatch);
      break;
    case UpdateFault::Damaged:
      text = texts(message::installer::kPackageDamaged);
      break;
    case UpdateFault::CannotWrite:
      // A write failure reuses the text of DownloadResult::CannotWrite.
      text = texts(ResultTextNumber(DownloadResult::CannotWrite));
      break;
    case UpdateFault::Busy:
      text = withName(texts(message::installer::kFolderBusy), folder);
      break;
    case UpdateFault::Unfinished:
      text = withName(texts(message::installer::kUpdateUnfinished), folder);
      break;
    case UpdateFault::Other:
      text = texts(message::installer::kDownloadFailed);
      break;
  }
  // Any detail is appended in parentheses, for example "... (work folder)".
  if (!outcome.detail.isEmpty())
    text += QStringLiteral(" (") + outcome.detail + QLatin1Char(')');
  return text;
}

}  // namespace tvx::update
