#pragma once
// The updater's window: the installed products with the versions the server offers, Verify and
// Update, a status bar with the download's progress and gauge.
#include "maintenance/update/update_run.h"
#include "platform/settings_store.h"

#include <QMainWindow>
#include <QMap>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace tvx::update {

class TfrmUpdate : public QMainWindow, public UpdateView {
  Q_OBJECT

 public:
  TfrmUpdate(SettingsStore& store, SettingsRoot installRoot, UpdateRun::Texts texts,
             QWidget* parent = nullptr);
  ~TfrmUpdate() override;

  UpdateRun& run() { return *run_; }

  // Replaceable in tests: the message boxes and the running-product question.
  std::function<void(BoxKind, const QString& caption, const QString& text)> MessageBox;
  std::function<bool(const QString& caption, const QString& text)> AskOkCancel;

  QTreeWidget* ListView1;
  QPushButton* btnVerif;
  QPushButton* btnUpdate;
  QStatusBar* StatusBar1;
  QLabel* StatusPanel0;
  QLabel* StatusPanel1;
  QProgressBar* Gauge1;
  QLabel* pnlAguarde;
  QMenu* Atualizaes1;
  QAction* Verificar1;
  QAction* Atualizar1;
  QAction* Fechar1;
  QMenu* Opes1;
  QMenu* Lngua1;

  void ApplyTexts();
  void btnVerifClick();
  void btnUpdateClick();

  // UpdateView
  void showStatus(const QString& text) override;
  void showRows(const std::vector<UpdateRow>& rows) override;
  void showProgress(qint64 received, qint64 total) override;
  void showBox(BoxKind kind, const QString& caption, const QString& text) override;
  bool askToClose(const QString& caption, const QString& text) override;
  void productDone(const Tipo_Programas& product, int status, const QString& cause) override;
  void productProblem(const Tipo_Programas& product, const QString& cause) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Verify, Update, the list and Close are off while a run works.
  void setRunning(bool running);
  void showWait(bool shown);
  void finishRun();

  UpdateRun::Texts texts_;
  std::unique_ptr<UpdateRun> run_;
  bool closeRequested_ = false;
  bool fillingList_ = false;
  QMap<QString, QString> causes_;  // by product: why its last update or check failed
};

}  // namespace tvx::update
