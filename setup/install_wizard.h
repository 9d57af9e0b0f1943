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
#include <utility>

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

class InstallWizard : public QDialog {
  Q_OBJECT
 public:
  // Takes a start-up that ended Ready; `runInstall` carries out the install.
  InstallWizard(InstallerStart& start, RunInstall runInstall, QWidget* parent = nullptr);

  static constexpr int kWidth = 582;
  static constexpr int kHeight = 494;
  static constexpr int kBannerHeight = 70;

  // Message boxes go through here, so tests can answer them.
  using MessageBox = std::function<QMessageBox::StandardButton(
      QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text,
      QMessageBox::StandardButtons buttons)>;
  void setMessageBox(MessageBox messageBox) { messageBox_ = std::move(messageBox); }
  // The folder dialog: the chosen folder, empty when none was chosen.
  using FolderChooser = std::function<QString(const QString& startFolder)>;
  void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
  // Opening the maker's web address.
  void setWebSiteOpener(std::function<void()> opener) { openWebSite_ = std::move(opener); }

  WizardPage page() const;
  const InstallState& state() const { return start_.state; }
  // The last run's outcome; the program's exit code follows it.
  std::optional<InstallOutcome> outcome() const { return outcome_; }

 public slots:
  void changeLanguage();
  void goToFolderPage();
  void browseForFolder();
  void acceptFolder();
  void acceptShortcutPlaces();
  void takeChosenGroup();
  void acceptGroup();
  void checkAllUsers();
  void uncheckAllUsers();
  void acceptUsers();
  void goBack();
  void cancel();
  void install();
  void finish();
  void openMakerWebSite();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Escape would close the dialog past the cancel question.
  void reject() override;

 private:
  void applyLanguage();
  void buildSummary();
  void removeTempFiles();
  void checkHandheldSync();
  void showHandheldSteps();
  void showPage(WizardPage page, bool remember = true);
  void showBanner(bool shown);
  void setRunButtonsEnabled(bool enabled);
  QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString& caption,
                                  const QString& text, QMessageBox::StandardButtons buttons);

  InstallerStart& start_;
  RunInstall runInstall_;
  MessageBox messageBox_;
  FolderChooser chooseFolder_;
  std::function<void()> openWebSite_;

  // The controls, each named after its member without the mark (tests find them by it).
  QStackedWidget* pages_;
  QWidget* banner_;
  QLabel* bannerPicture_;
  QLabel* welcomePicture_;
  QLabel* successPicture_;
  QLabel* failurePicture_;
  // welcome
  QLabel* welcomeTitle_;
  QLabel* welcomeText_;
  QLabel* handheldNote_;
  QLabel* languageLabel_;
  QComboBox* languageBox_;
  QPushButton* welcomeNext_;
  QPushButton* welcomeCancel_;
  // install folder
  QLabel* folderTitle_;
  QLabel* folderText_;
  QLabel* folderLabel_;
  QLineEdit* folderEdit_;
  QPushButton* browseButton_;
  QLabel* spaceRequiredLabel_;
  QLabel* spaceAvailableLabel_;
  QPushButton* folderBack_;
  QPushButton* folderNext_;
  QPushButton* folderCancel_;
  // shortcut places
  QLabel* shortcutsTitle_;
  QLabel* shortcutsText_;
  QLabel* shortcutsLabel_;
  QCheckBox* desktopBox_;
  QCheckBox* startMenuBox_;
  QCheckBox* programGroupBox_;
  QPushButton* shortcutsBack_;
  QPushButton* shortcutsNext_;
  QPushButton* shortcutsCancel_;
  // program group
  QLabel* groupTitle_;
  QLabel* groupText_;
  QLabel* newGroupLabel_;
  QLineEdit* groupEdit_;
  QLabel* groupsLabel_;
  QComboBox* groupsBox_;
  QPushButton* groupBack_;
  QPushButton* groupNext_;
  QPushButton* groupCancel_;
  // handheld users
  QLabel* usersTitle_;
  QLabel* usersLabel_;
  QLabel* usersText_;
  QListWidget* usersList_;
  QPushButton* checkAllButton_;
  QPushButton* uncheckAllButton_;
  QPushButton* usersBack_;
  QPushButton* usersNext_;
  QPushButton* usersCancel_;
  // summary
  QLabel* summaryTitle_;
  QLabel* summaryText_;
  QWidget* summaryPanel_;
  QPlainTextEdit* summaryMemo_;
  QProgressBar* progressBar_;
  QPushButton* summaryBack_;
  QPushButton* installButton_;
  QPushButton* summaryCancel_;
  // success
  QLabel* successTitle_;
  QWidget* handheldSteps_;
  QLabel* handheldStepsLabel_;
  QLabel* handheldStepsText_;
  QPushButton* finishButton_;
  // failure
  QLabel* failureTitle_;
  QPushButton* failureBack_;
  QPushButton* failureCancel_;

  // summaryPanel_ above the progress bar; the run uncovers the bar.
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
class RestartNotice : public QDialog {
  Q_OBJECT
 public:
  explicit RestartNotice(QWidget* parent = nullptr);
};

// The side picture of the welcome, success and failure pages, and the banner, drawn by us.
QPixmap InstallerSidePicture();
QPixmap InstallerBanner();

}  // namespace tvx::setup
