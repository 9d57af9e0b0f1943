#pragma once
// One product brought to the version the server offers: the package is downloaded into a
// private temporary file, checked, unpacked into the product's work area and put in place
// whole; the new version and the added files are recorded. Any failure leaves the product
// folder as it was.
#include "engine/message_numbers.h"
#include "maintenance/update/installed_products.h"
#include "platform/http.h"
#include "platform/settings_store.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace tvx::update {

// The largest package fetched when the server announced no length.
inline constexpr qint64 kMaxPackageBytes = qint64(1) << 30;

// Why an update failed, each told by its own text.
enum class UpdateFault {
  None,
  NoConnection,  // the server could not be reached
  TimedOut,      // the transfer passed its time limit or fell below the minimum rate
  HttpStatus,    // the server answered with a status other than success
  Size,          // more or fewer bytes than announced or allowed
  Digest,        // the bytes are not those the server announced
  Damaged,       // not a sound package: a damaged archive, an unsafe or private entry
  CannotWrite,   // a file could not be written
  Busy,          // another installer, updater or uninstaller works in the folder
  Unfinished,    // an interrupted update could not be finished or undone
  Other,
};

// Updated with a fault: the new version is in place, but a step after it failed.
struct UpdateOutcome {
  DownloadResult status = DownloadResult::Failed;
  UpdateFault fault = UpdateFault::Other;
  int httpCode = 0;
  QString detail;  // the failing step's own words
};

// The number of the text that tells a download's result.
inline int ResultTextNumber(DownloadResult result) {
  static constexpr int kText[] = {message::installer::kUpdated,
                                  message::installer::kPackageNotFound,
                                  message::installer::kCannotUpdate, message::installer::kError};
  return kText[static_cast<int>(result)];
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

// Brings `product` to AvailableVersion. Any interrupted earlier update of its folder is
// finished or undone first, under the folder's lock.
UpdateOutcome UpdateProduct(const InstalledProduct& product, PackageUpdateContext& context);

// Under the folder's lock, finishes or undoes an interrupted update of `product`. None when
// the folder is sound (or missing: nothing to do), else Busy or Unfinished with the detail.
UpdateOutcome RecoverProduct(const InstalledProduct& product);

// What a failed transfer means for an update: the fault and the network layer's words.
UpdateOutcome OfTransfer(const HttpResult& got);

// The cause of a fault in words of the language file: `texts` gives the text of a number.
QString FaultText(const UpdateOutcome& outcome, const std::function<QString(int)>& texts,
                  const QString& folder);

}  // namespace tvx::update
