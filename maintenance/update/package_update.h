#pragma once
// One product brought to the version the server offers: the package is downloaded into a
// private temporary file, checked, unpacked into the product's work area and put in place
// whole; the new version and the added files are recorded. Any failure leaves the product
// folder as it was.
#include "maintenance/update/installed_products.h"
#include "platform/http.h"
#include "platform/settings_store.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace tvx::update {

// The largest package fetched when the server announced no length.
inline constexpr qint64 kMaxPackageBytes = qint64(1) << 30;

// The DownloadStatus values.
enum DownloadResult { kUpdated = 0, kNotFound = 1, kCannotWrite = 2, kFailed = 3 };
// The number of the text that tells a download's result.
inline int ResultTextNumber(int result) {
  static constexpr int kText[] = {168, 169, 180, 150};
  return result >= kUpdated && result <= kFailed ? kText[result] : kText[kFailed];
}

struct PackageUpdateContext {
  SettingsStore& store;
  SettingsRoot installRoot;
  Http& http;
  QString server;  // scheme and host (and port) of the update server
  HttpLimits limits;
  Http::Progress progress;
  // Called before each file is put in place; false fails the update there (tests).
  std::function<bool(const QString& relativePath)> beforeReplace;
};

// An address on the update server: server + path and query (already encoded).
QUrl ServerUrl(const QString& server, const QString& pathAndQuery);

// Brings `product` to AvailableVersion; answers its DownloadStatus.
int UpdateProduct(const Tipo_Programas& product, PackageUpdateContext& context);

}  // namespace tvx::update
