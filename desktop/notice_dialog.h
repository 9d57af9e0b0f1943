#pragma once

#include <QDialog>

#include <functional>

class QLabel;

namespace tvx {

// The small borderless form a run works under. The run starts once, when the
// form is first shown, and the form closes when the run is over; until then
// the user cannot close it.
class RunNoticeDialog : public QDialog {
  Q_OBJECT
 public:
  RunNoticeDialog(const QString& message, std::function<void()> run, QWidget* parent = nullptr);

  bool isRunning() const { return running_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void run();

  QLabel* messageLabel_;
  std::function<void()> run_;
  bool started_ = false;
  bool running_ = false;
};

}  // namespace tvx
