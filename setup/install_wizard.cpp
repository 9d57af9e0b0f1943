/*
 * Leads the user through the install in a dialog of stacked pages: welcome with the language
 * choice, install folder, shortcut places, program group, handheld users and summary, then success
 * or failure. Each page's forward button checks its controls and writes the choice into
 * start_.state before showPage moves on, pushing the page it leaves onto history_ for the Back
 * buttons. install() hands that state to runInstall_ with hooks for status lines, progress and the
 * "close the running product" question, then picks the closing page from the outcome. Every
 * visible text comes from applyLanguage, which runs again whenever the language box changes, and
 * message boxes, the folder dialog and the web site go through the stored functions messageBox_,
 * chooseFolder_ and openWebSite_.
 */
#include "setup/install_wizard.h"

#include "engine/message_numbers.h"
#include "platform/shell.h"
#include "setup/common/setup_language.h"
#include "setup/install_folder_policy.h"
#include "ui/control_names.h"
#include "ui/icons.h"
#include "ui/screen.h"
#include "ui/texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <unistd.h>

namespace tvx::setup {

namespace {

// Width of the side picture on the welcome, success and failure pages; its height is the wizard
// height less the banner height, and both the painted pixmap and the label that shows it use these
// sizes.
constexpr int kPictureWidth = 164;

// A word-wrapped label, bold when asked, as used for page titles; the parent makes Qt own it until
// a layout takes it.
QLabel* TextLabel(QWidget* parent, bool bold = false) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

// The leading stretch pushes the buttons to the right edge, in the order given.
QHBoxLayout* ButtonRow(const QList<QPushButton*>& buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* b : buttons)
    row->addWidget(b);
  return row;
}

// A page with the side picture: the welcome, success and failure pages.
QWidget* PicturePage(QLabel* picture, QVBoxLayout*& column) {
  // The page is made without a parent; pages_->addWidget takes it over.
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, 0, 8, 8);
  // These pages run without the banner, and showBanner shrinks the window by the banner height, so
  // the picture fills exactly the height left.
  picture->setFixedSize(kPictureWidth, InstallWizard::kHeight - InstallWizard::kBannerHeight);
  picture->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  row->addWidget(picture, 0, Qt::AlignTop);
  // The column comes back through the reference so the caller can add the page's title, texts and
  // buttons beside the picture.
  column = new QVBoxLayout;
  column->setContentsMargins(8, 12, 0, 0);
  row->addLayout(column, 1);
  return page;
}

// A page under the banner: its title, then its controls.
QWidget* BannerPage(QLabel* title, QVBoxLayout*& column) {
  // Unlike PicturePage, the column here is the page's own layout, and the title is always its
  // first widget.
  auto* page = new QWidget;
  column = new QVBoxLayout(page);
  column->setContentsMargins(16, 8, 8, 8);
  column->addWidget(title);
  return page;
}

// Reads each text number in turn and puts one space after each; for two texts "A" and "B" the
// result is "A B ", or "A B" when trailingBlank is false and chop drops the last space. An empty
// list gives an empty string, which chop leaves as is.
QString Joined(std::initializer_list<int> numbers, bool trailingBlank = true) {
  QString out;
  for (const int n : numbers)
    out += ReadLanguageText(n) + u' ';
  if (!trailingBlank)
    out.chop(1);
  return out;
}

}  // namespace

// Paints a vertical gradient over the whole picture and puts the 128-pixel product picture 40
// pixels down, centred across: (164 - 128) / 2 = 18 pixels from the left.
QPixmap InstallerSidePicture() {
  const int height = InstallWizard::kHeight - InstallWizard::kBannerHeight;
  QPixmap picture(kPictureWidth, height);
  QPainter p(&picture);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
  sky.setColorAt(1, QColor(0x9d, 0xc3, 0xe6));
  p.fillRect(picture.rect(), sky);
  p.drawPixmap((kPictureWidth - 128) / 2, 40, ProductPicture(128));
  return picture;
}

// The banner spans the full wizard width with a left-to-right gradient and the 56-pixel product
// picture at 10, 7.
QPixmap InstallerBanner() {
  QPixmap banner(InstallWizard::kWidth, InstallWizard::kBannerHeight);
  QPainter p(&banner);
  QLinearGradient band(0, 0, InstallWizard::kWidth, 0);
  band.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
  band.setColorAt(1, QColor(0xe8, 0xf0, 0xf8));
  p.fillRect(banner.rect(), band);
  p.drawPixmap(10, 7, ProductPicture(56));
  return banner;
}

// A small dialog with the 48-pixel product picture, the restart text in the current language and
// an OK button that accepts it.
RestartNotice::RestartNotice(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("restartNotice"));
  auto* layout = new QHBoxLayout(this);
  auto* picture = new QLabel(this);
  picture->setPixmap(ProductPicture(48));
  layout->addWidget(picture);
  auto* column = new QVBoxLayout;
  column->addWidget(new QLabel(ReadLanguageText(message::installer::kRestartNeeded), this));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(ok);
  layout->addLayout(column);
}

InstallWizard::InstallWizard(InstallerStart& start, RunInstall runInstall, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      start_(start),
      runInstall_(std::move(runInstall)) {
  setObjectName(QStringLiteral("installWizard"));
  // Runs a modal QMessageBox owned by the given widget and returns the button clicked; ask()
  // always goes through this function.
  messageBox_ = [](QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                   const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
  };
  // Opens a directories-only dialog at the given folder and returns the first selected path, or an
  // empty string when the dialog is cancelled or nothing is selected, which browseForFolder takes
  // as no change.
  chooseFolder_ = [this](const QString& startFolder) {
    QFileDialog dialog(this, QStringLiteral("Tarvix"), startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // This label is a fixed string, not a language text, so applyLanguage never changes it.
    dialog.setLabelText(QFileDialog::LookIn,
                        QStringLiteral("Selecione o diret\u00f3rio de instala\u00e7\u00e3o"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
  };
  openWebSite_ = [] { Shell::openUrl(QUrl(QString::fromLatin1(kMakerWebSite))); };

  // The banner is a plain widget holding the banner picture at full width; showBanner hides and
  // shows it.
  banner_ = new QWidget(this);
  banner_->setFixedHeight(kBannerHeight);
  bannerPicture_ = new QLabel(banner_);
  bannerPicture_->setPixmap(InstallerBanner());
  bannerPicture_->setGeometry(0, 0, kWidth, kBannerHeight);
  // The three side pictures start without a parent; PicturePage puts them into a page layout. The
  // success and failure pictures get the welcome pixmap near the end of start-up.
  welcomePicture_ = new QLabel;
  welcomePicture_->setPixmap(InstallerSidePicture());
  successPicture_ = new QLabel;
  failurePicture_ = new QLabel;
  // Only the welcome and banner pictures show a hand cursor and are watched, so a click on either
  // opens the maker's web site through eventFilter.
  for (QLabel* picture : {welcomePicture_, bannerPicture_}) {
    picture->setCursor(Qt::PointingHandCursor);
    picture->installEventFilter(this);
  }

  // Buttons start without text; applyLanguage names them all.
  auto button = [this] { return new QPushButton(this); };
  pages_ = new QStackedWidget(this);
  // Each PicturePage or BannerPage call sets c to the column of the page being built.
  QVBoxLayout* c = nullptr;

  // welcome
  welcomeTitle_ = TextLabel(this, true);
  welcomeText_ = TextLabel(this);
  handheldNote_ = TextLabel(this);
  languageLabel_ = TextLabel(this);
  languageBox_ = new QComboBox(this);
  // The combo's index is handed as is to ChooseLanguage, so its items follow kLanguageNames in
  // order.
  for (const char16_t* name : kLanguageNames)
    languageBox_->addItem(QString::fromUtf16(name));
  welcomeNext_ = button();
  welcomeCancel_ = button();
  QWidget* welcome = PicturePage(welcomePicture_, c);
  c->addWidget(welcomeTitle_);
  c->addWidget(welcomeText_);
  c->addSpacing(8);
  c->addWidget(handheldNote_);
  c->addStretch(1);
  c->addWidget(languageLabel_);
  c->addWidget(languageBox_);
  c->addSpacing(12);
  c->addLayout(ButtonRow({welcomeNext_, welcomeCancel_}));
  // Pages go into pages_ in the order Welcome, Folder, Shortcuts, Group, Users, Summary, Success,
  // Failure; page() and showPage cast between the stack index and WizardPage, so this order has to
  // follow the enum's.
  pages_->addWidget(welcome);

  // install folder
  folderTitle_ = TextLabel(this, true);
  folderText_ = TextLabel(this);
  folderLabel_ = TextLabel(this);
  folderEdit_ = new QLineEdit(this);
  browseButton_ = button();
  spaceRequiredLabel_ = TextLabel(this);
  spaceAvailableLabel_ = TextLabel(this);
  // Both space labels start hidden.
  spaceRequiredLabel_->hide();
  spaceAvailableLabel_->hide();
  folderBack_ = button();
  folderNext_ = button();
  folderCancel_ = button();
  QWidget* folder = BannerPage(folderTitle_, c);
  c->addWidget(folderText_);
  c->addStretch(1);
  c->addWidget(folderLabel_);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folderEdit_, 1);
  folderRow->addWidget(browseButton_);
  c->addLayout(folderRow);
  c->addWidget(spaceRequiredLabel_);
  c->addWidget(spaceAvailableLabel_);
  c->addStretch(1);
  c->addLayout(ButtonRow({folderBack_, folderNext_, folderCancel_}));
  pages_->addWidget(folder);

  // shortcut places
  shortcutsTitle_ = TextLabel(this, true);
  shortcutsText_ = TextLabel(this);
  shortcutsLabel_ = TextLabel(this);
  desktopBox_ = new QCheckBox(this);
  startMenuBox_ = new QCheckBox(this);
  programGroupBox_ = new QCheckBox(this);
  shortcutsBack_ = button();
  shortcutsNext_ = button();
  shortcutsCancel_ = button();
  QWidget* shortcuts = BannerPage(shortcutsTitle_, c);
  c->addWidget(shortcutsText_);
  c->addStretch(1);
  c->addWidget(shortcutsLabel_);
  // All three places start checked; for a machine install the desktop box is unchecked and hidden
  // at start-up.
  for (QCheckBox* box : {desktopBox_, startMenuBox_, programGroupBox_}) {
    box->setChecked(true);
    c->addWidget(box);
  }
  c->addStretch(1);
  c->addLayout(ButtonRow({shortcutsBack_, shortcutsNext_, shortcutsCancel_}));
  pages_->addWidget(shortcuts);

  // program group
  groupTitle_ = TextLabel(this, true);
  groupText_ = TextLabel(this);
  newGroupLabel_ = TextLabel(this);
  // The default group name is replaced at start-up by state.groupName.
  groupEdit_ = new QLineEdit(QStringLiteral("Tarvix"), this);
  groupsLabel_ = TextLabel(this);
  groupsBox_ = new QComboBox(this);
  groupBack_ = button();
  groupNext_ = button();
  groupCancel_ = button();
  QWidget* group = BannerPage(groupTitle_, c);
  c->addWidget(groupText_);
  c->addWidget(newGroupLabel_);
  c->addWidget(groupEdit_);
  c->addWidget(groupsLabel_);
  c->addWidget(groupsBox_);
  c->addStretch(1);
  c->addLayout(ButtonRow({groupBack_, groupNext_, groupCancel_}));
  pages_->addWidget(group);

  // handheld users
  usersTitle_ = TextLabel(this, true);
  usersLabel_ = TextLabel(this);
  usersText_ = TextLabel(this);
  usersList_ = new QListWidget(this);
  // The "+" and "-" buttons check and uncheck every user in the list.
  checkAllButton_ = new QPushButton(QStringLiteral("+"), this);
  uncheckAllButton_ = new QPushButton(QStringLiteral("-"), this);
  usersBack_ = button();
  usersNext_ = button();
  usersCancel_ = button();
  QWidget* users = BannerPage(usersTitle_, c);
  c->addWidget(usersText_);
  c->addWidget(usersLabel_);
  auto* userRow = new QHBoxLayout;
  userRow->addWidget(usersList_, 1);
  auto* plusMinus = new QVBoxLayout;
  plusMinus->addWidget(checkAllButton_);
  plusMinus->addWidget(uncheckAllButton_);
  plusMinus->addStretch(1);
  userRow->addLayout(plusMinus);
  c->addLayout(userRow, 1);
  c->addLayout(ButtonRow({usersBack_, usersNext_, usersCancel_}));
  pages_->addWidget(users);

  // summary
  summaryTitle_ = TextLabel(this, true);
  summaryText_ = TextLabel(this);
  summaryPanel_ = new QWidget(this);
  summaryMemo_ = new QPlainTextEdit(summaryPanel_);
  // The memo only shows the summary buildSummary writes; the user cannot edit it.
  summaryMemo_->setReadOnly(true);
  auto* memoLayout = new QVBoxLayout(summaryPanel_);
  memoLayout->setContentsMargins(0, 0, 0, 0);
  memoLayout->addWidget(summaryMemo_);
  progressBar_ = new QProgressBar(this);
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  summaryBack_ = button();
  installButton_ = button();
  summaryCancel_ = button();
  QWidget* summary = BannerPage(summaryTitle_, c);
  c->addWidget(summaryText_);
  // The memo panel covers the progress bar until the run hides it.
  summaryCover_ = new QStackedWidget(this);
  summaryCover_->addWidget(summaryPanel_);
  // The progress bar sits alone on the cover's second page, centred by the stretches; install()
  // switches to it during the run and back afterwards.
  auto* meterPage = new QWidget(this);
  auto* meterLayout = new QVBoxLayout(meterPage);
  meterLayout->addStretch(1);
  meterLayout->addWidget(progressBar_);
  meterLayout->addStretch(1);
  summaryCover_->addWidget(meterPage);
  c->addWidget(summaryCover_, 1);
  c->addLayout(ButtonRow({summaryBack_, installButton_, summaryCancel_}));
  pages_->addWidget(summary);

  // success
  successTitle_ = TextLabel(this, true);
  // The handheld steps sit in their own widget so showHandheldSteps can hide them all at once.
  handheldSteps_ = new QWidget(this);
  handheldStepsLabel_ = TextLabel(handheldSteps_);
  handheldStepsText_ = TextLabel(handheldSteps_);
  auto* steps = new QVBoxLayout(handheldSteps_);
  steps->setContentsMargins(0, 12, 0, 0);
  steps->addWidget(handheldStepsLabel_);
  steps->addWidget(handheldStepsText_);
  finishButton_ = button();
  QWidget* success = PicturePage(successPicture_, c);
  c->addWidget(successTitle_);
  c->addWidget(handheldSteps_);
  c->addStretch(1);
  c->addLayout(ButtonRow({finishButton_}));
  pages_->addWidget(success);

  // failure
  failureTitle_ = TextLabel(this, true);
  failureBack_ = button();
  failureCancel_ = button();
  QWidget* failure = PicturePage(failurePicture_, c);
  c->addWidget(failureTitle_);
  c->addStretch(1);
  c->addLayout(ButtonRow({failureBack_, failureCancel_}));
  pages_->addWidget(failure);

  // No margins and no spacing, so hiding the banner frees exactly its height, which is what
  // showBanner takes off the window.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(banner_);
  layout->addWidget(pages_, 1);

  // QComboBox::activated fires only on a user choice, not on setCurrentIndex, so start-up calls
  // changeLanguage itself.
  connect(languageBox_, &QComboBox::activated, this, &InstallWizard::changeLanguage);
  connect(welcomeNext_, &QPushButton::clicked, this, &InstallWizard::goToFolderPage);
  connect(browseButton_, &QPushButton::clicked, this, &InstallWizard::browseForFolder);
  connect(folderNext_, &QPushButton::clicked, this, &InstallWizard::acceptFolder);
  connect(shortcutsNext_, &QPushButton::clicked, this, &InstallWizard::acceptShortcutPlaces);
  connect(groupsBox_, &QComboBox::activated, this, &InstallWizard::takeChosenGroup);
  connect(groupNext_, &QPushButton::clicked, this, &InstallWizard::acceptGroup);
  connect(checkAllButton_, &QPushButton::clicked, this, &InstallWizard::checkAllUsers);
  connect(uncheckAllButton_, &QPushButton::clicked, this, &InstallWizard::uncheckAllUsers);
  connect(usersNext_, &QPushButton::clicked, this, &InstallWizard::acceptUsers);
  // Every Back button goes to goBack, which returns to the last remembered page.
  for (QPushButton* b :
       {folderBack_, shortcutsBack_, groupBack_, usersBack_, summaryBack_, failureBack_})
    connect(b, &QPushButton::clicked, this, &InstallWizard::goBack);
  // Every Cancel button only closes; closeEvent decides whether to ask first.
  for (QPushButton* b : {welcomeCancel_, folderCancel_, groupCancel_, usersCancel_,
                         shortcutsCancel_, summaryCancel_, failureCancel_})
    connect(b, &QPushButton::clicked, this, &InstallWizard::cancel);
  connect(installButton_, &QPushButton::clicked, this, &InstallWizard::install);
  connect(finishButton_, &QPushButton::clicked, this, &InstallWizard::finish);

  // Gives each control the object name listed beside it.
  NameControls({{pages_, "pages"},
                {banner_, "banner"},
                {bannerPicture_, "bannerPicture"},
                {welcomePicture_, "welcomePicture"},
                {successPicture_, "successPicture"},
                {failurePicture_, "failurePicture"},
                {welcomeText_, "welcomeText"},
                {welcomeTitle_, "welcomeTitle"},
                {handheldNote_, "handheldNote"},
                {languageLabel_, "languageLabel"},
                {languageBox_, "languageBox"},
                {welcomeNext_, "welcomeNext"},
                {welcomeCancel_, "welcomeCancel"},
                {folderTitle_, "folderTitle"},
                {folderText_, "folderText"},
                {folderLabel_, "folderLabel"},
                {folderEdit_, "folderEdit"},
                {browseButton_, "browseButton"},
                {spaceRequiredLabel_, "spaceRequiredLabel"},
                {spaceAvailableLabel_, "spaceAvailableLabel"},
                {folderBack_, "folderBack"},
                {folderNext_, "folderNext"},
                {folderCancel_, "folderCancel"},
                {shortcutsTitle_, "shortcutsTitle"},
                {shortcutsText_, "shortcutsText"},
                {shortcutsLabel_, "shortcutsLabel"},
                {desktopBox_, "desktopBox"},
                {startMenuBox_, "startMenuBox"},
                {programGroupBox_, "programGroupBox"},
                {shortcutsBack_, "shortcutsBack"},
                {shortcutsNext_, "shortcutsNext"},
                {shortcutsCancel_, "shortcutsCancel"},
                {groupTitle_, "groupTitle"},
                {groupsLabel_, "groupsLabel"},
                {groupText_, "groupText"},
                {newGroupLabel_, "newGroupLabel"},
                {groupEdit_, "groupEdit"},
                {groupsBox_, "groupsBox"},
                {groupBack_, "groupBack"},
                {groupNext_, "groupNext"},
                {groupCancel_, "groupCancel"},
                {usersTitle_, "usersTitle"},
                {usersText_, "usersText"},
                {usersLabel_, "usersLabel"},
                {usersList_, "usersList"},
                {checkAllButton_, "checkAllButton"},
                {uncheckAllButton_, "uncheckAllButton"},
                {usersBack_, "usersBack"},
                {usersNext_, "usersNext"},
                {usersCancel_, "usersCancel"},
                {summaryTitle_, "summaryTitle"},
                {summaryText_, "summaryText"},
                {summaryPanel_, "summaryPanel"},
                {summaryMemo_, "summaryMemo"},
                {progressBar_, "progressBar"},
                {summaryBack_, "summaryBack"},
                {installButton_, "installButton"},
                {summaryCancel_, "summaryCancel"},
                {successTitle_, "successTitle"},
                {handheldSteps_, "handheldSteps"},
                {handheldStepsLabel_, "handheldStepsLabel"},
                {handheldStepsText_, "handheldStepsText"},
                {finishButton_, "finishButton"},
                {failureTitle_, "failureTitle"},
                {failureBack_, "failureBack"},
                {failureCancel_, "failureCancel"}});

  // Start-up, as far as the window is concerned.
  InstallState& state = start_.state;
  // The existing program groups fill the combo, which then shows the state's group when it is
  // among them.
  groupsBox_->addItems(start_.programGroups);
  folderEdit_->setText(start_.previousFolder);
  groupEdit_->setText(state.groupName);
  if (const int at = groupsBox_->findText(state.groupName); at >= 0)
    groupsBox_->setCurrentIndex(at);
  // Each handheld user is checkable and starts checked.
  for (const QString& user : start_.handheldUsers) {
    auto* item = new QListWidgetItem(user, usersList_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  // The handheld note shows only when the state starts with handheld set.
  handheldNote_->setVisible(state.handheld);
  // A machine install puts no link on anyone's desktop: not offered, so never listed.
  if (start_.machineInstall) {
    desktopBox_->setChecked(false);
    desktopBox_->setVisible(false);
  }
  // The success and failure pages show the same side picture as the welcome page.
  successPicture_->setPixmap(welcomePicture_->pixmap());
  failurePicture_->setPixmap(welcomePicture_->pixmap());
  // Setting the index does not emit activated, so changeLanguage is called directly to choose the
  // language and fill in every text.
  languageBox_->setCurrentIndex(state.languageIndex);
  changeLanguage();
  // The first page is not remembered, so history_ starts empty.
  showPage(WizardPage::Welcome, false);
  *start_.raise = [this] {
    showNormal();
    raise();
    activateWindow();
  };
  // Centring comes after showPage, whose showBanner has already set the window's fixed size.
  CentreOnScreen(*this);
}

// The stack index read back as a WizardPage, relying on pages having been added in the enum's
// order.
WizardPage InstallWizard::page() const {
  return static_cast<WizardPage>(pages_->currentIndex());
}

QMessageBox::StandardButton InstallWizard::ask(QMessageBox::Icon icon, const QString& caption,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons) {
  return messageBox_(this, icon, caption, text, buttons);
}

void InstallWizard::showBanner(bool shown) {
  banner_->setVisible(shown);
  // With the banner the window is kHeight high; without it the banner height is taken off, while
  // the width stays kWidth.
  setFixedSize(kWidth, shown ? kHeight : kHeight - kBannerHeight);
}

// With remember set, the page being left is pushed onto history_ first; goBack passes false so
// that going back pushes nothing. Every forward button loses its default state and only the next
// page's one gets it, so Enter presses that page's forward button.
void InstallWizard::showPage(WizardPage next, bool remember) {
  if (remember)
    history_.append(page());
  pages_->setCurrentIndex(static_cast<int>(next));
  for (QPushButton* b : {welcomeNext_, folderNext_, shortcutsNext_, groupNext_, usersNext_,
                         installButton_, finishButton_})
    b->setDefault(false);
  switch (next) {
    case WizardPage::Welcome:
      welcomeNext_->setDefault(true);
      break;
    case WizardPage::Folder:
      folderNext_->setDefault(true);
      break;
    case WizardPage::Shortcuts:
      shortcutsNext_->setDefault(true);
      break;
    case WizardPage::Group:
      groupNext_->setDefault(true);
      break;
    case WizardPage::Users:
      usersNext_->setDefault(true);
      break;
    case WizardPage::Summary:
      // The summary is rebuilt each time its page shows, so choices changed after going back
      // appear in it.
      buildSummary();
      installButton_->setDefault(true);
      break;
    case WizardPage::Success:
      showHandheldSteps();
      finishButton_->setDefault(true);
      break;
    // The failure page sets no default button.
    case WizardPage::Failure:
      break;
  }
  // The banner shows only on the middle pages; the welcome, success and failure pages use the side
  // picture instead.
  showBanner(next != WizardPage::Welcome && next != WizardPage::Success &&
             next != WizardPage::Failure);
}

// The handheld check runs once, on the first show only.
void InstallWizard::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!activated_) {
    activated_ = true;
    checkHandheldSync();
  }
}

void InstallWizard::checkHandheldSync() {
  InstallState& state = start_.state;
  // Handheld use asked for while the synchronisation is not running is dropped, which changes the
  // pages PageAfterShortcuts and PageAfterGroup choose and hides the steps on the success page.
  if (state.handheld && !state.syncRunning)
    state.handheld = false;
}

void InstallWizard::showHandheldSteps() {
  handheldSteps_->setVisible(start_.state.handheld);
}

// Chooses the language for the combo's index in the state, then rewrites every text in it.
void InstallWizard::changeLanguage() {
  ChooseLanguage(start_.state, languageBox_->currentIndex());
  applyLanguage();
}

void InstallWizard::applyLanguage() {
  using namespace message::installer;
  // The product name comes from the rule file and is empty when none is loaded; named() puts it in
  // place of each "@", so "Install @" with product "Foo" reads "Install Foo".
  const QString name =
      start_.state.ruleFile ? start_.state.ruleFile->values().productName : QString();
  auto t = [](int n) { return ReadLanguageText(n); };
  auto named = [&](int n) { return t(n).replace(u'@', name); };

  setWindowTitle(QStringLiteral("  ") + named(kInstallTitle));
  installButton_->setText(t(kInstall));
  for (QPushButton* b : {welcomeNext_, folderNext_, groupNext_, usersNext_, shortcutsNext_})
    b->setText(t(kNext));
  for (QPushButton* b :
       {folderBack_, groupBack_, usersBack_, shortcutsBack_, summaryBack_, failureBack_})
    b->setText(t(kBack));
  for (QPushButton* b : {welcomeCancel_, folderCancel_, groupCancel_, usersCancel_,
                         shortcutsCancel_, summaryCancel_, failureCancel_})
    b->setText(t(kCancel));
  welcomeTitle_->setText(named(kWelcomeTitle));
  // The welcome text is five texts, with a blank line after the first and after the third.
  welcomeText_->setText(named(kWelcomeLine1) + QStringLiteral(" \n\n") + t(kWelcomeLine2) + u' ' +
                        t(kWelcomeLine3) + QStringLiteral(" \n\n") + t(kWelcomeLine4) + u' ' +
                        t(kWelcomeLine5) + u' ');
  languageLabel_->setText(Joined({kLanguageChoiceLine1, kLanguageChoiceLine2}));
  folderText_->setText(Joined({kFolderTextLine1, kFolderTextLine2, kFolderTextLine3}));
  groupText_->setText(Joined({kGroupTextLine1, kGroupTextLine2, kGroupTextLine3, kGroupTextLine4}));
  usersText_->setText(Joined({kUsersTextLine1, kUsersTextLine2}));
  shortcutsText_->setText(Joined({kShortcutsTextLine1, kShortcutsTextLine2}));
  summaryText_->setText(Joined({kSummaryTextLine1, kSummaryTextLine2, kSummaryTextLine3}, false));
  handheldNote_->setText(Joined({kHandheldNoteLine1, kHandheldNoteLine2, kHandheldNoteLine3,
                                 kHandheldNoteLine4, kHandheldNoteLine5}));
  spaceRequiredLabel_->setText(t(kSpaceRequired));
  spaceAvailableLabel_->setText(t(kSpaceAvailable));
  folderLabel_->setText(t(kFolderLabel));
  browseButton_->setText(t(kBrowse));
  newGroupLabel_->setText(t(kNewGroup));
  groupsLabel_->setText(t(kExistingGroup));
  usersLabel_->setText(t(kUsersLabel));
  shortcutsLabel_->setText(t(kShortcutsLabel));
  desktopBox_->setText(t(kDesktop));
  startMenuBox_->setText(t(kStartMenu));
  programGroupBox_->setText(t(kProgramGroup));
  folderTitle_->setText(t(kFolderTitle));
  groupTitle_->setText(t(kGroupTitle));
  shortcutsTitle_->setText(t(kShortcutsTitle));
  usersTitle_->setText(t(kUsersTitle));
  summaryTitle_->setText(t(kSummaryTitle));
  successTitle_->setText(t(kInstallSucceeded));
  finishButton_->setText(t(kDone));
  failureTitle_->setText(t(kInstallFailed));
  handheldStepsLabel_->setText(t(kHandheldStepsLine1) + u' ' + t(kHandheldStepsLine2));
  handheldStepsText_->setText(QStringLiteral("1- ") + t(kHandheldStepsLine3) + u' ' +
                              t(kHandheldStepsLine4) + QStringLiteral("\n2- ") +
                              t(kHandheldStepsLine5));
  // These texts are kept for the message boxes and the close question, so they follow the language
  // chosen last.
  invalidFolderText_ = t(kInvalidFolder);
  errorCaption_ = t(kError);
  rebootText_ = t(kRestartNeeded);
  cancelQuestion_ = named(kCancelInstallQuestion);
  anotherCopyText_ = (Joined({kProductRunningLine1, kProductRunningLine2})).replace(u'@', name);
  // Cleared first so a language change replaces the status texts instead of adding to them; entry
  // i holds text number kExtractingFiles + i, the mapping install()'s status function reads back.
  statusTexts_.clear();
  for (int n = kExtractingFiles; n <= kRemovingTempFiles; ++n)
    statusTexts_.append(t(n));
}

// The default folder is filled in only when the field is empty, so a previous folder or one typed
// before going back stays. state.ruleFile is dereferenced here, so the rule file has to be loaded
// by then.
void InstallWizard::goToFolderPage() {
  const InstallState& state = start_.state;
  if (folderEdit_->text().isEmpty())
    folderEdit_->setText(
        DefaultInstallFolder(state.rootFolder, state.ruleFile->values().folderName));
  showPage(WizardPage::Folder);
}

// An empty result means the dialog was cancelled and the field keeps its text; otherwise
// BrowsedFolder builds the field's text from the chosen folder and the rule's folder name.
void InstallWizard::browseForFolder() {
  const QString chosen = chooseFolder_(folderEdit_->text());
  if (!chosen.isEmpty())
    folderEdit_->setText(BrowsedFolder(chosen, start_.state.ruleFile->values().folderName));
}

// ChooseInstallFolder judges the typed folder against the rule file for the effective user id;
// with no folder, the warning shows the invalid-folder text, with the refusal after a blank line
// when there is one, and the page stays.
void InstallWizard::acceptFolder() {
  InstallState& state = start_.state;
  const FolderChoice folder =
      ChooseInstallFolder(*state.ruleFile, folderEdit_->text(), ::geteuid());
  if (!folder.folder) {
    ask(QMessageBox::Warning, errorCaption_,
        folder.refusal.isEmpty() ? invalidFolderText_
                                 : invalidFolderText_ + QStringLiteral("\n\n") + folder.refusal,
        QMessageBox::Ok);
    return;
  }
  // Another folder while the product is installed would leave that installation without its
  // uninstaller.
  if (const QString elsewhere = InstalledElsewhereRefusal(start_, *folder.folder);
      !elsewhere.isEmpty()) {
    ask(QMessageBox::Warning, errorCaption_,
        invalidFolderText_ + QStringLiteral("\n\n") + elsewhere, QMessageBox::Ok);
    return;
  }
  // The folder is stored only once both checks pass.
  state.installFolder = *folder.folder;
  showPage(WizardPage::Shortcuts);
}

void InstallWizard::acceptShortcutPlaces() {
  InstallState& state = start_.state;
  // The three places are stored in the order desktop, start menu, program group;
  // PageAfterShortcuts then picks the next page from them and handheld use.
  state.shortcutPlaces = {desktopBox_->isChecked(), startMenuBox_->isChecked(),
                          programGroupBox_->isChecked()};
  showPage(PageAfterShortcuts(state.shortcutPlaces, state.handheld));
}

// Copies the group picked in the combo into the name field, only on a user's choice.
void InstallWizard::takeChosenGroup() {
  groupEdit_->setText(groupsBox_->currentText());
}

// The name is trimmed first; an empty name keeps the state's current group rather than clearing
// it, and a name IsSafeGroupName rejects brings the invalid-folder warning and keeps the page.
void InstallWizard::acceptGroup() {
  InstallState& state = start_.state;
  const QString name = groupEdit_->text().trimmed();
  if (!name.isEmpty()) {
    if (!IsSafeGroupName(name)) {
      ask(QMessageBox::Warning, errorCaption_, invalidFolderText_, QMessageBox::Ok);
      return;
    }
    state.groupName = name;
  }
  showPage(PageAfterGroup(state.handheld));
}

void InstallWizard::checkAllUsers() {
  for (int i = 0; i < usersList_->count(); ++i)
    usersList_->item(i)->setCheckState(Qt::Checked);
}

void InstallWizard::uncheckAllUsers() {
  for (int i = 0; i < usersList_->count(); ++i)
    usersList_->item(i)->setCheckState(Qt::Unchecked);
}

void InstallWizard::acceptUsers() {
  InstallState& state = start_.state;
  // Passing the page again must not list a user twice.
  state.chosenUsers.clear();
  // Users are listed in the list's order.
  for (int i = 0; i < usersList_->count(); ++i)
    if (usersList_->item(i)->checkState() == Qt::Checked)
      state.chosenUsers.append(usersList_->item(i)->text());
  showPage(WizardPage::Summary);
}

// Does nothing during a run or when no page is remembered; otherwise returns to the last
// remembered page and drops it from history_.
void InstallWizard::goBack() {
  if (running_ || history_.isEmpty())
    return;
  showPage(history_.takeLast(), false);
}

// The folder is always listed, the shortcut section only when at least one place is chosen, and
// the group always last. Desktop alone gives the folder label, the indented folder, a blank line,
// the shortcuts label, the indented desktop text, a blank line, the groups label and the indented
// group name.
void InstallWizard::buildSummary() {
  const InstallState& state = start_.state;
  const QString indent = QStringLiteral("   ");
  QStringList lines{folderLabel_->text(), indent + state.installFolder};
  const ShortcutPlaceChoice& places = state.shortcutPlaces;
  if (places.desktop || places.startMenu || places.programGroup) {
    lines << QString() << shortcutsLabel_->text();
    if (places.desktop)
      lines << indent + desktopBox_->text();
    if (places.startMenu)
      lines << indent + startMenuBox_->text();
    if (places.programGroup)
      lines << indent + programGroupBox_->text();
  }
  lines << QString() << groupsLabel_->text() << indent + state.groupName;
  summaryMemo_->setPlainText(lines.join(u'\n'));
}

// The summary's Install, Back and Cancel buttons go off during a run and back on after it.
void InstallWizard::setRunButtonsEnabled(bool enabled) {
  for (QPushButton* b : {installButton_, summaryBack_, summaryCancel_})
    b->setEnabled(enabled);
}

// A second call during a run does nothing. The cover switches to the progress bar, and the status
// function shows the cached text for numbers from kExtractingFiles to kRemovingTempFiles and
// leaves the text as is for any other number. It repaints at once since the run holds the event
// loop.
void InstallWizard::install() {
  if (running_)
    return;
  running_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  summaryCover_->setCurrentIndex(1);
  progressBar_->setValue(0);
  auto status = [this](int number) {
    if (number >= message::installer::kExtractingFiles &&
        number <= message::installer::kRemovingTempFiles)
      summaryText_->setText(statusTexts_.value(number - message::installer::kExtractingFiles));
    summaryText_->repaint();
  };
  status(message::installer::kExtractingFiles);
  setRunButtonsEnabled(false);
  // Lets the new texts and cover paint before the run starts, without taking clicks or keys.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  RunHooks hooks;
  hooks.status = status;
  // The percentage is worked out in 64 bits before narrowing: 3 of 12 gives 25. A total of zero or
  // less shows 0.
  hooks.progress = [this](qint64 done, qint64 total) {
    progressBar_->setValue(total > 0 ? static_cast<int>(done * 100 / total) : 0);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  // The wait cursor goes for the question and comes back after it; OK means the product was closed
  // and the run tries again.
  hooks.askProductClosed = [this] {
    QApplication::restoreOverrideCursor();
    const bool again = ask(QMessageBox::Critical, errorCaption_, anotherCopyText_,
                           QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return again;
  };
  // The run blocks until it ends; its outcome is kept in outcome_.
  const InstallRunResult result = runInstall_(start_.state, hooks);
  outcome_ = result.outcome;

  // After the run the cursor returns, status is called with kConcluded, the buttons come back on
  // and the memo covers the progress bar again.
  QApplication::restoreOverrideCursor();
  status(message::installer::kConcluded);
  setRunButtonsEnabled(true);
  running_ = false;
  summaryCover_->setCurrentIndex(0);
  switch (result.outcome) {
    case InstallOutcome::Cancelled:
      // The product still runs and the user gave up: the installer ends.
      closeWithoutQuestion_ = true;
      close();
      return;
    case InstallOutcome::FolderRefused:
      // The folder passed its page but no longer passes the rules: told as the page tells it.
      ask(QMessageBox::Warning, errorCaption_,
          invalidFolderText_ + QStringLiteral("\n\n") + result.failures.join(u'\n'),
          QMessageBox::Ok);
      showPage(WizardPage::Failure);
      return;
    // These outcomes go to the failure page without a message box.
    case InstallOutcome::AnotherRun:
    case InstallOutcome::Failed:
      showPage(WizardPage::Failure);
      return;
    case InstallOutcome::Succeeded:
      // The success page shows first, then the restart notice as a message box over it when the
      // run asks for one.
      showPage(WizardPage::Success);
      if (result.rebootNotice)
        ask(QMessageBox::Information, QStringLiteral("Tarvix"), rebootText_, QMessageBox::Ok);
      return;
  }
}

// Closing goes through closeEvent, which asks before leaving.
void InstallWizard::cancel() {
  close();
}

// Finishing removes the temporary files and closes with no question.
void InstallWizard::finish() {
  removeTempFiles();
  closeWithoutQuestion_ = true;
  close();
}

// Does nothing when no temporary folder was made.
void InstallWizard::removeTempFiles() {
  // Everything this run extracted for itself lies in its private folder.
  if (start_.temp)
    start_.temp->remove();
}

// Escape and the dialog's own reject path come here, so they meet the same close question as
// Cancel.
void InstallWizard::reject() {
  close();
}

// A close during a run is refused. Otherwise, unless closing without question or on the success
// page, the user is asked with the product name as caption, or an empty caption when no rule file
// is loaded, and anything but OK keeps the wizard open; the temporary files are removed before the
// close goes through.
void InstallWizard::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    return;
  }
  if (!closeWithoutQuestion_ && page() != WizardPage::Success) {
    const QString caption =
        start_.state.ruleFile ? start_.state.ruleFile->values().productName : QString();
    if (ask(QMessageBox::Question, caption, cancelQuestion_,
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
      event->ignore();
      return;
    }
  }
  removeTempFiles();
  // QDialog's own handling would reject(), which comes back here.
  event->accept();
}

void InstallWizard::openMakerWebSite() {
  openWebSite_();
}

// A mouse release on the welcome or banner picture opens the web site and is consumed; every other
// event goes to QDialog's filter.
bool InstallWizard::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == welcomePicture_ || watched == bannerPicture_) &&
      event->type() == QEvent::MouseButtonRelease) {
    openMakerWebSite();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace tvx::setup
