#include "setup/install_wizard.h"

#include "engine/message_numbers.h"
#include "platform/shell.h"
#include "setup/common/setup_language.h"
#include "setup/install_folder_policy.h"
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

constexpr int kPictureWidth = 164;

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

QHBoxLayout* ButtonRow(const QList<QPushButton*>& buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* b : buttons)
    row->addWidget(b);
  return row;
}

// A page with the side picture: the welcome, success and failure pages.
QWidget* PicturePage(QLabel* picture, QVBoxLayout*& column) {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, 0, 8, 8);
  picture->setFixedSize(kPictureWidth, TforInst::kHeight - TforInst::kBannerHeight);
  picture->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  row->addWidget(picture, 0, Qt::AlignTop);
  column = new QVBoxLayout;
  column->setContentsMargins(8, 12, 0, 0);
  row->addLayout(column, 1);
  return page;
}

// A page under the banner: its title, then its controls.
QWidget* BannerPage(QLabel* title, QVBoxLayout*& column) {
  auto* page = new QWidget;
  column = new QVBoxLayout(page);
  column->setContentsMargins(16, 8, 8, 8);
  column->addWidget(title);
  return page;
}

QString Joined(std::initializer_list<int> numbers, bool trailingBlank = true) {
  QString out;
  for (const int n : numbers)
    out += ReadLanguageText(n) + u' ';
  if (!trailingBlank)
    out.chop(1);
  return out;
}

}  // namespace

QPixmap InstallerSidePicture() {
  const int height = TforInst::kHeight - TforInst::kBannerHeight;
  QPixmap picture(kPictureWidth, height);
  QPainter p(&picture);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
  sky.setColorAt(1, QColor(0x9d, 0xc3, 0xe6));
  p.fillRect(picture.rect(), sky);
  p.drawPixmap((kPictureWidth - 128) / 2, 40, ProductPicture(128));
  return picture;
}

QPixmap InstallerBanner() {
  QPixmap banner(TforInst::kWidth, TforInst::kBannerHeight);
  QPainter p(&banner);
  QLinearGradient band(0, 0, TforInst::kWidth, 0);
  band.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
  band.setColorAt(1, QColor(0xe8, 0xf0, 0xf8));
  p.fillRect(banner.rect(), band);
  p.drawPixmap(10, 7, ProductPicture(56));
  return banner;
}

TForReboot::TForReboot(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ForReboot"));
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

TforInst::TforInst(InstallerStart& start, RunInstall runInstall, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      start_(start),
      runInstall_(std::move(runInstall)) {
  setObjectName(QStringLiteral("forInst"));
  messageBox = [](QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                  const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
  };
  chooseFolder = [this](const QString& startFolder) {
    QFileDialog dialog(this, QStringLiteral("Tarvix"), startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::LookIn,
                        QStringLiteral("Selecione o diret\u00f3rio de instala\u00e7\u00e3o"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
  };
  openWebSite = [] { Shell::openUrl(QUrl(QString::fromLatin1(kMakerWebSite))); };

  panImagem = new QWidget(this);
  panImagem->setFixedHeight(kBannerHeight);
  Image4 = new QLabel(panImagem);
  Image4->setPixmap(InstallerBanner());
  Image4->setGeometry(0, 0, kWidth, kBannerHeight);
  Image1 = new QLabel;
  Image1->setPixmap(InstallerSidePicture());
  Image2 = new QLabel;
  Image3 = new QLabel;
  for (QLabel* picture : {Image1, Image4}) {
    picture->setCursor(Qt::PointingHandCursor);
    picture->installEventFilter(this);
  }

  auto button = [this] { return new QPushButton(this); };
  PageControl1 = new QStackedWidget(this);
  QVBoxLayout* c = nullptr;

  // welcome
  lblWelcome = TextLabel(this, true);
  lblWelcome2 = TextLabel(this);
  lblHotSync = TextLabel(this);
  lblIdioma = TextLabel(this);
  cbxIdioma = new QComboBox(this);
  for (const char16_t* name : kLanguageNames)
    cbxIdioma->addItem(QString::fromUtf16(name));
  btnAvancar1 = button();
  btnCancelar1 = button();
  QWidget* welcome = PicturePage(Image1, c);
  c->addWidget(lblWelcome);
  c->addWidget(lblWelcome2);
  c->addSpacing(8);
  c->addWidget(lblHotSync);
  c->addStretch(1);
  c->addWidget(lblIdioma);
  c->addWidget(cbxIdioma);
  c->addSpacing(12);
  c->addLayout(ButtonRow({btnAvancar1, btnCancelar1}));
  PageControl1->addWidget(welcome);

  // install folder
  stDiretorio = TextLabel(this, true);
  lblDiretorio = TextLabel(this);
  lblDirInst = TextLabel(this);
  Edit1 = new QLineEdit(this);
  btnBrowse = button();
  lblEspacoReq = TextLabel(this);
  lblEspacoDisp = TextLabel(this);
  lblEspacoReq->hide();
  lblEspacoDisp->hide();
  btnVoltar1 = button();
  btnAvancar2 = button();
  btnCancelar2 = button();
  QWidget* folder = BannerPage(stDiretorio, c);
  c->addWidget(lblDiretorio);
  c->addStretch(1);
  c->addWidget(lblDirInst);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(Edit1, 1);
  folderRow->addWidget(btnBrowse);
  c->addLayout(folderRow);
  c->addWidget(lblEspacoReq);
  c->addWidget(lblEspacoDisp);
  c->addStretch(1);
  c->addLayout(ButtonRow({btnVoltar1, btnAvancar2, btnCancelar2}));
  PageControl1->addWidget(folder);

  // shortcut places
  stAtalhos = TextLabel(this, true);
  lblLocaisAtalhos = TextLabel(this);
  lblAtalhos = TextLabel(this);
  chkDesktop = new QCheckBox(this);
  chkIniciar = new QCheckBox(this);
  chkProgramas = new QCheckBox(this);
  btnVoltar4 = button();
  btnAvancar5 = button();
  btnCancelar5 = button();
  QWidget* shortcuts = BannerPage(stAtalhos, c);
  c->addWidget(lblLocaisAtalhos);
  c->addStretch(1);
  c->addWidget(lblAtalhos);
  for (QCheckBox* box : {chkDesktop, chkIniciar, chkProgramas}) {
    box->setChecked(true);
    c->addWidget(box);
  }
  c->addStretch(1);
  c->addLayout(ButtonRow({btnVoltar4, btnAvancar5, btnCancelar5}));
  PageControl1->addWidget(shortcuts);

  // program group
  stGrupo = TextLabel(this, true);
  lblGrupo = TextLabel(this);
  lblNewGroup = TextLabel(this);
  Edit2 = new QLineEdit(QStringLiteral("Tarvix"), this);
  lblGrupos = TextLabel(this);
  ComboBox2 = new QComboBox(this);
  btnVoltar2 = button();
  btnAvancar3 = button();
  btnCancelar3 = button();
  QWidget* group = BannerPage(stGrupo, c);
  c->addWidget(lblGrupo);
  c->addWidget(lblNewGroup);
  c->addWidget(Edit2);
  c->addWidget(lblGrupos);
  c->addWidget(ComboBox2);
  c->addStretch(1);
  c->addLayout(ButtonRow({btnVoltar2, btnAvancar3, btnCancelar3}));
  PageControl1->addWidget(group);

  // handheld users
  stUsers = TextLabel(this, true);
  lblUser = TextLabel(this);
  lblUsersSelec = TextLabel(this);
  CheckListBox2 = new QListWidget(this);
  Button1 = new QPushButton(QStringLiteral("+"), this);
  Button2 = new QPushButton(QStringLiteral("-"), this);
  btnVoltar3 = button();
  btnAvancar4 = button();
  btnCancelar4 = button();
  QWidget* users = BannerPage(stUsers, c);
  c->addWidget(lblUsersSelec);
  c->addWidget(lblUser);
  auto* userRow = new QHBoxLayout;
  userRow->addWidget(CheckListBox2, 1);
  auto* plusMinus = new QVBoxLayout;
  plusMinus->addWidget(Button1);
  plusMinus->addWidget(Button2);
  plusMinus->addStretch(1);
  userRow->addLayout(plusMinus);
  c->addLayout(userRow, 1);
  c->addLayout(ButtonRow({btnVoltar3, btnAvancar4, btnCancelar4}));
  PageControl1->addWidget(users);

  // summary
  stConfirma = TextLabel(this, true);
  lblConfirma = TextLabel(this);
  Panel5 = new QWidget(this);
  Memo1 = new QPlainTextEdit(Panel5);
  Memo1->setReadOnly(true);
  auto* memoLayout = new QVBoxLayout(Panel5);
  memoLayout->setContentsMargins(0, 0, 0, 0);
  memoLayout->addWidget(Memo1);
  AbMeter1 = new QProgressBar(this);
  AbMeter1->setRange(0, 100);
  AbMeter1->setValue(0);
  btnVoltar7 = button();
  BitBtn17 = button();
  btnCancelar8 = button();
  QWidget* summary = BannerPage(stConfirma, c);
  c->addWidget(lblConfirma);
  // The memo panel covers the progress bar until the run hides it.
  summaryCover_ = new QStackedWidget(this);
  summaryCover_->addWidget(Panel5);
  auto* meterPage = new QWidget(this);
  auto* meterLayout = new QVBoxLayout(meterPage);
  meterLayout->addStretch(1);
  meterLayout->addWidget(AbMeter1);
  meterLayout->addStretch(1);
  summaryCover_->addWidget(meterPage);
  c->addWidget(summaryCover_, 1);
  c->addLayout(ButtonRow({btnVoltar7, BitBtn17, btnCancelar8}));
  PageControl1->addWidget(summary);

  // success
  lblSucesso = TextLabel(this, true);
  panPassos = new QWidget(this);
  lblPassosAbaixo = TextLabel(panPassos);
  lblPassos = TextLabel(panPassos);
  auto* steps = new QVBoxLayout(panPassos);
  steps->setContentsMargins(0, 12, 0, 0);
  steps->addWidget(lblPassosAbaixo);
  steps->addWidget(lblPassos);
  btnConclur = button();
  QWidget* success = PicturePage(Image2, c);
  c->addWidget(lblSucesso);
  c->addWidget(panPassos);
  c->addStretch(1);
  c->addLayout(ButtonRow({btnConclur}));
  PageControl1->addWidget(success);

  // failure
  lblFalha = TextLabel(this, true);
  btnVoltar8 = button();
  btnCancelar9 = button();
  QWidget* failure = PicturePage(Image3, c);
  c->addWidget(lblFalha);
  c->addStretch(1);
  c->addLayout(ButtonRow({btnVoltar8, btnCancelar9}));
  PageControl1->addWidget(failure);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panImagem);
  layout->addWidget(PageControl1, 1);

  connect(cbxIdioma, &QComboBox::activated, this, &TforInst::cbxIdiomaChange);
  connect(btnAvancar1, &QPushButton::clicked, this, &TforInst::btnAvancar1Click);
  connect(btnBrowse, &QPushButton::clicked, this, &TforInst::btnBrowseClick);
  connect(btnAvancar2, &QPushButton::clicked, this, &TforInst::btnAvancar2Click);
  connect(btnAvancar5, &QPushButton::clicked, this, &TforInst::btnAvancar5Click);
  connect(ComboBox2, &QComboBox::activated, this, &TforInst::ComboBox2Change);
  connect(btnAvancar3, &QPushButton::clicked, this, &TforInst::btnAvancar3Click);
  connect(Button1, &QPushButton::clicked, this, &TforInst::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TforInst::Button2Click);
  connect(btnAvancar4, &QPushButton::clicked, this, &TforInst::btnAvancar4Click);
  for (QPushButton* b : {btnVoltar1, btnVoltar4, btnVoltar2, btnVoltar3, btnVoltar7, btnVoltar8})
    connect(b, &QPushButton::clicked, this, &TforInst::goBack);
  for (QPushButton* b : {btnCancelar1, btnCancelar2, btnCancelar3, btnCancelar4, btnCancelar5,
                         btnCancelar8, btnCancelar9})
    connect(b, &QPushButton::clicked, this, &TforInst::btnCancelar1Click);
  connect(BitBtn17, &QPushButton::clicked, this, &TforInst::BitBtn17Click);
  connect(btnConclur, &QPushButton::clicked, this, &TforInst::btnConclurClick);

  // Start-up, as far as the window is concerned.
  InstallState& state = start_.state;
  ComboBox2->addItems(start_.programGroups);
  Edit1->setText(start_.previousFolder);
  Edit2->setText(state.GroupName);
  if (const int at = ComboBox2->findText(state.GroupName); at >= 0)
    ComboBox2->setCurrentIndex(at);
  for (const QString& user : start_.handheldUsers) {
    auto* item = new QListWidgetItem(user, CheckListBox2);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  lblHotSync->setVisible(state.HandheldFlag);
  Image2->setPixmap(Image1->pixmap());
  Image3->setPixmap(Image1->pixmap());
  cbxIdioma->setCurrentIndex(state.languageIndex);
  cbxIdiomaChange();
  showPage(WizardPage::Welcome, false);
  *start_.raise = [this] {
    showNormal();
    raise();
    activateWindow();
  };
  CentreOnScreen(*this);
}

WizardPage TforInst::page() const {
  return static_cast<WizardPage>(PageControl1->currentIndex());
}

QMessageBox::StandardButton TforInst::ask(QMessageBox::Icon icon, const QString& caption,
                                          const QString& text,
                                          QMessageBox::StandardButtons buttons) {
  return messageBox(this, icon, caption, text, buttons);
}

void TforInst::showBanner(bool shown) {
  panImagem->setVisible(shown);
  setFixedSize(kWidth, shown ? kHeight : kHeight - kBannerHeight);
}

void TforInst::showPage(WizardPage next, bool remember) {
  if (remember)
    history_.append(page());
  PageControl1->setCurrentIndex(static_cast<int>(next));
  for (QPushButton* b :
       {btnAvancar1, btnAvancar2, btnAvancar5, btnAvancar3, btnAvancar4, BitBtn17, btnConclur})
    b->setDefault(false);
  switch (next) {
    case WizardPage::Welcome:
      btnAvancar1->setDefault(true);
      break;
    case WizardPage::Folder:
      btnAvancar2->setDefault(true);
      break;
    case WizardPage::Shortcuts:
      btnAvancar5->setDefault(true);
      break;
    case WizardPage::Group:
      btnAvancar3->setDefault(true);
      break;
    case WizardPage::Users:
      btnAvancar4->setDefault(true);
      break;
    case WizardPage::Summary:
      BuildSummary();
      BitBtn17->setDefault(true);
      break;
    case WizardPage::Success:
      TabSheet7Show();
      btnConclur->setDefault(true);
      break;
    case WizardPage::Failure:
      break;
  }
  showBanner(next != WizardPage::Welcome && next != WizardPage::Success &&
             next != WizardPage::Failure);
}

void TforInst::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!activated_) {
    activated_ = true;
    FormActivate();
  }
}

void TforInst::FormActivate() {
  InstallState& state = start_.state;
  if (state.HandheldFlag && !state.HotSyncRunning)
    state.HandheldFlag = false;
}

void TforInst::TabSheet7Show() {
  panPassos->setVisible(start_.state.HandheldFlag);
}

void TforInst::cbxIdiomaChange() {
  ChooseLanguage(start_.state, cbxIdioma->currentIndex());
  ApplyLanguage();
}

void TforInst::ApplyLanguage() {
  using namespace message::installer;
  const QString name = start_.state.RuleFile ? start_.state.RuleFile->values().Nome : QString();
  auto t = [](int n) { return ReadLanguageText(n); };
  auto named = [&](int n) { return t(n).replace(u'@', name); };

  setWindowTitle(QStringLiteral("  ") + named(kInstallTitle));
  BitBtn17->setText(t(kInstall));
  for (QPushButton* b : {btnAvancar1, btnAvancar2, btnAvancar3, btnAvancar4, btnAvancar5})
    b->setText(t(kNext));
  for (QPushButton* b : {btnVoltar1, btnVoltar2, btnVoltar3, btnVoltar4, btnVoltar7, btnVoltar8})
    b->setText(t(kBack));
  for (QPushButton* b : {btnCancelar1, btnCancelar2, btnCancelar3, btnCancelar4, btnCancelar5,
                         btnCancelar8, btnCancelar9})
    b->setText(t(kCancel));
  lblWelcome->setText(named(kWelcomeTitle));
  lblWelcome2->setText(named(kWelcomeLine1) + QStringLiteral(" \n\n") + t(kWelcomeLine2) + u' ' +
                       t(kWelcomeLine3) + QStringLiteral(" \n\n") + t(kWelcomeLine4) + u' ' +
                       t(kWelcomeLine5) + u' ');
  lblIdioma->setText(Joined({kLanguageChoiceLine1, kLanguageChoiceLine2}));
  lblDiretorio->setText(Joined({kFolderTextLine1, kFolderTextLine2, kFolderTextLine3}));
  lblGrupo->setText(Joined({kGroupTextLine1, kGroupTextLine2, kGroupTextLine3, kGroupTextLine4}));
  lblUsersSelec->setText(Joined({kUsersTextLine1, kUsersTextLine2}));
  lblLocaisAtalhos->setText(Joined({kShortcutsTextLine1, kShortcutsTextLine2}));
  lblConfirma->setText(Joined({kSummaryTextLine1, kSummaryTextLine2, kSummaryTextLine3}, false));
  lblHotSync->setText(Joined({kHandheldNoteLine1, kHandheldNoteLine2, kHandheldNoteLine3,
                              kHandheldNoteLine4, kHandheldNoteLine5}));
  lblEspacoReq->setText(t(kSpaceRequired));
  lblEspacoDisp->setText(t(kSpaceAvailable));
  lblDirInst->setText(t(kFolderLabel));
  btnBrowse->setText(t(kBrowse));
  lblNewGroup->setText(t(kNewGroup));
  lblGrupos->setText(t(kExistingGroup));
  lblUser->setText(t(kUsersLabel));
  lblAtalhos->setText(t(kShortcutsLabel));
  chkDesktop->setText(t(kDesktop));
  chkIniciar->setText(t(kStartMenu));
  chkProgramas->setText(t(kProgramGroup));
  stDiretorio->setText(t(kFolderTitle));
  stGrupo->setText(t(kGroupTitle));
  stAtalhos->setText(t(kShortcutsTitle));
  stUsers->setText(t(kUsersTitle));
  stConfirma->setText(t(kSummaryTitle));
  lblSucesso->setText(t(kInstallSucceeded));
  btnConclur->setText(t(kDone));
  lblFalha->setText(t(kInstallFailed));
  lblPassosAbaixo->setText(t(kHandheldStepsLine1) + u' ' + t(kHandheldStepsLine2));
  lblPassos->setText(QStringLiteral("1- ") + t(kHandheldStepsLine3) + u' ' +
                     t(kHandheldStepsLine4) + QStringLiteral("\n2- ") + t(kHandheldStepsLine5));
  invalidFolderText_ = t(kInvalidFolder);
  errorCaption_ = t(kError);
  rebootText_ = t(kRestartNeeded);
  cancelQuestion_ = named(kCancelInstallQuestion);
  anotherCopyText_ = (Joined({kProductRunningLine1, kProductRunningLine2})).replace(u'@', name);
  statusTexts_.clear();
  for (int n = kExtractingFiles; n <= kRemovingTempFiles; ++n)
    statusTexts_.append(t(n));
}

void TforInst::btnAvancar1Click() {
  const InstallState& state = start_.state;
  if (Edit1->text().isEmpty())
    Edit1->setText(DefaultInstallFolder(state.rootFolder, state.RuleFile->values().Dir));
  showPage(WizardPage::Folder);
}

void TforInst::btnBrowseClick() {
  const QString chosen = chooseFolder(Edit1->text());
  if (!chosen.isEmpty())
    Edit1->setText(BrowsedFolder(chosen, start_.state.RuleFile->values().Dir));
}

void TforInst::btnAvancar2Click() {
  InstallState& state = start_.state;
  const std::optional<QString> folder =
      CheckInstallFolder(Edit1->text(), state.RuleFile->values().Ini + QStringLiteral(".ini"));
  if (!folder) {
    ask(QMessageBox::Warning, errorCaption_, invalidFolderText_, QMessageBox::Ok);
    return;
  }
  const FolderPolicyResult policy = CheckFolderPolicy(*folder, ::geteuid());
  if (policy.verdict != FolderPolicy::Ok) {
    ask(QMessageBox::Warning, errorCaption_,
        invalidFolderText_ + QStringLiteral("\n\n") + FolderPolicyText(policy), QMessageBox::Ok);
    return;
  }
  state.installFolder = *folder;
  showPage(WizardPage::Shortcuts);
}

void TforInst::btnAvancar5Click() {
  InstallState& state = start_.state;
  state.ShortcutPlaces = {chkDesktop->isChecked(), chkIniciar->isChecked(),
                          chkProgramas->isChecked()};
  showPage(PageAfterShortcuts(state.ShortcutPlaces, state.HandheldFlag));
}

void TforInst::ComboBox2Change() {
  Edit2->setText(ComboBox2->currentText());
}

void TforInst::btnAvancar3Click() {
  InstallState& state = start_.state;
  const QString name = Edit2->text().trimmed();
  if (!name.isEmpty()) {
    if (!IsSafeGroupName(name)) {
      ask(QMessageBox::Warning, errorCaption_, invalidFolderText_, QMessageBox::Ok);
      return;
    }
    state.GroupName = name;
  }
  showPage(PageAfterGroup(state.HandheldFlag));
}

void TforInst::Button1Click() {
  for (int i = 0; i < CheckListBox2->count(); ++i)
    CheckListBox2->item(i)->setCheckState(Qt::Checked);
}

void TforInst::Button2Click() {
  for (int i = 0; i < CheckListBox2->count(); ++i)
    CheckListBox2->item(i)->setCheckState(Qt::Unchecked);
}

void TforInst::btnAvancar4Click() {
  InstallState& state = start_.state;
  // Passing the page again must not list a user twice.
  state.ChosenUsers.clear();
  for (int i = 0; i < CheckListBox2->count(); ++i)
    if (CheckListBox2->item(i)->checkState() == Qt::Checked)
      state.ChosenUsers.append(CheckListBox2->item(i)->text());
  showPage(WizardPage::Summary);
}

void TforInst::goBack() {
  if (running_ || history_.isEmpty())
    return;
  showPage(history_.takeLast(), false);
}

void TforInst::BuildSummary() {
  const InstallState& state = start_.state;
  const QString indent = QStringLiteral("   ");
  QStringList lines{lblDirInst->text(), indent + state.installFolder};
  const ShortcutPlaceChoice& places = state.ShortcutPlaces;
  if (places.desktop || places.startMenu || places.programGroup) {
    lines << QString() << lblAtalhos->text();
    if (places.desktop)
      lines << indent + chkDesktop->text();
    if (places.startMenu)
      lines << indent + chkIniciar->text();
    if (places.programGroup)
      lines << indent + chkProgramas->text();
  }
  lines << QString() << lblGrupos->text() << indent + state.GroupName;
  Memo1->setPlainText(lines.join(u'\n'));
}

void TforInst::setRunButtonsEnabled(bool enabled) {
  for (QPushButton* b : {BitBtn17, btnVoltar7, btnCancelar8})
    b->setEnabled(enabled);
}

void TforInst::BitBtn17Click() {
  if (running_)
    return;
  running_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  summaryCover_->setCurrentIndex(1);
  AbMeter1->setValue(0);
  auto status = [this](int number) {
    if (number >= message::installer::kExtractingFiles &&
        number <= message::installer::kRemovingTempFiles)
      lblConfirma->setText(statusTexts_.value(number - message::installer::kExtractingFiles));
    lblConfirma->repaint();
  };
  status(message::installer::kExtractingFiles);
  setRunButtonsEnabled(false);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  RunHooks hooks;
  hooks.status = status;
  hooks.progress = [this](qint64 done, qint64 total) {
    AbMeter1->setValue(total > 0 ? static_cast<int>(done * 100 / total) : 0);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  hooks.askProductClosed = [this] {
    QApplication::restoreOverrideCursor();
    const bool again = ask(QMessageBox::Critical, errorCaption_, anotherCopyText_,
                           QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return again;
  };
  const InstallRunResult result = runInstall_(start_.state, hooks);
  outcome_ = result.outcome;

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
    case InstallOutcome::AnotherRun:
    case InstallOutcome::Failed:
      showPage(WizardPage::Failure);
      return;
    case InstallOutcome::Succeeded:
      showPage(WizardPage::Success);
      if (result.rebootNotice)
        ask(QMessageBox::Information, QStringLiteral("Tarvix"), rebootText_, QMessageBox::Ok);
      return;
  }
}

void TforInst::btnCancelar1Click() {
  close();
}

void TforInst::btnConclurClick() {
  RemoveTempFiles();
  closeWithoutQuestion_ = true;
  close();
}

void TforInst::RemoveTempFiles() {
  // Everything this run extracted for itself lies in its private folder.
  if (start_.temp)
    start_.temp->remove();
}

void TforInst::reject() {
  close();
}

void TforInst::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    return;
  }
  if (!closeWithoutQuestion_ && page() != WizardPage::Success) {
    const QString caption =
        start_.state.RuleFile ? start_.state.RuleFile->values().Nome : QString();
    if (ask(QMessageBox::Question, caption, cancelQuestion_,
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
      event->ignore();
      return;
    }
  }
  RemoveTempFiles();
  // QDialog's own handling would reject(), which comes back here.
  event->accept();
}

void TforInst::Image1Click() {
  openWebSite();
}

bool TforInst::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == Image1 || watched == Image4) && event->type() == QEvent::MouseButtonRelease) {
    Image1Click();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace tvx::setup
