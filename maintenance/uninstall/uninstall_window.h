#pragma once
// The uninstaller's window: confirmation, success and failure pages.
#include "maintenance/uninstall/uninstall_start.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace tvx {

class TForm1 : public QDialog {
  Q_OBJECT
 public:
  // Takes what OpenUninstall found; `makeRun` builds the removal over it (tests pass fakes).
  TForm1(UninstallStart start, SettingsStore& settings, UninstallSystem system,
         QWidget* parent = nullptr);

  QStackedWidget* PageControl1;
  QLabel* Image1;
  QLabel* Image2;
  QLabel* Image3;
  QLabel* stConfirma;
  QLabel* lblConfirma;
  QCheckBox* removeUserDataBox;
  QProgressBar* ProgressBar1;
  QPushButton* BitBtn17;
  QPushButton* btnCancelar8;
  QLabel* lblSucesso;
  QPushButton* btnConclur;
  QLabel* lblFalha;
  // On the failure page: what stayed and why, one line each.
  QPlainTextEdit* leftList;
  QPushButton* btnCancelar9;

  // What stayed after the last removal, for standard error.
  const QStringList& left() const { return left_; }

 public slots:
  void BitBtn17Click();
  void btnCancelar1Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QString text(int id) const;

  UninstallStart start_;
  SettingsStore& settings_;
  UninstallSystem system_;
  bool running_ = false;
  QStringList left_;
};

// The side picture of the three pages, drawn by us.
QPixmap UninstallPicture();

}  // namespace tvx
