#include "maintenance/update/package_update.h"

#include "maintenance/update/install_log_update.h"
#include "maintenance/update/package_extract.h"
#include "maintenance/update/product_work_area.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tvx::update {
namespace {

int StatusOfAnswer(int code) {
  if ((code >= 300 && code < 400) || code == 404 || code == 410)
    return kNotFound;
  return kFailed;
}

// The product folder as an existing absolute folder's canonical path; empty otherwise.
QString ProductFolder(const QString& folder) {
  if (folder.isEmpty() || QDir::isRelativePath(folder))
    return {};
  const QFileInfo info(folder);
  return info.isDir() ? info.canonicalFilePath() : QString();
}

}  // namespace

QUrl ServerUrl(const QString& server, const QString& pathAndQuery) {
  QString base = server;
  while (base.endsWith(QLatin1Char('/')))
    base.chop(1);
  return QUrl(base + pathAndQuery, QUrl::StrictMode);
}

int UpdateProduct(const Tipo_Programas& product, PackageUpdateContext& context) {
  const QString folder = ProductFolder(product.Folder);
  if (folder.isEmpty() || product.CheckMalformed)
    return kFailed;
  ProductWorkArea area(folder);
  if (!area.lock())
    return kFailed;
  area.recover(product.CurrentVersion);

  QTemporaryFile package(QDir::tempPath() + QStringLiteral("/tvxupdate-XXXXXX.zip"));
  if (!package.open())
    return kCannotWrite;
  QCryptographicHash digest(QCryptographicHash::Sha256);
  HttpLimits limits = context.limits;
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
  if (got.outcome == HttpOutcome::Answered && !got.succeeded())
    return StatusOfAnswer(got.code);
  if (got.outcome == HttpOutcome::SinkFailed)
    return kCannotWrite;
  if (!got.succeeded() || !package.flush())
    return kFailed;
  if (product.Check &&
      (got.received != product.Check->bytes || digest.result() != product.Check->sha256))
    return kFailed;

  if (!area.prepare(product.AvailableVersion)) {
    area.rollback();
    return kCannotWrite;
  }
  const ExtractStatus unpacked = ExtractPackage(package.fileName(), area.stagingFolder());
  if (unpacked != ExtractStatus::Ok) {
    area.rollback();
    return unpacked == ExtractStatus::CannotWrite ? kCannotWrite : kFailed;
  }
  area.beforeReplace = context.beforeReplace;
  const PlaceResult placed = area.place();
  if (placed.status != PlaceStatus::Ok)
    return placed.status == PlaceStatus::CannotWrite ? kCannotWrite : kFailed;
  if (WriteProductVersion(context.store, context.installRoot, product.ProductName,
                          product.AvailableVersion) != SettingsStatus::Ok) {
    area.rollback();
    return kFailed;
  }
  area.commit();
  AddFilesToInstallLog(product, placed.addedFiles);
  return kUpdated;
}

}  // namespace tvx::update
