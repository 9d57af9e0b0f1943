/*
 * Runs the desktop window. It lists the tables waiting for the handheld (Install) and those
 * received from it (Backup) for the chosen sync user, converts dropped or chosen drawings into
 * tables, exports received tables, and keeps the project category catalogues in step. Construction
 * builds the widgets and loads the settings; the first show fills the users, selects one and
 * starts the language, which retranslates the texts. Conversion and export runs go through
 * runUnderNotice, whose running_ flag disables most commands and refuses closing until the run
 * ends. The chosen user and the settings are saved by releaseResources, on close or destruction.
 */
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
#include <QDebug>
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

// The process control is settled first because the simulator starter needs it; a caller may pass
// its own, otherwise the window owns one. Menus, tool bar and contents must exist before
// nameControls names them.
MainWindow::MainWindow(Options options, QWidget* parent)
    : QMainWindow(parent),
      programFolder_(std::move(options.programFolder)),
      arguments_(std::move(options.arguments)),
      store_(std::move(options.store)) {
  if (!options.processes) {
    ownProcesses_ = std::make_unique<ProcessControl>();
    options.processes = ownProcesses_.get();
  }
  simulator_ = std::make_unique<SimulatorStarter>(programFolder_, *options.processes);
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QString::fromLatin1(kMainCaption));
  setWindowIcon(QIcon(ProductPicture(32)));
  resize(760, 520);

  buildMenus();
  buildToolBar();
  buildContents();
  nameControls();

  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(500);
  connect(progressTimer_, &QTimer::timeout, this, &MainWindow::updateProgress);
  // Every CAD conversion of a run goes through this wrapper, so the window keeps repainting while
  // the converter works and its progress lands in conversion_.Progress, where the gauge timer
  // reads it.
  cadConverter_ = [this](bool asDxf, std::int32_t version, const std::filesystem::path& source,
                         const std::filesystem::path& target) {
    return ConvertCadVersion(
        asDxf, version, source, target, [this] { pumpEvents(); }, &conversion_.Progress.Cad);
  };
  installWatcher_.setDelay(1);
  backupWatcher_.setDelay(1);
  // A watcher's change refills its list only while listsReady_ is set, that is, while no list is
  // being filled.
  connect(&installWatcher_, &FolderWatcher::changed, this, [this] {
    if (listsReady_)
      fillFileList(true, sendList_);
  });
  connect(&backupWatcher_, &FolderWatcher::changed, this, [this] {
    if (listsReady_)
      fillFileList(false, receivedList_);
  });

  // Creation: every step stands on its own, so a failing cosmetic step
  // leaves the rest of the window complete.
  setAcceptDrops(true);
  addFileTypeIcons();
  createUserManager();
  settings_ = LoadSettings(store_);

  // Other programs (setup, update) find the running window by its class.
  windowChannel_ = new InstanceChannel(QString::fromLatin1(kDeskWindowChannel), this);
  // The channel answers any message with 0.
  windowChannel_->listen([](const QByteArray&) -> std::uint32_t { return 0; });
}

MainWindow::~MainWindow() {
  // Destruction without a close still saves the settings and ends the simulators; after a close
  // releaseResources returns at once.
  releaseResources();
}

// Menu and action texts start empty; retranslateUi fills them once a language is loaded.
void MainWindow::buildMenus() {
  fileMenu_ = menuBar()->addMenu(QString());
  insertAction_ = fileMenu_->addAction(QString(), this, &MainWindow::insertChosenFiles);
  insertAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  removeAction_ = fileMenu_->addAction(QString(), this, &MainWindow::removeSelected);
  removeAction_->setShortcut(QKeySequence(Qt::Key_Delete));
  exportAction_ = fileMenu_->addAction(QString(), this, &MainWindow::exportSelected);
  exportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  fileMenu_->addSeparator();
  // Exit goes through close(), so closeEvent can refuse it during a run.
  exitAction_ = fileMenu_->addAction(QString(), this, &QWidget::close);
  exitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));

  toolsMenu_ = menuBar()->addMenu(QString());
  simulatorAction_ = toolsMenu_->addAction(QString(), this, &MainWindow::showInSimulator);

  optionsMenu_ = menuBar()->addMenu(QString());
  categoriesAction_ = optionsMenu_->addAction(QString(), this, &MainWindow::editCategories);
  settingsAction_ = optionsMenu_->addAction(QString(), this, &MainWindow::openSettings);

  helpMenu_ = menuBar()->addMenu(QString());
  tutorialAction_ = helpMenu_->addAction(QString());
  helpMenu_->addSeparator();
  languageMenu_ = helpMenu_->addMenu(QString());
  helpMenu_->addSeparator();
  homePageAction_ = helpMenu_->addAction(QString(), this, &MainWindow::openHomePage);
  aboutAction_ = helpMenu_->addAction(QString(), this, &MainWindow::showAbout);
}

void MainWindow::buildToolBar() {
  toolBar_ = addToolBar(QString());
  toolBar_->setObjectName(QStringLiteral("toolBar"));
  toolBar_->setMovable(false);
  toolBar_->setIconSize(QSize(30, 30));
  insertButton_ = toolBar_->addAction(ToolButtonPicture(ToolPicture::Insert), QString(), this,
                                      &MainWindow::insertChosenFiles);
  removeButton_ = toolBar_->addAction(ToolButtonPicture(ToolPicture::Remove), QString(), this,
                                      &MainWindow::removeSelected);
  toolBar_->addSeparator();
  exportButton_ = toolBar_->addAction(ToolButtonPicture(ToolPicture::Transport), QString(), this,
                                      &MainWindow::exportSelected);
  // Export belongs to the received page; updateActions turns it on there.
  exportButton_->setEnabled(false);
  toolBar_->addSeparator();
  simulatorButton_ = toolBar_->addAction(ToolButtonPicture(ToolPicture::Simulator), QString(), this,
                                         &MainWindow::showInSimulator);
  toolBar_->addSeparator();
  tutorialButton_ = toolBar_->addAction(ToolButtonPicture(ToolPicture::Tutorial), QString());
}

void MainWindow::buildContents() {
  auto* central = new QWidget(this);
  setCentralWidget(central);

  userLabel_ = new QLabel(central);
  userBox_ = new QComboBox(central);
  userBox_->setMinimumWidth(180);
  userLabel_->setBuddy(userBox_);
  filterLabel_ = new QLabel(central);
  filterBox_ = new QComboBox(central);
  filterBox_->setMinimumWidth(180);
  filterLabel_->setBuddy(filterBox_);
  sideImage_ = new QLabel(central);
  sideImage_->setFixedSize(32, 32);
  sideLabel_ = new QLabel(central);
  QFont bold = sideLabel_->font();
  bold.setBold(true);
  sideLabel_->setFont(bold);

  auto* top = new QHBoxLayout;
  top->addWidget(userLabel_);
  top->addWidget(userBox_);
  top->addSpacing(16);
  top->addWidget(filterLabel_);
  top->addWidget(filterBox_);
  top->addStretch();
  top->addWidget(sideImage_);
  top->addSpacing(20);
  top->addWidget(sideLabel_);

  pages_ = new QTabWidget(central);
  sendPage_ = new QWidget;
  receivedPage_ = new QWidget;
  sendList_ = MakeTableListView(sendPage_);
  receivedList_ = MakeTableListView(receivedPage_);
  (new QVBoxLayout(sendPage_))->addWidget(sendList_);
  (new QVBoxLayout(receivedPage_))->addWidget(receivedList_);
  pages_->addTab(sendPage_, QString());
  pages_->addTab(receivedPage_, QString());
  categoryMenu_ = new QMenu(this);
  // One category menu serves both lists; it pops up only once refreshCategoryFilter has filled it,
  // and assignCategory works on the list of the page shown.
  for (QTreeWidget* list : {sendList_, receivedList_}) {
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
      if (!categoryMenu_->isEmpty())
        categoryMenu_->popup(list->viewport()->mapToGlobal(at));
    });
  }
  // Double-clicking a table to send opens it in the simulator; double-clicking a received table
  // exports it and opens the export.
  connect(sendList_, &QTreeWidget::itemDoubleClicked, this, &MainWindow::showInSimulator);
  connect(receivedList_, &QTreeWidget::itemDoubleClicked, this, &MainWindow::exportAndOpenSelected);

  fileGauge_ = new QProgressBar(central);
  stepGauge_ = new QProgressBar(central);
  fileGauge_->hide();
  stepGauge_->hide();
  versionLabel_ = new QLabel(central);
  webLink_ = new QLabel(QString::fromLatin1(kMakerWebSite), central);
  webLink_->setCursor(Qt::PointingHandCursor);
  QPalette link = webLink_->palette();
  link.setColor(QPalette::WindowText, link.color(QPalette::Link));
  webLink_->setPalette(link);
  // The web link is a plain label; eventFilter turns a mouse release on it into opening the home
  // page.
  webLink_->installEventFilter(this);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(fileGauge_, 1);
  bottom->addWidget(stepGauge_, 1);
  bottom->addStretch();
  bottom->addWidget(versionLabel_);
  bottom->addSpacing(16);
  bottom->addWidget(webLink_);

  auto* layout = new QVBoxLayout(central);
  layout->addLayout(top);
  layout->addWidget(pages_, 1);
  layout->addLayout(bottom);

  // activated fires only on the user's own choice, not on the window's setCurrentIndex calls, so
  // the window's refills do not call back into switchUser or the filter.
  connect(userBox_, &QComboBox::activated, this, &MainWindow::switchUser);
  connect(filterBox_, &QComboBox::activated, this, &MainWindow::filterByCategory);
  connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
    showSideOfPage(page);
    updateActions();
  });
}

void MainWindow::nameControls() {
  const std::pair<QObject*, const char*> controls[] = {{fileMenu_, "fileMenu"},
                                                       {insertAction_, "insertAction"},
                                                       {removeAction_, "removeAction"},
                                                       {exportAction_, "exportAction"},
                                                       {exitAction_, "exitAction"},
                                                       {toolsMenu_, "toolsMenu"},
                                                       {simulatorAction_, "simulatorAction"},
                                                       {optionsMenu_, "optionsMenu"},
                                                       {categoriesAction_, "categoriesAction"},
                                                       {settingsAction_, "settingsAction"},
                                                       {helpMenu_, "helpMenu"},
                                                       {tutorialAction_, "tutorialAction"},
                                                       {languageMenu_, "languageMenu"},
                                                       {homePageAction_, "homePageAction"},
                                                       {aboutAction_, "aboutAction"},
                                                       {insertButton_, "insertButton"},
                                                       {removeButton_, "removeButton"},
                                                       {exportButton_, "exportButton"},
                                                       {simulatorButton_, "simulatorButton"},
                                                       {tutorialButton_, "tutorialButton"},
                                                       {userLabel_, "userLabel"},
                                                       {userBox_, "userBox"},
                                                       {filterLabel_, "filterLabel"},
                                                       {filterBox_, "filterBox"},
                                                       {sideLabel_, "sideLabel"},
                                                       {pages_, "pages"},
                                                       {sendList_, "sendList"},
                                                       {receivedList_, "receivedList"},
                                                       {categoryMenu_, "categoryMenu"},
                                                       {fileGauge_, "fileGauge"},
                                                       {stepGauge_, "stepGauge"},
                                                       {versionLabel_, "versionLabel"},
                                                       {webLink_, "webLink"}};
  // Each control gets a fixed object name so it can be found by name.
  for (const auto& [control, name] : controls)
    control->setObjectName(QLatin1String(name));
}

// ---------------------------------------------------------------- creation

void MainWindow::addFileTypeIcons() {
  // The shell describes a kind by its name alone: no scratch files, so a
  // read-only program folder costs nothing.
  kindIcons_.clear();
  fileTypeNames_.clear();
  // Index k of both lists matches kind k: 0 DWG, 1 DXF, 2 DWT, each described by the shell, with
  // the built-in picture when the shell has no icon.
  for (int kind = 0; kind < 3; ++kind) {
    const QString sample = QString::fromLatin1(kKindSamples[kind]);
    fileTypeNames_.append(Shell::fileTypeName(sample));
    QIcon icon = Shell::fileTypeIcon(sample);
    if (icon.isNull())
      icon = KindPicture(kind);
    kindIcons_.append(icon);
  }
  // Kind 3 gets no type name and the generic picture, so kind 3 has an entry too.
  fileTypeNames_.append(QString());
  kindIcons_.append(KindPicture(3));
}

void MainWindow::createUserManager() {
  // Only what the sync software recorded is read; nothing in the program
  // folder is touched.
  userManager_ = std::make_unique<HandheldSync>(store_);
}

// After this userFolder is empty for a real user and queueTable reports an unknown user.
void MainWindow::freeUserManager() {
  userManager_.reset();
}

// ---------------------------------------------------------------- life cycle

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Start-up waits for the first show; later shows do nothing.
  if (!shown_)
    completeStartUp();
}

// The order matters: the user box must be filled before the stored position can select in it, and
// a user must be selected before any retranslation, since retranslateUi's refreshCategoryFilter
// reads that user's catalogue.
void MainWindow::completeStartUp() {
  if (shown_)
    return;
  shown_ = true;
  fillUserList();
  loadUserChoice();
  selectUser();
  // retranslateUi is handed over as the callback for language changes.
  language_ = std::make_unique<ui::LanguageUi>(
      QString::fromLatin1(kSettingsKey), QString::fromLatin1(kProductWord), languageMenu_,
      tutorialAction_, [this] { retranslateUi(); }, store_, programFolder_);
  language_->Start();
  // Without any language file the texts are empty, but the lists' columns,
  // the version and the filter box are still set up.
  if (language_->SelectedIndex() < 0)
    retranslateUi();
  pages_->setCurrentIndex(0);
  showSideOfPage(0);
  // The tool bar's tutorial button only forwards to the menu action that was handed to the
  // language object.
  connect(tutorialButton_, &QAction::triggered, tutorialAction_, &QAction::trigger);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Each time the window becomes active the category catalogue is reloaded, so changes made while
  // it was inactive show.
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    refreshOnActivation();
}

void MainWindow::refreshOnActivation() {
  // During a run the catalogues and the model belong to the run.
  if (!shown_ || closed_ || running_)
    return;
  loadProjectCategories();
  updateActions();
  // Drawings from the command line are converted once, at the first activation, when the window is
  // up and a user is chosen.
  if (!activatedOnce_) {
    activatedOnce_ = true;
    if (!arguments_.isEmpty())
      insertFiles(arguments_);
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing frees the drawing model a run is working on.
  if (running_) {
    // The close is ignored, so the window stays and the run goes on.
    event->ignore();
    return;
  }
  releaseResources();
  QMainWindow::closeEvent(event);
}

// Runs once, from close or the destructor, guarded by closed_. The user choice is saved only after
// start-up, since before it the user box was never filled.
void MainWindow::releaseResources() {
  if (closed_)
    return;
  closed_ = true;
  setAcceptDrops(false);
  conversion_.Model.Clear();
  language_.reset();
  if (shown_)
    saveUserChoice();
  SaveSettings(store_, settings_);
  freeUserManager();
  endSimulators();
}

// ---------------------------------------------------------------- texts

void MainWindow::retranslateUi() {
  // The first column's title is the file menu's own text, reused for both lists' headers.
  const QStringList titles = {Msg(message::kFileMenu), Msg(message::kDateColumn),
                              Msg(message::kSizeColumn), Msg(message::kTypeColumn)};
  sendList_->setHeaderLabels(titles);
  receivedList_->setHeaderLabels(titles);
  fileMenu_->setTitle(titles.at(0));

  insertAction_->setText(Msg(message::kInsertFiles));
  removeAction_->setText(Msg(message::kDeleteFiles));
  exportAction_->setText(Msg(message::kExport));
  exitAction_->setText(Msg(message::kExit));
  toolsMenu_->setTitle(Msg(message::kToolsMenu));
  simulatorAction_->setText(Msg(message::kSimulatorTitle));
  optionsMenu_->setTitle(Msg(message::kOptionsMenu));
  categoriesAction_->setText(Msg(message::kEditCategoriesItem));
  settingsAction_->setText(Msg(message::kSettingsItem));
  helpMenu_->setTitle(Msg(message::kHelpMenu));
  tutorialAction_->setText(Msg(message::kTutorial));
  languageMenu_->setTitle(Msg(message::kLanguageMenu));
  homePageAction_->setText(Msg(message::kHomePage));
  aboutAction_->setText(Msg(message::kAboutSystem));

  // On the received page the side label reads Desktop, set by showSideOfPage, and is left alone.
  if (pages_->currentIndex() != 1)
    sideLabel_->setText(Msg(message::kHandheld));
  filterLabel_->setText(Msg(message::kFilter));
  userLabel_->setText(Msg(message::kUsers));

  // The version comes from the program file itself, not from the language file.
  versionLabel_->setText(Msg(message::kVersion) + u' ' +
                         FileVersionText(QApplication::applicationFilePath()));

  pages_->setTabText(0, Msg(message::kSendToHandheld));
  pages_->setTabText(1, Msg(message::kReceivedFromHandheld));

  // Tool buttons take the text and tip of their menu counterparts, so each pair reads the same in
  // every language.
  const std::pair<QAction*, QAction*> hints[] = {{insertButton_, insertAction_},
                                                 {removeButton_, removeAction_},
                                                 {exportButton_, exportAction_},
                                                 {simulatorButton_, simulatorAction_},
                                                 {tutorialButton_, tutorialAction_}};
  for (const auto& [button, item] : hints) {
    button->setText(item->text());
    button->setToolTip(item->text());
  }
  // The filter box's fixed entries are language texts, so the box is rebuilt on each language
  // change.
  refreshCategoryFilter();
}

// ---------------------------------------------------------------- users

void MainWindow::fillUserList() {
  userBox_->clear();
  const UserBoxEntries box =
      MakeUserBoxEntries(userManager_ ? userManager_->users() : QStringList());
  userBox_->addItems(box.names);
  // With no sync user the box holds only the disabled entry, and hasRealUser then reports false,
  // which sends every folder to the Default folder.
  userBox_->setEnabled(box.enabled);
  userBox_->setCurrentIndex(0);
}

void MainWindow::loadUserChoice() {
  // A stored position outside the box selects the first user: stored 4 with 2 users selects 0.
  userBox_->setCurrentIndex(ChosenUserPosition(LoadUserAccess(store_), userBox_->count()));
  // The settings are read again together with the user choice, replacing those read at
  // construction.
  settings_ = LoadSettings(store_);
}

void MainWindow::saveUserChoice() {
  // With an empty box (-1) the stored position is left as it was.
  if (userBox_->currentIndex() >= 0)
    SaveUserAccess(store_, userBox_->currentIndex());
  SaveSettings(store_, settings_);
}

bool MainWindow::hasRealUser() const {
  // The box is disabled only when the sync software reports no user, so its state doubles as the
  // real-user flag.
  return userBox_->isEnabled();
}

QString MainWindow::userName() const {
  return userBox_->currentText();
}

// Three cases: a real user without a sync manager gives empty, which the Install and Backup
// helpers keep empty so nothing is listed; no real user gives the Default folder; otherwise the
// sync software's folder for the chosen name.
QString MainWindow::userFolder() const {
  if (hasRealUser() && !userManager_)
    return {};
  if (!hasRealUser())
    return Places::defaultFolder();
  return UserFolderFor(true, userName(), *userManager_);
}

void MainWindow::selectUser() {
  const QString folder = userFolder();
  // Only the Default folder's Install and Backup are created here; a real user's folders are not.
  if (!hasRealUser()) {
    QDir().mkpath(InstallFolderOf(folder));
    QDir().mkpath(BackupFolderOf(folder));
  }
  installWatcher_.setFolder(InstallFolderOf(folder));
  backupWatcher_.setFolder(BackupFolderOf(folder));
  // A conversion run keeps the Install monitor paused: its own writes
  // would refill the list mid-run.
  installWatcher_.setActive(!running_);
  backupWatcher_.setActive(true);
  fillFileList(true, sendList_);
  fillFileList(false, receivedList_);
  // The side-file folder follows the box text, even the disabled "CAD" entry.
  sideFileFolder_ = SideFileFolderFor(userName());
}

void MainWindow::switchUser() {
  selectUser();
  // The catalogue follows the user, so one user's categories never reach
  // another user's catalogue.
  loadProjectCategories();
  refreshCategoryFilter();
  // Position 0 shows every file, which selectUser already listed; any other filter is refilled
  // against the new user's catalogue.
  if (filterBox_->currentIndex() > 0) {
    fillFileList(true, sendList_);
    fillFileList(false, receivedList_);
  }
}

void MainWindow::queueForHotSync(const QString& path) {
  // Without a user the file already lies in Default/Install.
  if (!hasRealUser() || !userManager_)
    return;
  userManager_->queueFile(userName(), path);
}

// ---------------------------------------------------------------- lists

void MainWindow::fillFileList(bool installSide, QTreeWidget* list) {
  // listsReady_ is cleared while the list is filled so the folder watchers skip their refill
  // meanwhile.
  listsReady_ = false;
  const QString user = userFolder();
  const QString folder = installSide ? InstallFolderOf(user) : BackupFolderOf(user);
  // Each row passes the category filter of the box's current position.
  FillTableListView(list, ListTableFiles(folder, installSide), kindIcons_, fileTypeNames_,
                    [this](const QString& caption) { return passesCategoryFilter(caption); });
  listsReady_ = true;
}

// No catalogue row gives nothing, which the filter treats as uncategorised.
std::optional<QString> MainWindow::projectCategoryOf(const QString& name) const {
  const int row = ProjectIndex(projectCategories_, name);
  if (row < 0)
    return std::nullopt;
  return projectCategories_[row].Number;
}

bool MainWindow::passesCategoryFilter(const QString& name) const {
  return tvx::PassesCategoryFilter(name, filterBox_->currentIndex(),
                                   [this](const QString& n) { return projectCategoryOf(n); });
}

// ---------------------------------------------------------------- catalogues

void MainWindow::loadProjectCategories() {
  // The first caption of the send list, or else of the received list, goes to the catalogue loader
  // with the category numbers; the loaded catalogue is then written out again by
  // rebuildCategoryDatabases.
  QString first;
  if (sendList_->topLevelItemCount() > 0)
    first = sendList_->topLevelItem(0)->text(0);
  else if (receivedList_->topLevelItemCount() > 0)
    first = receivedList_->topLevelItem(0)->text(0);
  projectCategories_ = LoadProjectCatalogue(userFolder(), first, categoryNumbers_);
  rebuildCategoryDatabases();
}

void MainWindow::rebuildCategoryDatabases() {
  // The rebuilt catalogues take the captions of both lists as currently filled; a file that was
  // written is queued for the next sync.
  const QString written = RebuildCatalogues(userFolder(), projectCategories_,
                                            ListCaptions(sendList_) + ListCaptions(receivedList_),
                                            Msg(message::kNotCategorized), sideFileFolder_);
  if (!written.isEmpty())
    queueForHotSync(written);
}

// The box is rebuilt as: all categories, then the uncategorised entry when there are no catalogue
// rows or one entry per row, then the edit entry last. Entry 1 always carries the uncategorised
// text: rows A and B give All, uncategorised, B, Edit.
void MainWindow::refreshCategoryFilter() {
  const int count = filterBox_->count();
  const int position = filterBox_->currentIndex();
  filterBox_->clear();

  CatalogueTable records;
  // A catalogue that cannot be read is rebuilt from the loaded projects.
  if (!LoadCategoryCatalogue(userFolder(), records))
    rebuildCategoryDatabases();
  categoryNumbers_.clear();
  for (const CatalogueRow& r : std::as_const(records))
    categoryNumbers_.append(r.Number.toInt());
  categoryMenu_->clear();

  filterBox_->addItem(Msg(message::kAllCategories));
  if (records.isEmpty())
    filterBox_->addItem(Msg(message::kNotCategorized));
  for (const CatalogueRow& r : std::as_const(records)) {
    filterBox_->addItem(r.Name);
    addCategoryMenuItem(r.Name);
  }
  filterBox_->addItem(Msg(message::kEditCategories));
  filterBox_->setCurrentIndex(0);
  // The uncategorised entry always shows in the current language.
  filterBox_->setItemText(1, Msg(message::kNotCategorized));
  if (categoryMenu_->actions().isEmpty())
    addCategoryMenuItem(Msg(message::kNotCategorized));
  else
    categoryMenu_->actions().at(0)->setText(Msg(message::kNotCategorized));
  // The previous choice returns only when the box has as many entries as before; 5 entries before
  // and after with position 2 keeps 2, otherwise position 0 stays.
  if (filterBox_->count() == count && position >= 0)
    filterBox_->setCurrentIndex(position);
}

void MainWindow::addCategoryMenuItem(const QString& caption) {
  QAction* entry = categoryMenu_->addAction(caption);
  // The entry's data is its position in the menu, which assignCategory passes on as the category
  // index.
  entry->setData(categoryMenu_->actions().size() - 1);
  connect(entry, &QAction::triggered, this, [this, entry] { assignCategory(entry); });
}

// Each selected project of the page shown gets the category; the catalogues are rebuilt once after
// all, and an active filter is reapplied so reassigned rows leave or join the list.
void MainWindow::assignCategory(QAction* entry) {
  if (running_)
    return;
  QTreeWidget* list = pages_->currentIndex() == 1 ? receivedList_ : sendList_;
  for (const QTreeWidgetItem* item : list->selectedItems())
    SetProjectCategory(projectCategories_, item->text(0), entry->data().toInt(), categoryNumbers_);
  rebuildCategoryDatabases();
  if (filterBox_->currentIndex() > 0)
    filterByCategory(filterBox_->currentIndex());
}

void MainWindow::editCategories() {
  if (running_)
    return;
  CategoryDialog dialog(this);

  const QList<QAction*> entries = categoryMenu_->actions();
  // The grid has at least 2 rows. Menu entries from 1 on fill it with index e - 1, the name with
  // its '&' marks removed and the number stored for that position, 0 when none; entry 0 does not
  // go into the grid.
  dialog.setRowCount(std::max<int>(2, entries.size()));
  for (int e = 1; e < entries.size(); ++e) {
    dialog.setCell(0, e, QString::number(e - 1));
    dialog.setCell(1, e, entries[e]->text().remove(u'&'));
    dialog.setCell(2, e, QString::number(categoryNumbers_.value(e)));
  }
  if (dialog.exec() != QDialog::Accepted)
    return;

  // On acceptance the grid becomes the catalogue, which is saved and rebuilt into the databases;
  // the box and menu are rebuilt before the filter is reapplied.
  const CatalogueTable table =
      ApplyCategoryGrid(dialog.gridRows(), projectCategories_, Msg(message::kNotCategorized));
  SaveCategoryCatalogue(userFolder(), table);
  rebuildCategoryDatabases();
  refreshCategoryFilter();
  filterByCategory(filterBox_->currentIndex());
}

// The last box entry is the edit entry: choosing it opens the editor instead of filtering, then
// the box falls back to all categories.
void MainWindow::filterByCategory(int index) {
  if (index < filterBox_->count() - 1) {
    fillFileList(true, sendList_);
    fillFileList(false, receivedList_);
    return;
  }
  editCategories();
  filterBox_->setCurrentIndex(0);
}

// ---------------------------------------------------------------- pages_

void MainWindow::enableUnlessRunning(QAction* action, bool enabled) {
  // All enabling of run-sensitive actions goes through here, so during a run they stay off
  // whatever the page.
  action->setEnabled(enabled && !running_);
}

void MainWindow::updateActions() {
  // Insert, remove and the simulator belong to the send page (0), export to the received page;
  // each menu item follows its tool button.
  const bool sendPage_ = pages_->currentIndex() == 0;
  enableUnlessRunning(insertButton_, sendPage_);
  enableUnlessRunning(removeButton_, sendPage_);
  enableUnlessRunning(simulatorButton_, sendPage_);
  enableUnlessRunning(simulatorAction_, sendPage_);
  enableUnlessRunning(exportButton_, !sendPage_);
  enableUnlessRunning(insertAction_, insertButton_->isEnabled());
  enableUnlessRunning(removeAction_, removeButton_->isEnabled());
  enableUnlessRunning(exportAction_, exportButton_->isEnabled());
}

void MainWindow::showSideOfPage(int page) {
  if (page == 1) {
    sideImage_->setPixmap(DesktopPicture(32));
    sideLabel_->setText(QStringLiteral("Desktop"));
  } else {
    sideImage_->setPixmap(HandheldPicture(32));
    sideLabel_->setText(Msg(message::kHandheld));
  }
}

// ---------------------------------------------------------------- commands

void MainWindow::openSettings() {
  EditDeskSettings(this, settings_);
}

void MainWindow::showAbout() {
  ShowAboutBox(this, QApplication::applicationFilePath());
}

void MainWindow::openHomePage() {
  Shell::openUrl(QUrl(QString::fromLatin1(kMakerWebSite)));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Returning true consumes the release, so the label does nothing else with it.
  if (watched == webLink_ && event->type() == QEvent::MouseButtonRelease) {
    openHomePage();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag carrying URLs is accepted here; the drop decides what becomes a file.
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  // A drop during a run is ignored; setRunning also turns drops off meanwhile.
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
  insertFiles(files);
  // switchUser refreshes the lists, catalogue and filter after the conversion run.
  switchUser();
}

// ---------------------------------------------------------------- runs

void MainWindow::setRunning(bool running) {
  running_ = running;
  // Nothing may start a second run or free the model meanwhile.
  for (QAction* a : {categoriesAction_, settingsAction_, exitAction_})
    a->setEnabled(!running);
  languageMenu_->setEnabled(!running);
  filterBox_->setEnabled(!running);
  // After a close drops stay off even when a run ends.
  setAcceptDrops(!running && !closed_);
  updateActions();
  // The wait cursor is pushed once when a run starts and popped once when it ends; runUnderNotice
  // pairs the two calls.
  if (running)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void MainWindow::pumpEvents() {
  // Events are processed at most once per 30 ms, so a converter calling back often does not spend
  // its time repainting: calls at 0, 10 and 35 ms pump at 0 and 35.
  if (pumpClock_.isValid() && pumpClock_.elapsed() < 30)
    return;
  QCoreApplication::processEvents();
  pumpClock_.restart();
}

QStringList MainWindow::chooseFiles() {
  // Read-only so the dialog renames and deletes nothing; a cancelled dialog gives an empty list,
  // which ends insertFiles without a run.
  return QFileDialog::getOpenFileNames(this, QString(), QString(),
                                       QStringLiteral("*.dxf;*.dwg (*.dxf *.dwg);;All (*)"),
                                       nullptr, QFileDialog::ReadOnly);
}

bool MainWindow::askYesNo(const QString& text) {
  QMessageBox box(QMessageBox::Question, QString::fromLatin1(kApplicationTitle), text,
                  QMessageBox::Yes | QMessageBox::No, this);
  // The language file's own Yes and No; Qt's translation when it has none.
  for (const auto& [button, id] :
       {std::pair{QMessageBox::Yes, message::kYes}, std::pair{QMessageBox::No, message::kNo}})
    if (!Msg(id).isEmpty())
      box.button(button)->setText(Msg(id));
  return box.exec() == QMessageBox::Yes;
}

void MainWindow::showMessage(const QString& text) {
  QMessageBox::warning(this, QString::fromLatin1(kApplicationTitle), text);
}

SyncStatus MainWindow::queueTable(const QString& user, const QString& path) {
  // Without a sync manager the table is reported as belonging to an unknown user.
  return userManager_ ? userManager_->queueFile(user, path) : SyncStatus::UnknownUser;
}

bool MainWindow::openDocument(const QString& path) {
  return Shell::openFile(path);
}

// An empty list means asking the user for files. The Install watcher is paused for the whole run
// so the run's own writes do not refill the list, and the gauges and timer are put away afterwards
// even when nothing was chosen.
void MainWindow::insertFiles(const QStringList& files) {
  if (running_ || closed_)
    return;
  installWatcher_.setActive(false);
  const QStringList chosen = files.isEmpty() ? chooseFiles() : files;
  if (!chosen.isEmpty()) {
    runFiles_ = chosen;
    progressTimer_->start();
    stepGauge_->setValue(0);
    stepGauge_->show();
    // The file gauge shows only for two or more files, one step per file.
    fileGauge_->setVisible(runFiles_.size() > 1);
    conversion_.Progress.Reset();
    fileGauge_->setRange(0, static_cast<int>(runFiles_.size()));
    runUnderNotice(RunKind::Conversion);
  }
  stepGauge_->hide();
  fileGauge_->hide();
  progressTimer_->stop();
  installWatcher_.setActive(true);
}

// A second run is refused; setRunning brackets the notice dialog, which is handed the conversion
// or the export as its work.
void MainWindow::runUnderNotice(RunKind kind) {
  if (running_)
    return;
  setRunning(true);
  RunNoticeDialog form(
      Msg(message::kProcessing),
      [this, kind] {
        if (kind == RunKind::Conversion)
          runConversion();
        else
          exportReceivedFiles();
      },
      this);
  // Centres the notice over the window: a 200-wide notice on a 760-wide window starts 280 pixels
  // in from the window's left edge.
  form.move(geometry().left() + (width() - form.width()) / 2,
            geometry().top() + (height() - form.height()) / 2);
  form.exec();
  setRunning(false);
}

void MainWindow::runConversion() {
  skipped_.clear();
  // Files are converted one at a time; skip reasons gather in skipped_ and show in one message
  // after the last.
  for (int i = 0; i < runFiles_.size(); ++i) {
    stepGauge_->setValue(0);
    fileGauge_->setValue(i);
    // Each file's gauge starts from nothing, whatever the one before left.
    conversion_.Progress.Reset();
    // Letting events through here shows the reset gauges before the file begins.
    QCoreApplication::processEvents();
    convertFile(runFiles_[i]);
  }
  // The catalogue on disk is already right after every file; the lists
  // and the filter follow once.
  switchUser();
  if (!skipped_.isEmpty())
    showMessage(SkippedFilesText(message::kFilesNotConverted, skipped_));
}

ConversionOutcome MainWindow::confirmAndConvertFile(const QString& path) {
  ConversionOutcome out;
  out.Result = ConversionResult::Skipped;
  // Too long a name asks first; declining or an empty path returns the outcome as Skipped without
  // a reason, and a file that is not a drawing gets kNotADrawing.
  const DrawingKind kind = DrawingKindOf(path);
  const QString name = QFileInfo(path).fileName();
  bool go = true;
  if (NeedsShorteningQuestion(name.toStdString()))
    go = askYesNo(name + u'\n' + Msg(message::kNameTooLong) + u' ' +
                  Msg(message::kNameRefusedByHotSync) + u' ' + Msg(message::kAdjustNameQuestion));
  if (!go || path.isEmpty())
    return out;
  if (kind == DrawingKind::Other) {
    out.SkipReason = message::kNotADrawing;
    return out;
  }

  // The job carries the window's shared conversion context, so its model and progress are the ones
  // the gauge timer reads and releaseResources clears.
  ConversionJob job;
  job.RealUser = hasRealUser();
  job.UserName = userName();
  job.Kind = kind;
  job.UserFolder = userFolder();
  job.LayersOnly = settings_.LayersOnly;
  job.Source = path;
  job.TempFolder = Places::tempFolder();
  job.ConvertCad = cadConverter_;
  job.Queue = [this](const QString& user, const QString& file) { return queueTable(user, file); };
  job.Pump = [this] { pumpEvents(); };
  job.SideFileFolder = sideFileFolder_;
  job.Context = &conversion_;
  return ConvertAndInstallFile(job);
}

void MainWindow::convertFile(const QString& path) {
  const ConversionOutcome out = confirmAndConvertFile(path);
  const QString name = QFileInfo(path).fileName();
  // Every outcome with a reason is listed at the end of the run, including one that ran.
  if (out.SkipReason != 0)
    skipped_.append({name, out.SkipReason});
  // An exception's text goes to the debug log, not to the user.
  if (!out.Failure.isEmpty())
    qWarning().noquote() << name << QStringLiteral("was not converted:") << out.Failure;
  if (out.Result != ConversionResult::Ran)
    return;
  // Messages show only for files that ran; the left-out message adds the number of entities left
  // out.
  if (out.MessageId == message::kEntitiesLeftOut)
    showMessage(name + u'\n' + Msg(out.MessageId) + u' ' + QString::number(out.LeftOut));
  else if (out.MessageId != 0)
    showMessage(name + u'\n' + Msg(out.MessageId));
  // When the table could not be queued the user sees the user name and the folder not written,
  // plus the kept table's path when there is one.
  if (out.QueueFailed) {
    QString text = name + u'\n' + Msg(message::kCannotSaveFile) + u'\n' + userName() +
                   QStringLiteral(": ") + QDir::toNativeSeparators(out.UnwrittenFolder);
    if (!out.KeptTable.isEmpty())
      text += u'\n' + QDir::toNativeSeparators(out.KeptTable);
    showMessage(text);
  }
  // Only a table that exists is filed; a failed one would re-file an
  // earlier table of the same name.
  if (!out.Converted)
    return;
  // The gauge timer is held while the catalogue is rewritten and resumes afterwards.
  progressTimer_->stop();
  // The new table is filed under the filter's category: position k gives index k - 1, so with all
  // categories (0) the index is -1.
  SetProjectCategory(projectCategories_, out.TableName, filterBox_->currentIndex() - 1,
                     categoryNumbers_);
  rebuildCategoryDatabases();
  progressTimer_->start();
}

void MainWindow::updateProgress() {
  // Every 500 ms the step gauge takes its range and value from the run's progress; repaint draws
  // it at once rather than waiting for the event loop.
  const GaugePosition at = CurrentGaugePosition(conversion_.Progress);
  stepGauge_->setRange(0, at.Maximum);
  stepGauge_->setValue(at.Value);
  repaint();
}

void MainWindow::insertChosenFiles() {
  insertFiles({});
}

void MainWindow::removeSelected() {
  // Removing works only on the send page outside a run; an empty Install folder, from an empty
  // user folder, stops it before any file name is built.
  if (running_ || pages_->currentIndex() != 0)
    return;
  const QList<QTreeWidgetItem*> selected = sendList_->selectedItems();
  if (selected.isEmpty())
    return;
  const QString install = InstallFolderOf(userFolder());
  if (install.isEmpty())
    return;
  for (const QTreeWidgetItem* item : selected) {
    const QString caption = item->text(0);
    // The caption plus ".pdb" is the table's file name, e.g. plan.dwg gives plan.dwg.pdb; the
    // project's catalogue row goes too.
    QFile::remove(install + caption + QStringLiteral(".pdb"));
    const int row = ProjectIndex(projectCategories_, caption);
    if (row >= 0)
      projectCategories_.removeAt(row);
  }
  // The catalogue is rewritten once for all removed tables, then switchUser refills the lists.
  rebuildCategoryDatabases();
  switchUser();
}

void MainWindow::exportSelected() {
  // Export runs only from the received page.
  if (pages_->currentIndex() == 1)
    runUnderNotice(RunKind::Export);
}

void MainWindow::exportReceivedFiles() {
  // The progress is reset even when nothing is selected, which ends the run at once.
  conversion_.Progress.Reset();
  const QList<QTreeWidgetItem*> selected = receivedList_->selectedItems();
  if (selected.isEmpty())
    return;
  progressTimer_->start();
  stepGauge_->setValue(0);
  stepGauge_->show();
  ExportJob job;
  job.UserFolder = userFolder();
  job.TempFolder = Places::tempFolder();
  // The template is found whatever the letter case of its name; when absent, the plain name in the
  // program folder is passed on.
  job.TemplateFile = Places::findCaseInsensitive(programFolder_, QStringLiteral("fontef.dxf"));
  if (job.TemplateFile.isEmpty())
    job.TemplateFile = QDir(programFolder_).filePath(QStringLiteral("fontef.dxf"));
  job.ExportFolder = settings_.ExportFolder;
  job.ExportVersion = settings_.ExportVersion;
  job.ExportFormat = settings_.ExportFormat;
  // An empty exportConverter_ leaves the export to the converter library.
  job.Convert = exportConverter_;
  job.SideFileFolder = sideFileFolder_;
  job.Context = &conversion_;
  QStringList captions;
  for (const QTreeWidgetItem* item : selected)
    captions << item->text(0);
  // The DWG notice shows once per run, at the first DWG that cannot be written; the remaining
  // tables still go through.
  const QList<ExportOutcome> outcomes = ExportReceivedTables(
      captions, job, [this] { pumpEvents(); },
      [this] { showMessage(Msg(message::kDwgExportUnavailable)); });
  QList<SkippedFile> skipped;
  // outcomes[i] belongs to captions[i], since one outcome is appended per caption, in order.
  for (int i = 0; i < outcomes.size(); ++i)
    if (outcomes[i].SkipReason != 0)
      skipped.append({captions[i], outcomes[i].SkipReason});
  for (int i = 0; i < outcomes.size(); ++i)
    if (!outcomes[i].Failure.isEmpty())
      qWarning().noquote() << captions[i] << QStringLiteral("was not exported:")
                           << outcomes[i].Failure;
  if (!skipped.isEmpty())
    showMessage(SkippedFilesText(message::kFilesNotExported, skipped));
  stepGauge_->hide();
  progressTimer_->stop();
}

// The run exports all selected tables; afterwards the first selected caption is opened from the
// export folder, a slash being added to the folder when it has none.
void MainWindow::exportAndOpenSelected() {
  if (running_ || receivedList_->selectedItems().isEmpty())
    return;
  const QString caption = receivedList_->selectedItems().first()->text(0);
  runUnderNotice(RunKind::Export);
  if (!settings_.ExportFolder.endsWith(u'/'))
    settings_.ExportFolder += u'/';
  openDocument(settings_.ExportFolder + caption);
}

void MainWindow::showInSimulator() {
  // The table of the page shown, when one is selected: received tables on the second page.
  const int page = pages_->currentIndex() == 1 ? 1 : 0;
  const QList<QTreeWidgetItem*> selected = (page == 1 ? receivedList_ : sendList_)->selectedItems();
  SimulatorTarget target{userName(), userFolder(), std::nullopt, QString()};
  if (!selected.isEmpty()) {
    target.page = page;
    target.name = selected.first()->text(0);
  }
  simulator_->RunSimulator(target, settings_.ShowSimulatorNotice, this);
}

void MainWindow::endSimulators() {
  simulator_->EndRunningSimulators();
}

// ---------------------------------------------------------------- entry

int RunDesktop(QApplication& app, const QStringList& drawings) {
  // A second copy ends at once, before any window; the first is not told.
  SingleInstance instance(QStringLiteral("tvxdesk"));
  if (!instance.claim())
    return 0;

  MainWindow::Options options;
  options.programFolder = Places::programFolder();
  options.arguments = drawings;
  // The window owns its process control, since options.processes is left empty.
  MainWindow window(std::move(options));
  window.show();
  window.activateWindow();
  return app.exec();
}

}  // namespace tvx
