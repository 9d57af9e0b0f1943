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

// The window's pages, in the order they are stacked.
enum class UninstallPage { Confirm, Success, Failure };

class UninstallWindow : public QDialog {
  Q_OBJECT
 public:
  // Takes what OpenUninstall found; `makeRun` builds the removal over it (tests pass fakes).
  UninstallWindow(UninstallStart start, SettingsStore& settings, UninstallSystem system,
                  QWidget* parent = nullptr);

  UninstallPage page() const;
  // Ticks "remove my drawings and settings" beforehand, as --remove-user-data asks.
  void setRemoveUserData(bool remove);
  // What stayed after the last removal, for standard error.
  const QStringList& left() const { return left_; }

 public slots:
  void removeProduct();
  void cancel();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QString text(int id) const;
  void showPage(UninstallPage page);

  UninstallStart start_;
  SettingsStore& settings_;
  UninstallSystem system_;
  // The controls, each named after its member without the mark (tests find them by it).
  QStackedWidget* pages_;
  QLabel* confirmPicture_;
  QLabel* successPicture_;
  QLabel* failurePicture_;
  QLabel* confirmTitle_;
  QLabel* confirmText_;
  QCheckBox* removeUserDataBox_;
  QProgressBar* progressBar_;
  QPushButton* removeButton_;
  QPushButton* confirmCancel_;
  QLabel* successTitle_;
  QPushButton* finishButton_;
  QLabel* failureTitle_;
  // On the failure page: what stayed and why, one line each.
  QPlainTextEdit* leftList_;
  QPushButton* failureCancel_;
  bool running_ = false;
  QStringList left_;
};

// The side picture of the three pages, drawn by us.
QPixmap UninstallPicture();

}  // namespace tvx
