/*
 * Runs an update without a window. SilentView drops the status, row and progress calls, writes
 * message texts and one tab-separated line per product to out, and writes causes and errors to
 * err. It remembers whether anything failed, and RunSilently turns that into the exit code after
 * verify and, when some row is checked, update.
 */
#include "maintenance/update/silent_run.h"

namespace tvx::update {
namespace {

class SilentView : public UpdateView {
 public:
  SilentView(QTextStream& out, QTextStream& err, UpdateRun::Texts texts)
      : out_(out), err_(err), texts_(std::move(texts)) {}

  void showStatus(const QString&) override {}
  void showRows(const std::vector<UpdateRow>&) override {}
  void showProgress(qint64, qint64) override {}
  void showBox(BoxKind kind, const QString&, const QString& text) override {
    // Once set, failed_ stays true for the rest of the run.
    failed_ = failed_ || kind == BoxKind::Error;
    out_ << text << Qt::endl;
    if (kind == BoxKind::Error)
      err_ << "tvxupdate: " << text << Qt::endl;
  }
  bool askToClose(const QString&, const QString& text) override {
    out_ << text << Qt::endl;
    // Never closing a running product makes the run skip it.
    return false;
  }
  // The check's error message follows; its cause is told here.
  void checkFailed(const InstalledProduct& p, const QString& cause) override {
    err_ << "tvxupdate: " << p.ProductName << ": " << cause << Qt::endl;
  }
  // Told in the check's error message.
  void productProblem(const InstalledProduct&, const QString&) override { failed_ = true; }
  void productDone(const InstalledProduct& p, DownloadResult status,
                   const QString& cause) override {
    if (!cause.isEmpty())
      err_ << "tvxupdate: " << p.ProductName << ": " << cause << Qt::endl;
    QString result = texts_(ResultTextNumber(status));
    // A result without a text in the language file shows its number instead, such as "2".
    if (result.isEmpty())
      result = QString::number(static_cast<int>(status));
    out_ << p.ProductName << '\t' << p.CurrentVersion << '\t' << p.AvailableVersion << '\t'
         << result << Qt::endl;
    // An updated product may still name a step that failed after its files were placed.
    failed_ = failed_ || status != DownloadResult::Updated || !cause.isEmpty();
  }
  bool failed() const { return failed_; }

 private:
  QTextStream& out_;
  QTextStream& err_;
  UpdateRun::Texts texts_;
  bool failed_ = false;
};

}  // namespace

int RunSilently(SettingsStore& store, SettingsRoot installRoot, UpdateRun::Texts texts,
                QTextStream& out, QTextStream& err,
                const std::function<void(UpdateRun&)>& adjust) {
  SilentView view(out, err, texts);
  UpdateRun run(store, installRoot, view, texts);
  // adjust gets the run before verify, so settings it changes already apply to the check.
  if (adjust)
    adjust(run);
  run.verify();
  // With no checked row, update is not called and only failures from verify count toward the exit
  // code.
  if (run.anyChecked())
    run.update();
  return view.failed() ? 1 : 0;
}

}  // namespace tvx::update
