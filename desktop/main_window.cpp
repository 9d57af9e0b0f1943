#include "desktop/main_window.h"

#include "desktop/catalogue_files.h"
#include "desktop/category_dialog.h"
#include "desktop/export_run.h"
#include "desktop/file_list.h"
#include "desktop/hotsync_users.h"
#include "desktop/notice_dialog.h"
#include "desktop/settings_dialog.h"
#include "desktop/table_list_view.h"
#include "engine/cad_converter.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/message_numbers.h"
#include "engine/model/units.h"
#include "engine/table/side_file.h"
#include "engine/table/table_names.h"
#include "platform/instance_channel.h"
#include "platform/places.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "ui/about_dialog.h"
#include "ui/file_version.h"
#include "ui/icons.h"
#include "ui/language_ui.h"
#include "ui/texts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tvx {

namespace {

// Kind names of the scratch names whose type the shell describes.
const char* const kKindSamples[3] = {"t.dwg", "t.dxf", "t.dwt"};

}  // namespace

TFordeskmain::TFordeskmain(Options options, QWidget* parent)
    : QMainWindow(parent),
      programFolder_(std::move(options.programFolder)),
      arguments_(std::move(options.arguments)),
      store_(std::move(options.store)) {
  if (!options.processes) {
    ownProcesses_ = std::make_unique<ProcessControl>();
    options.processes = ownProcesses_.get();
  }
  simulator_ = std::make_unique<SimulatorStarter>(programFolder_, *options.processes);
  setObjectName(QStringLiteral("Fordeskmain"));
  setWindowTitle(QString::fromLatin1(kMainCaption));
  setWindowIcon(QIcon(ProductPicture(32)));
  resize(760, 520);

  BuildMenus();
  BuildToolBar();
  BuildContents();

  progressTimer = new QTimer(this);
  progressTimer->setInterval(500);
  connect(progressTimer, &QTimer::timeout, this, &TFordeskmain::Timer2Timer);
  CadConverter = [this](bool asDxf, std::int32_t version, const std::filesystem::path& source,
                        const std::filesystem::path& target) {
    return ConvertCadVersion(
        asDxf, version, source, target, [this] { RunPump(); }, &conversion_.Progress.Cad);
  };
  installWatcher.setDelay(1);
  backupWatcher.setDelay(1);
  connect(&installWatcher, &FolderWatcher::changed, this, [this] {
    if (ListsReady)
      FillFileList(true, sendList);
  });
  connect(&backupWatcher, &FolderWatcher::changed, this, [this] {
    if (ListsReady)
      FillFileList(false, receivedList);
  });

  // Creation: every step stands on its own, so a failing cosmetic step
  // leaves the rest of the window complete.
  setAcceptDrops(true);
  AddFileTypeIcons();
  CreatePalmComponents();
  Settings = LoadSettings(store_);

  // Other programs (setup, update) find the running window by its class.
  windowChannel_ = new InstanceChannel(QStringLiteral("TFordeskmain"), this);
  windowChannel_->listen([](const QByteArray&) -> std::uint32_t { return 0; });
}

TFordeskmain::~TFordeskmain() {
  ReleaseMainResources();
}

void TFordeskmain::BuildMenus() {
  fileMenu = menuBar()->addMenu(QString());
  insertAction = fileMenu->addAction(QString(), this, &TFordeskmain::ToolButton6Click);
  insertAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  removeAction = fileMenu->addAction(QString(), this, &TFordeskmain::ToolButton7Click);
  removeAction->setShortcut(QKeySequence(Qt::Key_Delete));
  transportAction = fileMenu->addAction(QString(), this, &TFordeskmain::ToolButton2Click);
  transportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  fileMenu->addSeparator();
  exitAction = fileMenu->addAction(QString(), this, &TFordeskmain::Sair1Click);
  exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));

  toolsMenu = menuBar()->addMenu(QString());
  simulatorAction = toolsMenu->addAction(QString(), this, &TFordeskmain::Simulador1Click);

  optionsMenu = menuBar()->addMenu(QString());
  categoriesAction = optionsMenu->addAction(QString(), this, &TFordeskmain::Categorias1Click);
  settingsAction = optionsMenu->addAction(QString(), this, &TFordeskmain::Configurao1Click);

  helpMenu = menuBar()->addMenu(QString());
  tutorialAction = helpMenu->addAction(QString());
  helpMenu->addSeparator();
  languageMenu = helpMenu->addMenu(QString());
  helpMenu->addSeparator();
  homePageAction = helpMenu->addAction(QString(), this, &TFordeskmain::homepage1Click);
  aboutAction = helpMenu->addAction(QString(), this, &TFordeskmain::SobreoPrograma1Click);
}

void TFordeskmain::BuildToolBar() {
  toolBar = addToolBar(QString());
  toolBar->setObjectName(QStringLiteral("toolBar"));
  toolBar->setMovable(false);
  toolBar->setIconSize(QSize(30, 30));
  insertButton = toolBar->addAction(ToolButtonPicture(ToolPicture::Insert), QString(), this,
                                    &TFordeskmain::ToolButton6Click);
  removeButton = toolBar->addAction(ToolButtonPicture(ToolPicture::Remove), QString(), this,
                                    &TFordeskmain::ToolButton7Click);
  toolBar->addSeparator();
  transportButton = toolBar->addAction(ToolButtonPicture(ToolPicture::Transport), QString(), this,
                                       &TFordeskmain::ToolButton2Click);
  transportButton->setEnabled(false);
  toolBar->addSeparator();
  simulatorButton = toolBar->addAction(ToolButtonPicture(ToolPicture::Simulator), QString(), this,
                                       &TFordeskmain::Simulador1Click);
  toolBar->addSeparator();
  tutorialButton = toolBar->addAction(ToolButtonPicture(ToolPicture::Tutorial), QString());
}

void TFordeskmain::BuildContents() {
  auto* central = new QWidget(this);
  setCentralWidget(central);

  userLabel = new QLabel(central);
  userBox = new QComboBox(central);
  userBox->setMinimumWidth(180);
  userLabel->setBuddy(userBox);
  filterLabel = new QLabel(central);
  filterBox = new QComboBox(central);
  filterBox->setMinimumWidth(180);
  filterLabel->setBuddy(filterBox);
  sideImage = new QLabel(central);
  sideImage->setFixedSize(32, 32);
  sideLabel = new QLabel(central);
  QFont bold = sideLabel->font();
  bold.setBold(true);
  sideLabel->setFont(bold);

  auto* top = new QHBoxLayout;
  top->addWidget(userLabel);
  top->addWidget(userBox);
  top->addSpacing(16);
  top->addWidget(filterLabel);
  top->addWidget(filterBox);
  top->addStretch();
  top->addWidget(sideImage);
  top->addSpacing(20);
  top->addWidget(sideLabel);

  pages = new QTabWidget(central);
  sendPage = new QWidget;
  receivedPage = new QWidget;
  sendList = MakeTableListView(sendPage);
  receivedList = MakeTableListView(receivedPage);
  (new QVBoxLayout(sendPage))->addWidget(sendList);
  (new QVBoxLayout(receivedPage))->addWidget(receivedList);
  pages->addTab(sendPage, QString());
  pages->addTab(receivedPage, QString());
  categoryMenu = new QMenu(this);
  for (QTreeWidget* list : {sendList, receivedList}) {
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
      if (!categoryMenu->isEmpty())
        categoryMenu->popup(list->viewport()->mapToGlobal(at));
    });
  }
  connect(sendList, &QTreeWidget::itemDoubleClicked, this, &TFordeskmain::ListView1DblClick);
  connect(receivedList, &QTreeWidget::itemDoubleClicked, this, &TFordeskmain::ListView2DblClick);

  fileGauge = new QProgressBar(central);
  stepGauge = new QProgressBar(central);
  fileGauge->hide();
  stepGauge->hide();
  versionLabel = new QLabel(central);
  webLink = new QLabel(QString::fromLatin1(kMakerWebSite), central);
  webLink->setCursor(Qt::PointingHandCursor);
  QPalette link = webLink->palette();
  link.setColor(QPalette::WindowText, link.color(QPalette::Link));
  webLink->setPalette(link);
  webLink->installEventFilter(this);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(fileGauge, 1);
  bottom->addWidget(stepGauge, 1);
  bottom->addStretch();
  bottom->addWidget(versionLabel);
  bottom->addSpacing(16);
  bottom->addWidget(webLink);

  auto* layout = new QVBoxLayout(central);
  layout->addLayout(top);
  layout->addWidget(pages, 1);
  layout->addLayout(bottom);

  connect(userBox, &QComboBox::activated, this, &TFordeskmain::CBusuarioChange);
  connect(filterBox, &QComboBox::activated, this, &TFordeskmain::ComboBox1Change);
  connect(pages, &QTabWidget::currentChanged, this, [this](int page) {
    TabSheetShow(page);
    PageControl1Change();
  });
}

// ---------------------------------------------------------------- creation

void TFordeskmain::AddFileTypeIcons() {
  // The shell describes a kind by its name alone: no scratch files, so a
  // read-only program folder costs nothing.
  kindIcons.clear();
  FileTypeNames.clear();
  for (int kind = 0; kind < 3; ++kind) {
    const QString sample = QString::fromLatin1(kKindSamples[kind]);
    FileTypeNames.append(Shell::fileTypeName(sample));
    QIcon icon = Shell::fileTypeIcon(sample);
    if (icon.isNull())
      icon = KindPicture(kind);
    kindIcons.append(icon);
  }
  FileTypeNames.append(QString());
  kindIcons.append(KindPicture(3));
}

void TFordeskmain::CreatePalmComponents() {
  // Only what the sync software recorded is read; nothing in the program
  // folder is touched.
  userManager_ = std::make_unique<HandheldSync>(store_);
}

void TFordeskmain::FreePalmComponents() {
  userManager_.reset();
}

// ---------------------------------------------------------------- life cycle

void TFordeskmain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shown_)
    FormShow();
}

void TFordeskmain::FormShow() {
  if (shown_)
    return;
  shown_ = true;
  FillUserList();
  LoadUserChoice();
  SelectUser();
  language_ = new ui::TLanguage(
      QString::fromLatin1(kSettingsKey), QString::fromLatin1(kProductWord), languageMenu,
      tutorialAction, this, [this] { ApplyTexts(); }, store_, programFolder_);
  language_->Start();
  // Without any language file the texts are empty, but the lists' columns,
  // the version and the filter box are still set up.
  if (language_->SelectedIndex() < 0)
    ApplyTexts();
  pages->setCurrentIndex(0);
  TabSheetShow(0);
  connect(tutorialButton, &QAction::triggered, tutorialAction, &QAction::trigger);
}

void TFordeskmain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    FormActivate();
}

void TFordeskmain::FormActivate() {
  // During a run the catalogues and the model belong to the run.
  if (!shown_ || closed_ || running_)
    return;
  LoadProjectCategories();
  PageControl1Change();
  if (!activatedOnce_) {
    activatedOnce_ = true;
    if (!arguments_.isEmpty())
      InsertFiles(arguments_);
  }
}

void TFordeskmain::closeEvent(QCloseEvent* event) {
  // Closing frees the drawing model a run is working on.
  if (running_) {
    event->ignore();
    return;
  }
  ReleaseMainResources();
  QMainWindow::closeEvent(event);
}

void TFordeskmain::ReleaseMainResources() {
  if (closed_)
    return;
  closed_ = true;
  setAcceptDrops(false);
  conversion_.Model.Clear();
  delete language_;
  language_ = nullptr;
  if (shown_)
    SaveUserChoice();
  SaveSettings(store_, Settings);
  FreePalmComponents();
  EndSimulators();
}

// ---------------------------------------------------------------- texts

void TFordeskmain::ApplyTexts() {
  const QStringList titles = {Msg(17), Msg(213), Msg(141), Msg(214)};
  sendList->setHeaderLabels(titles);
  receivedList->setHeaderLabels(titles);
  fileMenu->setTitle(titles.at(0));

  insertAction->setText(Msg(84));
  removeAction->setText(Msg(45));
  transportAction->setText(Msg(205));
  exitAction->setText(Msg(125));
  toolsMenu->setTitle(Msg(206));
  simulatorAction->setText(Msg(207));
  optionsMenu->setTitle(Msg(103));
  categoriesAction->setText(Msg(208));
  settingsAction->setText(Msg(209));
  helpMenu->setTitle(Msg(7));
  tutorialAction->setText(Msg(146));
  languageMenu->setTitle(Msg(230));
  homePageAction->setText(Msg(66));
  aboutAction->setText(Msg(139));

  if (pages->currentIndex() != 1)
    sideLabel->setText(Msg(203));
  filterLabel->setText(Msg(215));
  userLabel->setText(Msg(148));

  versionLabel->setText(Msg(151) + u' ' + FileVersionText(QApplication::applicationFilePath()));

  pages->setTabText(0, Msg(211));
  pages->setTabText(1, Msg(212));

  const std::pair<QAction*, QAction*> hints[] = {{insertButton, insertAction},
                                                 {removeButton, removeAction},
                                                 {transportButton, transportAction},
                                                 {simulatorButton, simulatorAction},
                                                 {tutorialButton, tutorialAction}};
  for (const auto& [button, item] : hints) {
    button->setText(item->text());
    button->setToolTip(item->text());
  }
  RefreshCategoryFilter();
}

// ---------------------------------------------------------------- users

void TFordeskmain::FillUserList() {
  userBox->clear();
  const UserBoxEntries box =
      MakeUserBoxEntries(userManager_ ? userManager_->users() : QStringList());
  userBox->addItems(box.names);
  userBox->setEnabled(box.enabled);
  userBox->setCurrentIndex(0);
}

void TFordeskmain::LoadUserChoice() {
  userBox->setCurrentIndex(ChosenUserPosition(LoadUserAccess(store_), userBox->count()));
  Settings = LoadSettings(store_);
}

void TFordeskmain::SaveUserChoice() {
  if (userBox->currentIndex() >= 0)
    SaveUserAccess(store_, userBox->currentIndex());
  SaveSettings(store_, Settings);
}

bool TFordeskmain::HasRealUser() const {
  return userBox->isEnabled();
}

QString TFordeskmain::UserName() const {
  return userBox->currentText();
}

QString TFordeskmain::UserFolder() const {
  if (HasRealUser() && !userManager_)
    return {};
  if (!HasRealUser())
    return Places::defaultFolder();
  return UserFolderFor(true, UserName(), *userManager_);
}

void TFordeskmain::SelectUser() {
  const QString folder = UserFolder();
  if (!HasRealUser()) {
    QDir().mkpath(InstallFolderOf(folder));
    QDir().mkpath(BackupFolderOf(folder));
  }
  installWatcher.setFolder(InstallFolderOf(folder));
  backupWatcher.setFolder(BackupFolderOf(folder));
  // A conversion run keeps the Install monitor paused: its own writes
  // would refill the list mid-run.
  installWatcher.setActive(!running_);
  backupWatcher.setActive(true);
  FillFileList(true, sendList);
  FillFileList(false, receivedList);
  SideFileFolder = SideFileFolderFor(UserName());
}

void TFordeskmain::CBusuarioChange() {
  SelectUser();
  // The catalogue follows the user, so one user's categories never reach
  // another user's catalogue.
  LoadProjectCategories();
  RefreshCategoryFilter();
  if (filterBox->currentIndex() > 0) {
    FillFileList(true, sendList);
    FillFileList(false, receivedList);
  }
}

void TFordeskmain::QueueForHotSync(const QString& path) {
  // Without a user the file already lies in Default/Install.
  if (!HasRealUser() || !userManager_)
    return;
  userManager_->queueFile(UserName(), path);
}

// ---------------------------------------------------------------- lists

void TFordeskmain::FillFileList(bool installSide, QTreeWidget* list) {
  ListsReady = false;
  const QString userFolder = UserFolder();
  const QString folder = installSide ? InstallFolderOf(userFolder) : BackupFolderOf(userFolder);
  FillTableListView(list, ListTableFiles(folder, installSide), kindIcons, FileTypeNames,
                    [this](const QString& caption) { return PassesCategoryFilter(caption); });
  ListsReady = true;
}

std::optional<QString> TFordeskmain::ProjectCategoryOf(const QString& name) const {
  const int row = ProjectIndex(ProjectCategories, name);
  if (row < 0)
    return std::nullopt;
  return ProjectCategories[row].Number;
}

bool TFordeskmain::PassesCategoryFilter(const QString& name) const {
  return tvx::PassesCategoryFilter(name, filterBox->currentIndex(),
                                   [this](const QString& n) { return ProjectCategoryOf(n); });
}

// ---------------------------------------------------------------- catalogues

void TFordeskmain::LoadProjectCategories() {
  QString first;
  if (sendList->topLevelItemCount() > 0)
    first = sendList->topLevelItem(0)->text(0);
  else if (receivedList->topLevelItemCount() > 0)
    first = receivedList->topLevelItem(0)->text(0);
  ProjectCategories = LoadProjectCatalogue(UserFolder(), first, CategoryNumbers);
  RebuildCategoryDatabases();
}

void TFordeskmain::RebuildCategoryDatabases() {
  const QString written = RebuildCatalogues(UserFolder(), ProjectCategories,
                                            ListCaptions(sendList) + ListCaptions(receivedList),
                                            Msg(216), SideFileFolder);
  if (!written.isEmpty())
    QueueForHotSync(written);
}

void TFordeskmain::RefreshCategoryFilter() {
  const int count = filterBox->count();
  const int position = filterBox->currentIndex();
  filterBox->clear();

  CatalogueTable records;
  if (!LoadCategoryCatalogue(UserFolder(), records))
    RebuildCategoryDatabases();
  CategoryNumbers.clear();
  for (const CatalogueRow& r : std::as_const(records))
    CategoryNumbers.append(r.Number.toInt());
  categoryMenu->clear();

  filterBox->addItem(Msg(161));
  if (records.isEmpty())
    filterBox->addItem(Msg(216));
  for (const CatalogueRow& r : std::as_const(records)) {
    filterBox->addItem(r.Name);
    AddCategoryMenuItem(r.Name);
  }
  filterBox->addItem(Msg(218));
  filterBox->setCurrentIndex(0);
  // The uncategorised entry always shows in the current language.
  filterBox->setItemText(1, Msg(216));
  if (categoryMenu->actions().isEmpty())
    AddCategoryMenuItem(Msg(216));
  else
    categoryMenu->actions().at(0)->setText(Msg(216));
  if (filterBox->count() == count && position >= 0)
    filterBox->setCurrentIndex(position);
}

void TFordeskmain::AddCategoryMenuItem(const QString& caption) {
  QAction* entry = categoryMenu->addAction(caption);
  entry->setData(categoryMenu->actions().size() - 1);
  connect(entry, &QAction::triggered, this, [this, entry] { AssignCategoryClick(entry); });
}

void TFordeskmain::AssignCategoryClick(QAction* entry) {
  if (running_)
    return;
  QTreeWidget* list = pages->currentIndex() == 1 ? receivedList : sendList;
  for (const QTreeWidgetItem* item : list->selectedItems())
    SetProjectCategory(ProjectCategories, item->text(0), entry->data().toInt(), CategoryNumbers);
  RebuildCategoryDatabases();
  if (filterBox->currentIndex() > 0)
    ComboBox1Change(filterBox->currentIndex());
}

void TFordeskmain::Categorias1Click() {
  if (running_)
    return;
  TforCategorias dialog(this);
  dialog.setWindowTitle(Msg(220));
  dialog.cancelButton->setText(Msg(29));
  dialog.okButton->setText(Msg(102));
  dialog.grid->setHorizontalHeaderLabels({QString(), Msg(217), QString()});

  const QList<QAction*> entries = categoryMenu->actions();
  dialog.SetRowCount(std::max<int>(2, entries.size()));
  for (int e = 1; e < entries.size(); ++e) {
    dialog.SetCell(0, e, QString::number(e - 1));
    dialog.SetCell(1, e, entries[e]->text().remove(u'&'));
    dialog.SetCell(2, e, QString::number(CategoryNumbers.value(e)));
  }
  if (dialog.exec() != QDialog::Accepted)
    return;

  const CatalogueTable table = ApplyCategoryGrid(dialog.GridRows(), ProjectCategories, Msg(216));
  SaveCategoryCatalogue(UserFolder(), table);
  RebuildCategoryDatabases();
  RefreshCategoryFilter();
  ComboBox1Change(filterBox->currentIndex());
}

void TFordeskmain::ComboBox1Change(int index) {
  if (index < filterBox->count() - 1) {
    FillFileList(true, sendList);
    FillFileList(false, receivedList);
    return;
  }
  Categorias1Click();
  filterBox->setCurrentIndex(0);
}

// ---------------------------------------------------------------- pages

void TFordeskmain::SetReady(QAction* action, bool enabled) {
  action->setEnabled(enabled && !running_);
}

void TFordeskmain::PageControl1Change() {
  const bool sendPage = pages->currentIndex() == 0;
  SetReady(insertButton, sendPage);
  SetReady(removeButton, sendPage);
  SetReady(simulatorButton, sendPage);
  SetReady(simulatorAction, sendPage);
  SetReady(transportButton, !sendPage);
  SetReady(insertAction, insertButton->isEnabled());
  SetReady(removeAction, removeButton->isEnabled());
  SetReady(transportAction, transportButton->isEnabled());
}

void TFordeskmain::TabSheetShow(int page) {
  if (page == 1) {
    sideImage->setPixmap(DesktopPicture(32));
    sideLabel->setText(QStringLiteral("Desktop"));
  } else {
    sideImage->setPixmap(HandheldPicture(32));
    sideLabel->setText(Msg(203));
  }
}

// ---------------------------------------------------------------- commands

void TFordeskmain::Configurao1Click() {
  tvx::Configurao1Click(this, Settings);
}

void TFordeskmain::SobreoPrograma1Click() {
  tvx::SobreoPrograma1Click(this, QApplication::applicationFilePath());
}

void TFordeskmain::homepage1Click() {
  Shell::openUrl(QUrl(QString::fromLatin1(kMakerWebSite)));
}

void TFordeskmain::StaticText2Click() {
  homepage1Click();
}

void TFordeskmain::Sair1Click() {
  close();
}

void TFordeskmain::ListView1DblClick() {
  Simulador1Click();
}

bool TFordeskmain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == webLink && event->type() == QEvent::MouseButtonRelease) {
    StaticText2Click();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TFordeskmain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void TFordeskmain::dropEvent(QDropEvent* event) {
  if (running_)
    return;
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Only local files can be converted; anything else stays an empty name.
    files << (url.isLocalFile() ? url.toLocalFile() : QString());
  }
  if (files.isEmpty())
    return;
  event->acceptProposedAction();
  InsertFiles(files);
  CBusuarioChange();
}

// ---------------------------------------------------------------- runs

void TFordeskmain::SetRunning(bool running) {
  running_ = running;
  // Nothing may start a second run or free the model meanwhile.
  for (QAction* a : {categoriesAction, settingsAction, exitAction})
    a->setEnabled(!running);
  languageMenu->setEnabled(!running);
  filterBox->setEnabled(!running);
  setAcceptDrops(!running && !closed_);
  PageControl1Change();
  if (running)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TFordeskmain::RunPump() {
  if (pumpClock_.isValid() && pumpClock_.elapsed() < 30)
    return;
  QCoreApplication::processEvents();
  pumpClock_.restart();
}

QStringList TFordeskmain::ChooseFiles() {
  return QFileDialog::getOpenFileNames(this, QString(), QString(),
                                       QStringLiteral("*.dxf;*.dwg (*.dxf *.dwg);;All (*)"),
                                       nullptr, QFileDialog::ReadOnly);
}

bool TFordeskmain::AskYesNo(const QString& text) {
  QMessageBox box(QMessageBox::Question, QString::fromLatin1(kApplicationTitle), text,
                  QMessageBox::Yes | QMessageBox::No, this);
  // The language file's own Yes and No; Qt's translation when it has none.
  for (const auto& [button, id] : {std::pair{QMessageBox::Yes, 22}, std::pair{QMessageBox::No, 23}})
    if (!Msg(id).isEmpty())
      box.button(button)->setText(Msg(id));
  return box.exec() == QMessageBox::Yes;
}

void TFordeskmain::ShowMessage(const QString& text) {
  QMessageBox::warning(this, QString::fromLatin1(kApplicationTitle), text);
}

SyncStatus TFordeskmain::QueueTable(const QString& user, const QString& path) {
  return userManager_ ? userManager_->queueFile(user, path) : SyncStatus::UnknownUser;
}

bool TFordeskmain::OpenDocument(const QString& path) {
  return Shell::openFile(path);
}

void TFordeskmain::InsertFiles(const QStringList& files) {
  if (running_ || closed_)
    return;
  installWatcher.setActive(false);
  const QStringList chosen = files.isEmpty() ? ChooseFiles() : files;
  if (!chosen.isEmpty()) {
    runFiles_ = chosen;
    progressTimer->start();
    stepGauge->setValue(0);
    stepGauge->show();
    fileGauge->setVisible(runFiles_.size() > 1);
    conversion_.Progress.Reset();
    fileGauge->setRange(0, static_cast<int>(runFiles_.size()));
    ShowProgressForm(0);
  }
  stepGauge->hide();
  fileGauge->hide();
  progressTimer->stop();
  installWatcher.setActive(true);
}

void TFordeskmain::ShowProgressForm(int mode) {
  if (running_)
    return;
  SetRunning(true);
  Tfoaviso form(
      mode,
      [this, mode] {
        if (mode == 0)
          RunConversion();
        else
          ExportReceivedFiles();
      },
      this);
  form.messageLabel->setText(Msg(117));
  form.move(geometry().left() + (width() - form.width()) / 2,
            geometry().top() + (height() - form.height()) / 2);
  form.exec();
  SetRunning(false);
}

void TFordeskmain::RunConversion() {
  skipped_.clear();
  for (int i = 0; i < runFiles_.size(); ++i) {
    stepGauge->setValue(0);
    fileGauge->setValue(i);
    // Each file's gauge starts from nothing, whatever the one before left.
    conversion_.Progress.Reset();
    QCoreApplication::processEvents();
    ConvertOneFile(runFiles_[i]);
  }
  // The catalogue on disk is already right after every file; the lists
  // and the filter follow once.
  CBusuarioChange();
  if (!skipped_.isEmpty())
    ShowMessage(SkippedFilesText(kTextNotConverted, skipped_));
}

ConversionOutcome TFordeskmain::ConfirmAndConvertFile(const QString& path) {
  ConversionOutcome out;
  out.Result = kRunSkipped;
  const int kind = FileKindOfExtension(path.toStdString());
  const QString name = QFileInfo(path).fileName();
  bool go = true;
  if (NeedsShorteningQuestion(name.toStdString()))
    go = AskYesNo(name + u'\n' + Msg(227) + u' ' + Msg(228) + u' ' + Msg(229));
  if (!go || path.isEmpty())
    return out;
  if (kind > 2) {
    out.SkipReason = kTextNotADrawing;
    return out;
  }

  ConversionJob job;
  job.RealUser = HasRealUser();
  job.UserName = UserName();
  job.Kind = kind;
  job.UserFolder = UserFolder();
  job.LayersOnly = Settings.LayersOnly;
  job.Source = path;
  job.TempFolder = Places::tempFolder();
  job.ConvertCad = CadConverter;
  job.Queue = [this](const QString& user, const QString& file) { return QueueTable(user, file); };
  job.Pump = [this] { RunPump(); };
  job.SideFileFolder = SideFileFolder;
  job.Context = &conversion_;
  return ConvertAndInstallFile(job);
}

void TFordeskmain::ConvertOneFile(const QString& path) {
  const ConversionOutcome out = ConfirmAndConvertFile(path);
  const QString name = QFileInfo(path).fileName();
  if (out.SkipReason != 0)
    skipped_.append({name, out.SkipReason});
  if (out.Result != kRunOk)
    return;
  if (out.MessageId == message::kEntitiesLeftOut)
    ShowMessage(name + u'\n' + Msg(out.MessageId) + u' ' + QString::number(out.LeftOut));
  else if (out.MessageId != 0)
    ShowMessage(name + u'\n' + Msg(out.MessageId));
  if (out.QueueFailed) {
    QString text = name + u'\n' + Msg(kTextNotWritten) + u'\n' + UserName() + QStringLiteral(": ") +
                   QDir::toNativeSeparators(out.UnwrittenFolder);
    if (!out.KeptTable.isEmpty())
      text += u'\n' + QDir::toNativeSeparators(out.KeptTable);
    ShowMessage(text);
  }
  // Only a table that exists is filed; a failed one would re-file an
  // earlier table of the same name.
  if (!out.Converted)
    return;
  progressTimer->stop();
  SetProjectCategory(ProjectCategories, out.TableName, filterBox->currentIndex() - 1,
                     CategoryNumbers);
  RebuildCategoryDatabases();
  progressTimer->start();
}

void TFordeskmain::Timer2Timer() {
  const GaugePosition at = CurrentGaugePosition(conversion_.Progress);
  stepGauge->setRange(0, at.Maximum);
  stepGauge->setValue(at.Value);
  repaint();
}

void TFordeskmain::ToolButton6Click() {
  InsertFiles({});
}

void TFordeskmain::ToolButton7Click() {
  if (running_ || pages->currentIndex() != 0)
    return;
  const QList<QTreeWidgetItem*> selected = sendList->selectedItems();
  if (selected.isEmpty())
    return;
  const QString install = InstallFolderOf(UserFolder());
  if (install.isEmpty())
    return;
  for (const QTreeWidgetItem* item : selected) {
    const QString caption = item->text(0);
    QFile::remove(install + caption + QStringLiteral(".pdb"));
    const int row = ProjectIndex(ProjectCategories, caption);
    if (row >= 0)
      ProjectCategories.removeAt(row);
  }
  RebuildCategoryDatabases();
  CBusuarioChange();
}

void TFordeskmain::ToolButton2Click() {
  if (pages->currentIndex() == 1)
    ShowProgressForm(1);
}

void TFordeskmain::ExportReceivedFiles() {
  conversion_.Progress.Reset();
  const QList<QTreeWidgetItem*> selected = receivedList->selectedItems();
  if (selected.isEmpty())
    return;
  progressTimer->start();
  stepGauge->setValue(0);
  stepGauge->show();
  ExportJob job;
  job.UserFolder = UserFolder();
  job.TempFolder = Places::tempFolder();
  job.TemplateFile = Places::findCaseInsensitive(programFolder_, QStringLiteral("fontef.dxf"));
  if (job.TemplateFile.isEmpty())
    job.TemplateFile = QDir(programFolder_).filePath(QStringLiteral("fontef.dxf"));
  job.ExportFolder = Settings.ExportFolder;
  job.ExportVersion = Settings.ExportVersion;
  job.ExportFormat = Settings.ExportFormat;
  job.Convert = ExportConverter;
  job.SideFileFolder = SideFileFolder;
  job.Context = &conversion_;
  QStringList captions;
  for (const QTreeWidgetItem* item : selected)
    captions << item->text(0);
  const QList<ExportOutcome> outcomes = ExportReceivedTables(
      captions, job, [this] { RunPump(); }, [this] { ShowMessage(Msg(kTextDwgExportMissing)); });
  QList<SkippedFile> skipped;
  for (int i = 0; i < outcomes.size(); ++i)
    if (outcomes[i].SkipReason != 0)
      skipped.append({captions[i], outcomes[i].SkipReason});
  if (!skipped.isEmpty())
    ShowMessage(SkippedFilesText(kTextNotExported, skipped));
  stepGauge->hide();
  progressTimer->stop();
}

void TFordeskmain::ListView2DblClick() {
  if (running_ || receivedList->selectedItems().isEmpty())
    return;
  const QString caption = receivedList->selectedItems().first()->text(0);
  ShowProgressForm(1);
  if (!Settings.ExportFolder.endsWith(u'/'))
    Settings.ExportFolder += u'/';
  OpenDocument(Settings.ExportFolder + caption);
}

void TFordeskmain::Simulador1Click() {
  // The table of the page shown, when one is selected: received tables on the second page.
  const int page = pages->currentIndex() == 1 ? 1 : 0;
  const QList<QTreeWidgetItem*> selected = (page == 1 ? receivedList : sendList)->selectedItems();
  SimulatorTarget target{UserName(), UserFolder(), std::nullopt, QString()};
  if (!selected.isEmpty()) {
    target.page = page;
    target.name = selected.first()->text(0);
  }
  simulator_->RunSimulator(target, Settings.ShowSimulatorNotice, this);
}

void TFordeskmain::EndSimulators() {
  simulator_->KillProcessByName();
}

// ---------------------------------------------------------------- entry

int RunDesktop(QApplication& app, const QStringList& drawings) {
  // A second copy ends at once, before any window; the first is not told.
  SingleInstance instance(QStringLiteral("tvxdesk"));
  if (!instance.claim())
    return 0;

  TFordeskmain::Options options;
  options.programFolder = Places::programFolder();
  options.arguments = drawings;
  TFordeskmain window(std::move(options));
  window.show();
  window.activateWindow();
  return app.exec();
}

}  // namespace tvx
