#pragma once
// The installer's one window: welcome and language, install folder, shortcut places, program
// group, handheld users and summary, then the install run's success or failure page. Every
// text comes from the installer language file and is set again when the language changes.
#include "setup/install_launch.h"
#include "setup/install_pages.h"
#include "setup/install_start.h"

#include <QDialog>
#include <QMessageBox>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace tvx::setup {

class TforInst : public QDialog {
  Q_OBJECT
 public:
  // Takes a start-up that ended Ready; `runInstall` carries out the install.
  TforInst(InstallerStart& start, RunInstall runInstall, QWidget* parent = nullptr);

  static constexpr int kWidth = 582;
  static constexpr int kHeight = 494;
  static constexpr int kBannerHeight = 70;

  QStackedWidget* PageControl1;
  QWidget* panImagem;
  QLabel* Image4;
  QLabel* Image1;
  QLabel* Image2;
  QLabel* Image3;
  // welcome
  QLabel* lblWelcome;
  QLabel* lblWelcome2;
  QLabel* lblHotSync;
  QLabel* lblIdioma;
  QComboBox* cbxIdioma;
  QPushButton* btnAvancar1;
  QPushButton* btnCancelar1;
  // install folder
  QLabel* stDiretorio;
  QLabel* lblDiretorio;
  QLabel* lblDirInst;
  QLineEdit* Edit1;
  QPushButton* btnBrowse;
  QLabel* lblEspacoReq;
  QLabel* lblEspacoDisp;
  QPushButton* btnVoltar1;
  QPushButton* btnAvancar2;
  QPushButton* btnCancelar2;
  // shortcut places
  QLabel* stAtalhos;
  QLabel* lblLocaisAtalhos;
  QLabel* lblAtalhos;
  QCheckBox* chkDesktop;
  QCheckBox* chkIniciar;
  QCheckBox* chkProgramas;
  QPushButton* btnVoltar4;
  QPushButton* btnAvancar5;
  QPushButton* btnCancelar5;
  // program group
  QLabel* stGrupo;
  QLabel* lblGrupo;
  QLabel* lblNewGroup;
  QLineEdit* Edit2;
  QLabel* lblGrupos;
  QComboBox* ComboBox2;
  QPushButton* btnVoltar2;
  QPushButton* btnAvancar3;
  QPushButton* btnCancelar3;
  // handheld users
  QLabel* stUsers;
  QLabel* lblUser;
  QLabel* lblUsersSelec;
  QListWidget* CheckListBox2;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* btnVoltar3;
  QPushButton* btnAvancar4;
  QPushButton* btnCancelar4;
  // summary
  QLabel* stConfirma;
  QLabel* lblConfirma;
  QWidget* Panel5;
  QPlainTextEdit* Memo1;
  QProgressBar* AbMeter1;
  QPushButton* btnVoltar7;
  QPushButton* BitBtn17;
  QPushButton* btnCancelar8;
  // success
  QLabel* lblSucesso;
  QWidget* panPassos;
  QLabel* lblPassosAbaixo;
  QLabel* lblPassos;
  QPushButton* btnConclur;
  // failure
  QLabel* lblFalha;
  QPushButton* btnVoltar8;
  QPushButton* btnCancelar9;

  // Message boxes go through here, so tests can answer them.
  using MessageBox = std::function<QMessageBox::StandardButton(
      QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text,
      QMessageBox::StandardButtons buttons)>;
  MessageBox messageBox;
  // The folder dialog: the chosen folder, empty when none was chosen.
  std::function<QString(const QString& startFolder)> chooseFolder;
  // Opening the maker's web address.
  std::function<void()> openWebSite;

  WizardPage page() const;
  const InstallState& state() const { return start_.state; }
  // The last run's outcome; the program's exit code follows it.
  std::optional<InstallOutcome> outcome() const { return outcome_; }

 public slots:
  void cbxIdiomaChange();
  void btnAvancar1Click();
  void btnBrowseClick();
  void btnAvancar2Click();
  void btnAvancar5Click();
  void ComboBox2Change();
  void btnAvancar3Click();
  void Button1Click();
  void Button2Click();
  void btnAvancar4Click();
  void goBack();
  void btnCancelar1Click();
  void BitBtn17Click();
  void btnConclurClick();
  void Image1Click();

  void ApplyLanguage();
  void BuildSummary();
  void RemoveTempFiles();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Escape would close the dialog past the cancel question.
  void reject() override;

 private:
  void FormActivate();
  void TabSheet7Show();
  void showPage(WizardPage page, bool remember = true);
  void showBanner(bool shown);
  void setRunButtonsEnabled(bool enabled);
  QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString& caption,
                                  const QString& text, QMessageBox::StandardButtons buttons);

  InstallerStart& start_;
  RunInstall runInstall_;
  // Panel5 above the progress bar; the run uncovers the bar.
  QStackedWidget* summaryCover_ = nullptr;
  QList<WizardPage> history_;
  bool running_ = false;
  bool closeWithoutQuestion_ = false;
  bool activated_ = false;
  std::optional<InstallOutcome> outcome_;
  QStringList statusTexts_;
  QString invalidFolderText_;
  QString errorCaption_;
  QString rebootText_;
  QString cancelQuestion_;
  QString anotherCopyText_;
};

// The restart notice the program creates and never shows.
class TForReboot : public QDialog {
  Q_OBJECT
 public:
  explicit TForReboot(QWidget* parent = nullptr);
};

// The side picture of the welcome, success and failure pages, and the banner, drawn by us.
QPixmap InstallerSidePicture();
QPixmap InstallerBanner();

}  // namespace tvx::setup
