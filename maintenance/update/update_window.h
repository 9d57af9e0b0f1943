#pragma once
// The updater's window: the installed products with the versions the server offers, Verify and
// Update, a status bar with the download's progress and gauge.
#include "maintenance/update/update_run.h"
#include "platform/settings_store.h"

#include <QMainWindow>
#include <QMap>

#include <functional>
#include <memory>
#include <utility>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace tvx::update {

class UpdateWindow : public QMainWindow, public UpdateView {
  Q_OBJECT

 public:
  UpdateWindow(SettingsStore& store, SettingsRoot installRoot, UpdateRun::Texts texts,
               QWidget* parent = nullptr);
  ~UpdateWindow() override;

  UpdateRun& run() { return *run_; }

  // Replaceable in tests: the message boxes and the running-product question.
  using MessageBox = std::function<void(BoxKind, const QString& caption, const QString& text)>;
  using CloseQuestion = std::function<bool(const QString& caption, const QString& text)>;
  void setMessageBox(MessageBox messageBox) { messageBox_ = std::move(messageBox); }
  void setCloseQuestion(CloseQuestion question) { askOkCancel_ = std::move(question); }

 public slots:
  void checkForUpdates();
  void installUpdates();

 public:
  // UpdateView
  void showStatus(const QString& text) override;
  void showRows(const std::vector<UpdateRow>& rows) override;
  void showProgress(qint64 received, qint64 total) override;
  void showBox(BoxKind kind, const QString& caption, const QString& text) override;
  bool askToClose(const QString& caption, const QString& text) override;
  void productDone(const InstalledProduct& product, DownloadResult status,
                   const QString& cause) override;
  void productProblem(const InstalledProduct& product, const QString& cause) override;
  void checkFailed(const InstalledProduct& product, const QString& cause) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void applyTexts();
  // Verify, Update, the list and Close are off while a run works.
  void setRunning(bool running);
  void showWait(bool shown);
  void finishRun();

  UpdateRun::Texts texts_;
  MessageBox messageBox_;
  CloseQuestion askOkCancel_;
  std::unique_ptr<UpdateRun> run_;
  bool closeRequested_ = false;
  bool fillingList_ = false;
  QMap<QString, QString> causes_;  // by product: why its last update or check failed
  // The controls, each named after its member without the mark (tests find them by it).
  QTreeWidget* productList_;
  QPushButton* verifyButton_;
  QPushButton* updateButton_;
  QStatusBar* statusLine_;
  QLabel* statusText_;
  QLabel* progressText_;
  QProgressBar* gauge_;
  QLabel* waitPanel_;
  QMenu* updatesMenu_;
  QAction* verifyAction_;
  QAction* updateAction_;
  QAction* closeAction_;
  QMenu* optionsMenu_;
  QMenu* languageMenu_;
};

}  // namespace tvx::update
