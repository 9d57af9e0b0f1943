#pragma once
// The updater's two runs, Verify and Update, apart from how they are shown: the window and
// the silent mode both drive this and show what it reports through UpdateView.
#include "maintenance/update/installed_products.h"
#include "maintenance/update/package_update.h"
#include "platform/http.h"
#include "platform/process_control.h"
#include "platform/settings_store.h"

#include <QString>

#include <functional>
#include <vector>

namespace tvx::update {

enum class BoxKind { Information, Warning, Error };

// One list row: the product, then the available version (or a result text), the current
// version and the size.
struct UpdateRow {
  QString Product;
  QString Available;
  QString Current;
  QString Size;
  bool Checked = false;
};

class UpdateView {
 public:
  virtual ~UpdateView() = default;
  virtual void showStatus(const QString& text) = 0;  // status panel 0
  virtual void showRows(const std::vector<UpdateRow>& rows) = 0;
  // A download's progress; `received` < 0 clears it.
  virtual void showProgress(qint64 received, qint64 total) = 0;
  virtual void showBox(BoxKind kind, const QString& caption, const QString& text) = 0;
  // The running-product question: true for OK (look again), false for Cancel (skip it).
  virtual bool askToClose(const QString& caption, const QString& text) = 0;
  // A product's update ended with `status`; `cause` tells a failure's cause (empty on success).
  virtual void productDone(const InstalledProduct& /*product*/, DownloadResult /*status*/,
                           const QString& /*cause*/) {}
  // A product that cannot be checked or updated now, and why.
  virtual void productProblem(const InstalledProduct& /*product*/, const QString& /*cause*/) {}
  // The server could not be asked about a product, and why.
  virtual void checkFailed(const InstalledProduct& /*product*/, const QString& /*cause*/) {}
};

class UpdateRun {
 public:
  using Texts = std::function<QString(int number)>;

  UpdateRun(SettingsStore& store, SettingsRoot installRoot, UpdateView& view, Texts texts);

  // Algorithms of the two buttons. Neither runs while the other does.
  void verify();
  void update();
  // Asks the running download to stop; the product is rolled back and no further one starts.
  void abort();
  bool running() const { return running_; }
  bool anyChecked() const;

  void setChecked(size_t row, bool checked);
  const std::vector<UpdateRow>& rows() const { return rows_; }
  const std::vector<InstalledProduct>& products() const { return products_; }

  // Limits of the tracker query, the package and the report (shortened by tests).
  HttpLimits queryLimits{15000, 30000, 30000, kMaxAnswerBytes};
  // The package's whole transfer and minimum rate; the settings may set others.
  HttpLimits packageLimits{15000, 30000, 3600 * 1000, kMaxPackageBytes, false, 1024, 30000};
  HttpLimits reportLimits{10000, 10000, 10000, kMaxAnswerBytes};
  // Passed on to each product's update (tests).
  std::function<bool(const QString& relativePath)> beforeReplace;

 private:
  void loadInstalledProducts();
  void recoverInterrupted(InstalledProduct& product);
  void queryUpdateServer(InstalledProduct& product);
  void sendReport(const InstalledProduct& product);
  // Names a next check date that could not be written (nothing when `scheduled` is Ok).
  void showUnscheduled(SettingsStatus scheduled);
  UpdateOutcome updateOne(InstalledProduct& product);
  QString text(int number) const { return texts_(number); }

  SettingsStore& store_;
  SettingsRoot installRoot_;
  UpdateView& view_;
  Texts texts_;
  Http http_;
  ProcessControl processes_;
  QString server_;
  QString customerCode_;
  std::vector<InstalledProduct> products_;
  std::vector<UpdateRow> rows_;
  bool running_ = false;
  bool aborted_ = false;
};

}  // namespace tvx::update
