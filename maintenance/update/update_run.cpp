/*
 * Runs the updater's two operations against an UpdateView. verify() reads the installed products
 * and settings, rolls back any interrupted update, asks the update server about each product and
 * turns the answers into list rows. update() then walks those rows in the same order as products_
 * and updates each checked one whose row still shows its offered version. Both share products_,
 * rows_ and the running_/aborted_ flags, so update() has work only after a verify(). Each product
 * step tests aborted_, and the next check date is written only when a run ended with nothing
 * failed.
 */
#include "maintenance/update/update_run.h"

#include "engine/message_numbers.h"
#include "setup/common/running_product.h"
#include "setup/common/setup_utilities.h"

#include <QUrl>

namespace tvx::update {
namespace {

// Percent-encodes every byte outside the URL's unreserved set, so a code holding "&" or "=" cannot
// add query fields; the result is plain ASCII, hence Latin-1.
QString Encoded(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Only the first "@" is replaced by `name`; a text without "@" comes back unchanged. Example:
// "Downloading @..." with "Viewer" gives "Downloading Viewer...".
QString WithName(QString text, const QString& name) {
  const qsizetype at = text.indexOf(QLatin1Char('@'));
  if (at >= 0)
    text.replace(at, 1, name);
  return text;
}

// Keeps a flag set for the life of a run.
class Running {
 public:
  // Holds a reference, so the flag must outlive the guard; the destructor clears it on every
  // return path of verify() and update(), early ones included.
  explicit Running(bool& flag) : flag_(flag) { flag_ = true; }
  ~Running() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

UpdateRun::UpdateRun(SettingsStore& store, SettingsRoot installRoot, UpdateView& view, Texts texts)
    : store_(store), installRoot_(installRoot), view_(view), texts_(std::move(texts)) {}

bool UpdateRun::anyChecked() const {
  for (const UpdateRow& r : rows_)
    if (r.Checked)
      return true;
  return false;
}

// Ignored during a run, so the rows update() walks cannot change under it. Also ignored past the
// end: an index of -1 from the window turns into a huge size_t and is dropped here.
void UpdateRun::setChecked(size_t row, bool checked) {
  if (!running_ && row < rows_.size())
    rows_[row].Checked = checked;
}

// aborted_ is tested before each further product in both runs; cancel() is left to end the
// transfer under way.
void UpdateRun::abort() {
  aborted_ = true;
  http_.cancel();
}

// Asks the tracker with the product code, the customer code and a fixed third key, then copies the
// parsed answer into the product. On any failure the product's fields are left as they were and
// only QueryFailed or NotUnderstood is set, which verify() turns into an error box.
void UpdateRun::queryUpdateServer(InstalledProduct& product) {
  const QUrl url = ServerUrl(server_, QStringLiteral("/site/tracker2.php?chave1=") +
                                          Encoded(QString::number(product.ProductCode)) +
                                          QStringLiteral("&chave2=") + Encoded(customerCode_) +
                                          QStringLiteral("&chave3=0"));
  QByteArray page;
  // After an abort the remaining products are marked failed without contacting the server.
  if (aborted_) {
    product.QueryFailed = true;
    return;
  }
  if (const HttpResult got = http_.get(url, queryLimits, page); !got.succeeded()) {
    product.QueryFailed = true;
    // A failure caused by the abort's own cancel is not reported per product.
    if (!aborted_)
      view_.checkFailed(product, FaultText(OfTransfer(got), texts_, QString()));
    return;
  }
  const TrackerAnswer answer = ParseTrackerAnswer(page);
  // A page that is not an answer of the update server leaves the version, package and check fields
  // untouched.
  if (!answer.understood) {
    product.NotUnderstood = true;
    return;
  }
  product.AvailableVersion = answer.version;
  product.DownloadPath = answer.fileName;
  product.SizeText = answer.sizeText;
  product.Check = answer.check;
  product.CheckMalformed = answer.checkMalformed;
}

// The package limits are read with the current packageLimits passed in, so values set on this
// object reach PackageLimits.
void UpdateRun::loadInstalledProducts() {
  products_ = ReadInstalledProducts(store_, installRoot_);
  server_ = UpdateServer(store_, installRoot_);
  customerCode_ = CustomerCode(store_, installRoot_);
  packageLimits = PackageLimits(store_, installRoot_, packageLimits);
  if (installRoot_ == SettingsRoot::CurrentUser)
    SyncMachineVersions(store_, products_);
  // Each product is recovered before it is queried; a product whose recovery failed is still
  // queried, but verify() shows its row as an error.
  for (InstalledProduct& p : products_) {
    recoverInterrupted(p);
    queryUpdateServer(p);
  }
}

// Only a failed recovery is recorded. Problem gets the fault text, which verify() counts as
// unsound, and update() skips the product because its row shows the error text instead of a
// version.
void UpdateRun::recoverInterrupted(InstalledProduct& product) {
  // Every run first makes each product wholly old or wholly new again.
  const UpdateOutcome recovered = RecoverProduct(product);
  if (recovered.fault == UpdateFault::None)
    return;
  product.Problem = FaultText(recovered, texts_, product.Folder);
  view_.productProblem(product, product.Problem);
}

// An abort during loading returns before rows_ is rebuilt, while products_ has already been
// reloaded.
void UpdateRun::verify() {
  if (running_)
    return;
  Running running(running_);
  aborted_ = false;
  view_.showStatus(text(message::installer::kVerifying));
  loadInstalledProducts();
  if (aborted_)
    return;

  rows_.clear();
  bool queryFailed = false, notUnderstood = false, unsound = false;
  if (products_.empty())
    view_.showBox(BoxKind::Warning, text(message::installer::kUpdaterCaption),
                  text(message::installer::kNoProductInstalled));
  for (InstalledProduct& p : products_) {
    queryFailed = queryFailed || p.QueryFailed;
    notUnderstood = notUnderstood || p.NotUnderstood;
    unsound = unsound || !p.Problem.isEmpty();
    UpdateRow row;
    row.Product = p.ProductName;
    row.Current = p.CurrentVersion;
    // Whether the server named a package is taken before the prefix is added, since afterwards
    // DownloadPath is never empty.
    const bool named = !p.DownloadPath.isEmpty();
    p.DownloadPath = QStringLiteral("/atualizacao/") + p.DownloadPath;
    if (!p.Problem.isEmpty()) {
      row.Available = text(message::installer::kError);
    } else if (named) {
      row.Available = p.AvailableVersion;
      if (setup::CompareVersions(p.CurrentVersion, p.AvailableVersion) ==
          setup::VersionOrder::FirstOlder) {
        row.Size = p.SizeText;
        row.Checked = true;
      }
    } else {
      row.Available = text(message::installer::kWithoutUpdate);
    }
    // rows_ and products_ stay index-aligned; update() and the window's check handler both rely on
    // it.
    rows_.push_back(row);
  }
  view_.showRows(rows_);
  view_.showStatus(text(message::installer::kVerificationDone));

  // Whatever could not be checked keeps the next check due.
  if (unsound) {
    // The box lists one "name: cause" line per product with a Problem.
    view_.showStatus(text(message::installer::kVerificationFailed));
    QStringList problems;
    for (const InstalledProduct& p : products_)
      if (!p.Problem.isEmpty())
        problems.append(p.ProductName + QStringLiteral(": ") + p.Problem);
    view_.showBox(BoxKind::Error, text(message::installer::kError),
                  problems.join(QLatin1Char('\n')));
  }
  // A connection failure is named in preference to a not-understood answer when both happened;
  // either leaves the next check unscheduled.
  if (queryFailed || notUnderstood) {
    view_.showStatus(text(message::installer::kVerificationFailed));
    view_.showBox(BoxKind::Error, text(message::installer::kError),
                  text(queryFailed ? message::installer::kCannotConnect
                                   : message::installer::kNotAnUpdateAnswer));
  } else if (!unsound && !anyChecked()) {
    // The next check is moved only when every product was checked, none has a problem and no
    // update is offered; 15 is passed to ScheduleNextCheck as it is.
    const SettingsStatus scheduled = ScheduleNextCheck(store_, installRoot_, 15);
    view_.showBox(BoxKind::Information, text(message::installer::kUpdaterCaption),
                  text(message::installer::kNoUpdateAvailable));
    showUnscheduled(scheduled);
  }
}

// The message names the settings file that could not be written.
void UpdateRun::showUnscheduled(SettingsStatus scheduled) {
  if (scheduled == SettingsStatus::Ok)
    return;
  view_.showBox(BoxKind::Error, text(message::installer::kError),
                QStringLiteral("the next check date (Prox) cannot be written to ") +
                    store_.fileOf(installRoot_));
}

// The progress callback forwards each transfer step to the view; beforeReplace is passed on
// unchanged and is empty unless set.
UpdateOutcome UpdateRun::updateOne(InstalledProduct& product) {
  PackageUpdateContext context{
      store_,        installRoot_,
      http_,         server_,
      packageLimits, [this](qint64 received, qint64 total) {
                                 view_.showProgress(received, total); },
      beforeReplace};
  return UpdateProduct(product, context);
}

// The report carries the customer code, the product code and the new version, each encoded,
// separated by ";". Its reply and its success are ignored, so a failed report never changes the
// update's result.
void UpdateRun::sendReport(const InstalledProduct& product) {
  const QUrl url = ServerUrl(server_, QStringLiteral("/site/email.php?subject=10-UPDATE&body=") +
                                          Encoded(customerCode_) + QLatin1Char(';') +
                                          Encoded(QString::number(product.ProductCode)) +
                                          QLatin1Char(';') + Encoded(product.AvailableVersion));
  QByteArray ignored;
  http_.get(url, reportLimits, ignored);
}

void UpdateRun::update() {
  if (running_)
    return;
  Running running(running_);
  aborted_ = false;
  // Shows an empty gauge before any transfer has reported a size.
  view_.showProgress(0, -1);
  bool attempted = false, updated = false;
  // Stops at the shorter of rows_ and products_, and before the next product once aborted.
  for (size_t i = 0; i < rows_.size() && i < products_.size() && !aborted_; ++i) {
    InstalledProduct& p = products_[i];
    UpdateRow& row = rows_[i];
    // A row is taken only while it is checked and still shows the offered version. After an
    // attempt its Available holds a result text, so the product is not tried again until verify()
    // rebuilds the rows; error rows never match.
    if (!row.Checked || row.Available.compare(p.AvailableVersion, Qt::CaseInsensitive) != 0)
      continue;
    attempted = true;
    view_.showStatus(WithName(text(message::installer::kDownloading), p.ProductName));
    // A copy any user runs keeps its files in place.
    bool skip = false;
    // ProductRuns is asked again after each OK, so the user can close the program and go on; a
    // false answer skips this product only.
    while (!skip && setup::ProductRuns(processes_, p.WindowClass, p.Folder))
      skip = !view_.askToClose(
          text(message::installer::kUpdaterCaption),
          WithName(text(message::installer::kProductRunsLine1) + QLatin1Char(' ') +
                       text(message::installer::kProductRunsLine2),
                   p.ProductName));
    if (skip)
      continue;

    const UpdateOutcome outcome = updateOne(p);
    // The status stays on the product, where the summary below reads it.
    p.DownloadStatus = outcome.status;
    row.Available = text(ResultTextNumber(p.DownloadStatus));
    if (p.DownloadStatus == DownloadResult::Updated) {
      row.Checked = false;
      row.Current = p.AvailableVersion;
      updated = true;
      // The report is sent only for a product that was updated.
      sendReport(p);
    }
    view_.productDone(p, p.DownloadStatus, FaultText(outcome, texts_, p.Folder));
    view_.showRows(rows_);
    // CurrentVersion changes only after the view has been told, so productDone still sees the
    // product's version from before the update.
    if (p.DownloadStatus == DownloadResult::Updated)
      p.CurrentVersion = p.AvailableVersion;
  }
  view_.showProgress(-1, -1);
  // An aborted run ends without summary boxes and without moving the next check date.
  if (aborted_)
    return;

  // Scans every product's last DownloadStatus, not only those tried in this call. A write failure
  // gets the three-line text and other failures the two-line one.
  bool cannotWrite = false, otherFailure = false;
  for (const InstalledProduct& p : products_) {
    cannotWrite = cannotWrite || p.DownloadStatus == DownloadResult::CannotWrite;
    otherFailure = otherFailure || p.DownloadStatus == DownloadResult::NotFound ||
                   p.DownloadStatus == DownloadResult::Failed;
  }
  if (cannotWrite)
    view_.showBox(BoxKind::Error, text(message::installer::kError),
                  text(message::installer::kUpdateIncompleteLine1) + QLatin1Char(' ') +
                      text(message::installer::kUpdateIncompleteLine2) + QLatin1Char(' ') +
                      text(message::installer::kUpdateIncompleteLine3));
  else if (otherFailure)
    view_.showBox(BoxKind::Error, text(message::installer::kError),
                  text(message::installer::kUpdateIncompleteLine1) + QLatin1Char(' ') +
                      text(message::installer::kUpdateIncompleteLine2));

  // attempted was set before the running-product question, so a run whose every product was
  // skipped still schedules the next check and shows the download-failed status.
  if (attempted) {
    // A failed product stays due: the next check is moved only when every one succeeded.
    if (!cannotWrite && !otherFailure)
      showUnscheduled(ScheduleNextCheck(store_, installRoot_, 15));
    if (updated) {
      view_.showStatus(text(message::installer::kUpdateDone) + QLatin1Char('.'));
      view_.showBox(BoxKind::Information, text(message::installer::kUpdaterCaption),
                    text(message::installer::kUpdateDone) + QLatin1Char('!'));
    } else {
      view_.showStatus(text(message::installer::kDownloadFailed));
    }
  } else {
    // Reached when no row was both checked and still offering its version.
    view_.showBox(BoxKind::Warning, text(message::installer::kUpdaterCaption),
                  text(message::installer::kNoUpdateChosen));
  }
}

}  // namespace tvx::update
