#include "desktop/main_window.h"

#include "desktop/category_dialog.h"
#include "desktop/export_run.h"
#include "desktop/file_list.h"
#include "desktop/hotsync_users.h"
#include "desktop/notice_dialog.h"
#include "desktop/settings_dialog.h"
#include "engine/cad_converter.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/model/units.h"
#include "engine/palmdb/palmdb.h"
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
#include <QCheckBox>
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
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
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

const int kColumnWidths[4] = {250, 120, 90, 180};

// Kind names of the scratch names whose type the shell describes.
const char* const kKindSamples[3] = {"t.dwg", "t.dxf", "t.dwt"};

QTreeWidget* MakeListView(QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setColumnCount(4);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setIconSize(QSize(16, 16));
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  for (int c = 0; c < 4; ++c)
    list->setColumnWidth(c, kColumnWidths[c]);
  return list;
}

}  // namespace

TFordeskmain::TFordeskmain(Options options, QWidget* parent)
    : QMainWindow(parent),
      programFolder_(std::move(options.programFolder)),
      arguments_(std::move(options.arguments)),
      store_(std::move(options.store)) {
  setObjectName(QStringLiteral("Fordeskmain"));
  setWindowTitle(QString::fromLatin1(kMainCaption));
  setWindowIcon(QIcon(ProductPicture(32)));
  resize(760, 520);

  BuildMenus();
  BuildToolBar();
  BuildContents();

  Timer2 = new QTimer(this);
  Timer2->setInterval(500);
  connect(Timer2, &QTimer::timeout, this, &TFordeskmain::Timer2Timer);
  CadConverter = [](bool asDxf, std::int32_t version, const std::filesystem::path& source,
                    const std::filesystem::path& target) {
    return ConvertCadVersion(asDxf, version, source, target);
  };
  RxFolderMonitor1.setDelay(1);
  RxFolderMonitor2.setDelay(1);
  connect(&RxFolderMonitor1, &FolderWatcher::changed, this, [this] {
    if (ListsReady)
      FillFileList(true, ListView1);
  });
  connect(&RxFolderMonitor2, &FolderWatcher::changed, this, [this] {
    if (ListsReady)
      FillFileList(false, ListView2);
  });

  // Creation: every step stands on its own, so a failing cosmetic step
  // leaves the rest of the window complete.
  setAcceptDrops(true);
  AddFileTypeIcons();
  CreatePalmComponents();
  Settings = LoadSettings(store_);
  SpinEdit2->hide();
  SpinEdit1->hide();
  Edit1->hide();
  CheckBox1->hide();

  // Other programs (setup, update) find the running window by its class.
  windowChannel_ = new InstanceChannel(QStringLiteral("TFordeskmain"), this);
  windowChannel_->listen([](const QByteArray&) -> std::uint32_t { return 0; });
}

TFordeskmain::~TFordeskmain() {
  ReleaseMainResources();
}

void TFordeskmain::BuildMenus() {
  Arquivo1 = menuBar()->addMenu(QString());
  Abrir1 = Arquivo1->addAction(QString(), this, &TFordeskmain::ToolButton6Click);
  Abrir1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Remover1 = Arquivo1->addAction(QString(), this, &TFordeskmain::ToolButton7Click);
  Remover1->setShortcut(QKeySequence(Qt::Key_Delete));
  ransportar1 = Arquivo1->addAction(QString(), this, &TFordeskmain::ToolButton2Click);
  ransportar1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  Arquivo1->addSeparator();
  Sair1 = Arquivo1->addAction(QString(), this, &TFordeskmain::Sair1Click);
  Sair1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));

  Ferramenta1 = menuBar()->addMenu(QString());
  Simulador1 = Ferramenta1->addAction(QString(), this, &TFordeskmain::Simulador1Click);

  Opo1 = menuBar()->addMenu(QString());
  Categorias1 = Opo1->addAction(QString(), this, &TFordeskmain::Categorias1Click);
  Configurao1 = Opo1->addAction(QString(), this, &TFordeskmain::Configurao1Click);

  Ajuda1 = menuBar()->addMenu(QString());
  utorial1 = Ajuda1->addAction(QString());
  Ajuda1->addSeparator();
  Idioma1 = Ajuda1->addMenu(QString());
  Ajuda1->addSeparator();
  homepage1 = Ajuda1->addAction(QString(), this, &TFordeskmain::homepage1Click);
  SobreoPrograma1 = Ajuda1->addAction(QString(), this, &TFordeskmain::SobreoPrograma1Click);
}

void TFordeskmain::BuildToolBar() {
  ToolBar1 = addToolBar(QString());
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setIconSize(QSize(30, 30));
  ToolButton6 = ToolBar1->addAction(ToolButtonPicture(ToolPicture::Insert), QString(), this,
                                    &TFordeskmain::ToolButton6Click);
  ToolButton7 = ToolBar1->addAction(ToolButtonPicture(ToolPicture::Remove), QString(), this,
                                    &TFordeskmain::ToolButton7Click);
  ToolBar1->addSeparator();
  ToolButton2 = ToolBar1->addAction(ToolButtonPicture(ToolPicture::Transport), QString(), this,
                                    &TFordeskmain::ToolButton2Click);
  ToolButton2->setEnabled(false);
  ToolBar1->addSeparator();
  ToolButton5 = ToolBar1->addAction(ToolButtonPicture(ToolPicture::Simulator), QString(), this,
                                    &TFordeskmain::Simulador1Click);
  ToolBar1->addSeparator();
  ToolButton3 = ToolBar1->addAction(ToolButtonPicture(ToolPicture::Tutorial), QString());

  // Work that is not built yet stays disabled whatever the page says.
  pending_ = {ToolButton5, Simulador1};
  for (QAction* a : std::as_const(pending_))
    a->setEnabled(false);
}

void TFordeskmain::BuildContents() {
  auto* central = new QWidget(this);
  setCentralWidget(central);

  StaticText1 = new QLabel(central);
  CBusuario = new QComboBox(central);
  CBusuario->setMinimumWidth(180);
  StaticText1->setBuddy(CBusuario);
  Label1 = new QLabel(central);
  ComboBox1 = new QComboBox(central);
  ComboBox1->setMinimumWidth(180);
  Label1->setBuddy(ComboBox1);
  Image1 = new QLabel(central);
  Image1->setFixedSize(32, 32);
  Label2 = new QLabel(central);
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);

  auto* top = new QHBoxLayout;
  top->addWidget(StaticText1);
  top->addWidget(CBusuario);
  top->addSpacing(16);
  top->addWidget(Label1);
  top->addWidget(ComboBox1);
  top->addStretch();
  top->addWidget(Image1);
  top->addSpacing(20);
  top->addWidget(Label2);

  PageControl1 = new QTabWidget(central);
  TabSheet1 = new QWidget;
  TabSheet2 = new QWidget;
  ListView1 = MakeListView(TabSheet1);
  ListView2 = MakeListView(TabSheet2);
  (new QVBoxLayout(TabSheet1))->addWidget(ListView1);
  (new QVBoxLayout(TabSheet2))->addWidget(ListView2);
  PageControl1->addTab(TabSheet1, QString());
  PageControl1->addTab(TabSheet2, QString());
  PopupMenu1 = new QMenu(this);
  for (QTreeWidget* list : {ListView1, ListView2}) {
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
      if (!PopupMenu1->isEmpty())
        PopupMenu1->popup(list->viewport()->mapToGlobal(at));
    });
  }
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &TFordeskmain::ListView1DblClick);
  connect(ListView2, &QTreeWidget::itemDoubleClicked, this, &TFordeskmain::ListView2DblClick);

  Gauge2 = new QProgressBar(central);
  Gauge1 = new QProgressBar(central);
  Gauge2->hide();
  Gauge1->hide();
  labversion = new QLabel(central);
  StaticText2 = new QLabel(QString::fromLatin1(kMakerWebSite), central);
  StaticText2->setCursor(Qt::PointingHandCursor);
  QPalette link = StaticText2->palette();
  link.setColor(QPalette::WindowText, link.color(QPalette::Link));
  StaticText2->setPalette(link);
  StaticText2->installEventFilter(this);

  SpinEdit1 = new QSpinBox(central);
  SpinEdit1->setRange(0, 1000000);
  SpinEdit1->setValue(kSplitSize);
  SpinEdit2 = new QSpinBox(central);
  SpinEdit2->setRange(0, 1000000);
  SpinEdit2->setValue(kBlockRowLimit);
  CheckBox1 = new QCheckBox(central);
  CheckBox1->setChecked(true);
  Edit1 = new QLineEdit(central);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Gauge2, 1);
  bottom->addWidget(Gauge1, 1);
  bottom->addWidget(SpinEdit1);
  bottom->addWidget(SpinEdit2);
  bottom->addWidget(CheckBox1);
  bottom->addWidget(Edit1);
  bottom->addStretch();
  bottom->addWidget(labversion);
  bottom->addSpacing(16);
  bottom->addWidget(StaticText2);

  auto* layout = new QVBoxLayout(central);
  layout->addLayout(top);
  layout->addWidget(PageControl1, 1);
  layout->addLayout(bottom);

  connect(CBusuario, &QComboBox::activated, this, &TFordeskmain::CBusuarioChange);
  connect(ComboBox1, &QComboBox::activated, this, &TFordeskmain::ComboBox1Change);
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
    TabSheetShow(page);
    PageControl1Change();
  });
}

// ---------------------------------------------------------------- creation

void TFordeskmain::AddFileTypeIcons() {
  // The shell describes a kind by its name alone: no scratch files, so a
  // read-only program folder costs nothing.
  ImageList1.clear();
  for (int kind = 0; kind < 3; ++kind) {
    const QString sample = QString::fromLatin1(kKindSamples[kind]);
    FileTypeNames[kind] = Shell::fileTypeName(sample);
    QIcon icon = Shell::fileTypeIcon(sample);
    if (icon.isNull())
      icon = KindPicture(kind);
    ImageList1.append(icon);
  }
  FileTypeNames[3].clear();
  ImageList1.append(KindPicture(3));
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
  CreateDrawingModel();
  FillUserList();
  LoadUserChoice();
  SelectUser();
  language_ = new ui::TLanguage(
      QString::fromLatin1(kSettingsKey), QString::fromLatin1(kProductWord), Idioma1, utorial1, this,
      [this] { ApplyTexts(); }, store_, programFolder_);
  language_->Start();
  // Without any language file the texts are empty, but the lists' columns,
  // the version and the filter box are still set up.
  if (language_->SelectedIndex() < 0)
    ApplyTexts();
  PageControl1->setCurrentIndex(0);
  TabSheetShow(0);
  connect(ToolButton3, &QAction::triggered, utorial1, &QAction::trigger);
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
  FreeDrawingModel();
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
  ListView1->setHeaderLabels(titles);
  ListView2->setHeaderLabels(titles);
  Arquivo1->setTitle(titles.at(0));

  Abrir1->setText(Msg(84));
  Remover1->setText(Msg(45));
  ransportar1->setText(Msg(205));
  Sair1->setText(Msg(125));
  Ferramenta1->setTitle(Msg(206));
  Simulador1->setText(Msg(207));
  Opo1->setTitle(Msg(103));
  Categorias1->setText(Msg(208));
  Configurao1->setText(Msg(209));
  Ajuda1->setTitle(Msg(7));
  utorial1->setText(Msg(146));
  Idioma1->setTitle(Msg(230));
  homepage1->setText(Msg(66));
  SobreoPrograma1->setText(Msg(139));

  if (PageControl1->currentIndex() != 1)
    Label2->setText(Msg(203));
  Label1->setText(Msg(215));
  StaticText1->setText(Msg(148));

  labversion->setText(Msg(151) + u' ' + FileVersionText(QApplication::applicationFilePath()));

  PageControl1->setTabText(0, Msg(211));
  PageControl1->setTabText(1, Msg(212));

  const std::pair<QAction*, QAction*> hints[] = {{ToolButton6, Abrir1},
                                                 {ToolButton7, Remover1},
                                                 {ToolButton2, ransportar1},
                                                 {ToolButton5, Simulador1},
                                                 {ToolButton3, utorial1}};
  for (const auto& [button, item] : hints) {
    button->setText(item->text());
    button->setToolTip(item->text());
  }
  RefreshCategoryFilter();
}

// ---------------------------------------------------------------- users

void TFordeskmain::FillUserList() {
  CBusuario->clear();
  const UserBoxEntries box =
      MakeUserBoxEntries(userManager_ ? userManager_->users() : QStringList());
  CBusuario->addItems(box.names);
  CBusuario->setEnabled(box.enabled);
  CBusuario->setCurrentIndex(0);
}

void TFordeskmain::LoadUserChoice() {
  CBusuario->setCurrentIndex(ChosenUserPosition(LoadUserAccess(store_), CBusuario->count()));
  Settings = LoadSettings(store_);
}

void TFordeskmain::SaveUserChoice() {
  if (CBusuario->currentIndex() >= 0)
    SaveUserAccess(store_, CBusuario->currentIndex());
  SaveSettings(store_, Settings);
}

bool TFordeskmain::HasRealUser() const {
  return CBusuario->isEnabled();
}

QString TFordeskmain::UserName() const {
  return CBusuario->currentText();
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
  RxFolderMonitor1.setFolder(InstallFolderOf(folder));
  RxFolderMonitor2.setFolder(BackupFolderOf(folder));
  // A conversion run keeps the Install monitor paused: its own writes
  // would refill the list mid-run.
  RxFolderMonitor1.setActive(!running_);
  RxFolderMonitor2.setActive(true);
  FillFileList(true, ListView1);
  FillFileList(false, ListView2);
  SideFileFolder = SideFileFolderFor(UserName());
  tvx::SideFileFolder = QFile::encodeName(SideFileFolder).toStdString();
}

void TFordeskmain::CBusuarioChange() {
  SelectUser();
  // The catalogue follows the user, so one user's categories never reach
  // another user's catalogue.
  LoadProjectCategories();
  RefreshCategoryFilter();
  if (ComboBox1->currentIndex() > 0) {
    FillFileList(true, ListView1);
    FillFileList(false, ListView2);
  }
}

void TFordeskmain::QueueForHotSync(const QString& path) {
  // Without a user the file already lies in Default/Install.
  if (!HasRealUser() || !userManager_)
    return;
  userManager_->queueFile(UserName(), path);
}

// ---------------------------------------------------------------- lists

void TFordeskmain::ClearList(QTreeWidget* list) {
  list->clear();
  list->viewport()->update();
}

void TFordeskmain::FillFileList(bool installSide, QTreeWidget* list) {
  ListsReady = false;
  const QString userFolder = UserFolder();
  const QString folder = installSide ? InstallFolderOf(userFolder) : BackupFolderOf(userFolder);
  ClearList(list);
  const QLocale locale;
  for (const FileRow& row : ListTableFiles(folder, installSide)) {
    if (!PassesCategoryFilter(row.caption))
      continue;
    auto* item = new QTreeWidgetItem(list);
    item->setIcon(0, ImageList1.value(row.kind));
    item->setText(0, row.caption);
    item->setText(1, locale.toString(row.modified, QLocale::ShortFormat));
    item->setText(2, QString::fromStdString(SizeText(row.size)));
    item->setText(3, FileTypeNames[row.kind]);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  }
  ListsReady = true;
}

std::optional<QString> TFordeskmain::ProjectCategoryOf(const QString& name) const {
  const int row = ProjectIndex(ProjectCategories, name);
  if (row < 0)
    return std::nullopt;
  return ProjectCategories[row].Number;
}

bool TFordeskmain::PassesCategoryFilter(const QString& name) const {
  return tvx::PassesCategoryFilter(name, ComboBox1->currentIndex(),
                                   [this](const QString& n) { return ProjectCategoryOf(n); });
}

QStringList TFordeskmain::Captions(const QTreeWidget* list) const {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    out << list->topLevelItem(i)->text(0);
  return out;
}

// ---------------------------------------------------------------- catalogues

void TFordeskmain::LoadProjectCategories() {
  const QString folder = UserFolder();
  CatalogueTable rows;
  if (!folder.isEmpty() &&
      ReadCatalogue(FindCatalogueFile(folder, QString::fromLatin1(kProjectsFile)), rows)) {
    ProjectCategories = rows;
  } else {
    // Nothing of an earlier user or catalogue survives a failed read.
    ProjectCategories.clear();
    if (ListView1->topLevelItemCount() > 0)
      SetProjectCategory(ProjectCategories, ListView1->topLevelItem(0)->text(0), 0,
                         CategoryNumbers);
    else if (ListView2->topLevelItemCount() > 0)
      SetProjectCategory(ProjectCategories, ListView2->topLevelItem(0)->text(0), 0,
                         CategoryNumbers);
  }
  RebuildCategoryDatabases();
}

void TFordeskmain::RebuildCategoryDatabases() {
  const QString folder = UserFolder();
  if (folder.isEmpty())
    return;
  const QString install = InstallFolderOf(folder);
  QDir().mkpath(install);
  const QString categories = install + QString::fromLatin1(kCategoriesFile);
  if (!QFileInfo::exists(categories))
    WriteCatalogue(categories, kCategoriesDb, {{Msg(216), QStringLiteral("0")}});

  AddListedProjects(ProjectCategories, Captions(ListView1) + Captions(ListView2));
  SortTableByColumn(ProjectCategories, 0);
  PruneProjects(ProjectCategories, folder);
  SortTableByColumn(ProjectCategories, 1);
  const QString projects = install + QString::fromLatin1(kProjectsFile);
  if (WriteCatalogue(projects, kProjectsDb, ProjectCategories))
    QueueForHotSync(projects);
  DeleteOrphanSideFiles(SideFileFolder, [this](const QString& name) {
    return ProjectIndex(ProjectCategories, name) >= 0;
  });
}

void TFordeskmain::RefreshCategoryFilter() {
  const int count = ComboBox1->count();
  const int position = ComboBox1->currentIndex();
  ComboBox1->clear();

  CatalogueTable records;
  const QString folder = UserFolder();
  const QString path = folder.isEmpty()
                           ? QString()
                           : FindCatalogueFile(folder, QString::fromLatin1(kCategoriesFile));
  if (path.isEmpty() || !QFileInfo::exists(path) || !ReadCatalogue(path, records)) {
    records.clear();
    RebuildCategoryDatabases();
  }
  CategoryNumbers.clear();
  for (const CatalogueRow& r : std::as_const(records))
    CategoryNumbers.append(r.Number.toInt());
  PopupMenu1->clear();

  ComboBox1->addItem(Msg(161));
  if (records.isEmpty())
    ComboBox1->addItem(Msg(216));
  for (const CatalogueRow& r : std::as_const(records)) {
    ComboBox1->addItem(r.Name);
    AddCategoryMenuItem(r.Name);
  }
  ComboBox1->addItem(Msg(218));
  ComboBox1->setCurrentIndex(0);
  // The uncategorised entry always shows in the current language.
  ComboBox1->setItemText(1, Msg(216));
  if (PopupMenu1->actions().isEmpty())
    AddCategoryMenuItem(Msg(216));
  else
    PopupMenu1->actions().at(0)->setText(Msg(216));
  if (ComboBox1->count() == count && position >= 0)
    ComboBox1->setCurrentIndex(position);
}

void TFordeskmain::AddCategoryMenuItem(const QString& caption) {
  QAction* entry = PopupMenu1->addAction(caption);
  entry->setData(PopupMenu1->actions().size() - 1);
  connect(entry, &QAction::triggered, this, [this, entry] { AssignCategoryClick(entry); });
}

void TFordeskmain::AssignCategoryClick(QAction* entry) {
  if (running_)
    return;
  QTreeWidget* list = PageControl1->currentIndex() == 1 ? ListView2 : ListView1;
  for (const QTreeWidgetItem* item : list->selectedItems())
    SetProjectCategory(ProjectCategories, item->text(0), entry->data().toInt(), CategoryNumbers);
  RebuildCategoryDatabases();
  if (ComboBox1->currentIndex() > 0)
    ComboBox1Change(ComboBox1->currentIndex());
}

void TFordeskmain::Categorias1Click() {
  if (running_)
    return;
  TforCategorias dialog(this);
  dialog.setWindowTitle(Msg(220));
  dialog.CancelBtn->setText(Msg(29));
  dialog.OKBtn->setText(Msg(102));
  dialog.Gride->setHorizontalHeaderLabels({QString(), Msg(217), QString()});

  const QList<QAction*> entries = PopupMenu1->actions();
  dialog.SetRowCount(std::max<int>(2, entries.size()));
  for (int e = 1; e < entries.size(); ++e) {
    dialog.SetCell(0, e, QString::number(e - 1));
    dialog.SetCell(1, e, entries[e]->text().remove(u'&'));
    dialog.SetCell(2, e, QString::number(CategoryNumbers.value(e)));
  }
  if (dialog.exec() != QDialog::Accepted)
    return;

  const CatalogueTable table = ApplyCategoryGrid(dialog.GridRows(), ProjectCategories, Msg(216));
  const QString folder = UserFolder();
  if (!folder.isEmpty())
    WriteCatalogue(InstallFolderOf(folder) + QString::fromLatin1(kCategoriesFile), kCategoriesDb,
                   table);
  RebuildCategoryDatabases();
  RefreshCategoryFilter();
  ComboBox1Change(ComboBox1->currentIndex());
}

void TFordeskmain::ComboBox1Change(int index) {
  if (index < ComboBox1->count() - 1) {
    FillFileList(true, ListView1);
    FillFileList(false, ListView2);
    return;
  }
  Categorias1Click();
  ComboBox1->setCurrentIndex(0);
}

// ---------------------------------------------------------------- pages

void TFordeskmain::SetReady(QAction* action, bool enabled) {
  action->setEnabled(enabled && !pending_.contains(action) && !running_);
}

void TFordeskmain::PageControl1Change() {
  const bool sendPage = PageControl1->currentIndex() == 0;
  SetReady(ToolButton6, sendPage);
  SetReady(ToolButton7, sendPage);
  SetReady(ToolButton5, sendPage);
  SetReady(Simulador1, sendPage);
  SetReady(ToolButton2, !sendPage);
  SetReady(Abrir1, ToolButton6->isEnabled());
  SetReady(Remover1, ToolButton7->isEnabled());
  SetReady(ransportar1, ToolButton2->isEnabled());
}

void TFordeskmain::TabSheetShow(int page) {
  if (page == 1) {
    Image1->setPixmap(DesktopPicture(32));
    Label2->setText(QStringLiteral("Desktop"));
  } else {
    Image1->setPixmap(HandheldPicture(32));
    Label2->setText(Msg(203));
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
  if (watched == StaticText2 && event->type() == QEvent::MouseButtonRelease) {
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
  for (QAction* a : {Categorias1, Configurao1, Sair1})
    a->setEnabled(!running);
  Idioma1->setEnabled(!running);
  ComboBox1->setEnabled(!running);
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
  return QMessageBox::question(this, QString::fromLatin1(kApplicationTitle), text,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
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
  RxFolderMonitor1.setActive(false);
  const QStringList chosen = files.isEmpty() ? ChooseFiles() : files;
  if (!chosen.isEmpty()) {
    runFiles_ = chosen;
    Timer2->start();
    Gauge1->setValue(0);
    Gauge1->show();
    Gauge2->setVisible(runFiles_.size() > 1);
    DxfReadTotal = 0;
    DxfReadCount = 0;
    Gauge2->setRange(0, static_cast<int>(runFiles_.size()));
    ShowProgressForm(0);
  }
  Gauge1->hide();
  Gauge2->hide();
  Timer2->stop();
  RxFolderMonitor1.setActive(true);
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
  form.Label1->setText(Msg(117));
  form.move(geometry().left() + (width() - form.width()) / 2,
            geometry().top() + (height() - form.height()) / 2);
  form.exec();
  SetRunning(false);
}

void TFordeskmain::RunConversion() {
  dwgMissingTold_ = false;
  for (int i = 0; i < runFiles_.size(); ++i) {
    Gauge1->setValue(0);
    Gauge2->setValue(i);
    QCoreApplication::processEvents();
    ConvertOneFile(runFiles_[i]);
    CBusuarioChange();
  }
}

ConversionOutcome TFordeskmain::ConfirmAndConvertFile(const QString& path) {
  ConversionOutcome out;
  out.Result = kRunSkipped;
  const int kind = FileKindOfExtension(path.toStdString());
  const QString name = QFileInfo(path).fileName();
  bool go = true;
  if (NeedsShorteningQuestion(name.toStdString()))
    go = AskYesNo(Msg(227) + u' ' + Msg(228) + u' ' + Msg(229));
  if (!go || kind > 2 || path.isEmpty())
    return out;

  ConversionJob job;
  job.RealUser = HasRealUser();
  job.UserName = UserName();
  job.Kind = kind;
  job.UserFolder = UserFolder();
  job.Quadrant = CheckBox1->isChecked();
  job.SplitSize = SpinEdit1->value();
  job.BlockRowLimit = SpinEdit2->value();
  job.LayersOnly = Settings.LayersOnly;
  job.Source = path;
  job.TempFolder = Places::tempFolder();
  job.ConvertCad = CadConverter;
  job.Queue = [this](const QString& user, const QString& file) { return QueueTable(user, file); };
  job.Pump = [this] { RunPump(); };
  return ConvertAndInstallFile(job);
}

void TFordeskmain::ConvertOneFile(const QString& path) {
  const ConversionOutcome out = ConfirmAndConvertFile(path);
  if (out.Result == CadConverterReaderMissing && !dwgMissingTold_) {
    // Told once a run: every further DWG would fail the same way.
    dwgMissingTold_ = true;
    ShowMessage(Msg(199));
  }
  if (out.Result != kRunOk)
    return;
  if (out.MessageId == MessageEntitiesLeftOut)
    ShowMessage(Msg(out.MessageId) + u' ' + QString::number(out.LeftOut));
  else if (out.MessageId != 0)
    ShowMessage(Msg(out.MessageId));
  if (out.QueueFailed)
    ShowMessage(Msg(198) + u'\n' + QDir::toNativeSeparators(out.KeptTable));
  // Only a table that exists is filed; a failed one would re-file an
  // earlier table of the same name.
  if (!out.Converted)
    return;
  Timer2->stop();
  SetProjectCategory(ProjectCategories, out.TableName, ComboBox1->currentIndex() - 1,
                     CategoryNumbers);
  RebuildCategoryDatabases();
  Timer2->start();
}

void TFordeskmain::Timer2Timer() {
  const int total = DxfReadTotal;
  const int maximum = PdbRowTotal >= 500 ? PdbRowTotal + total : 2 * total;
  Gauge1->setRange(0, std::max(1, maximum));
  Gauge1->setValue(
      std::clamp(PdbRowIndex + static_cast<int>(DxfReadCount), 0, std::max(1, maximum)));
  repaint();
}

void TFordeskmain::ToolButton6Click() {
  InsertFiles({});
}

void TFordeskmain::ToolButton7Click() {
  if (running_ || PageControl1->currentIndex() != 0)
    return;
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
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
  if (PageControl1->currentIndex() == 1)
    ShowProgressForm(1);
}

void TFordeskmain::ExportReceivedFiles() {
  DxfReadTotal = 0;
  DxfReadCount = 0;
  const QList<QTreeWidgetItem*> selected = ListView2->selectedItems();
  if (selected.isEmpty())
    return;
  Timer2->start();
  Gauge1->setValue(0);
  Gauge1->show();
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
  QStringList captions;
  for (const QTreeWidgetItem* item : selected)
    captions << item->text(0);
  bool dwgUnavailableTold = false;
  for (const QString& caption : std::as_const(captions)) {
    RunPump();
    const ExportOutcome out = ExportReceivedTable(caption, job);
    if (DwgExportUnavailable(out) && !dwgUnavailableTold) {
      // Told once a run: every further DWG would fail the same way,
      // while the DXF files of the run are still written.
      dwgUnavailableTold = true;
      ShowMessage(Msg(201));
    }
  }
  Gauge1->hide();
  Timer2->stop();
}

void TFordeskmain::ListView2DblClick() {
  if (running_ || ListView2->selectedItems().isEmpty())
    return;
  const QString caption = ListView2->selectedItems().first()->text(0);
  ShowProgressForm(1);
  if (!Settings.ExportFolder.endsWith(u'/'))
    Settings.ExportFolder += u'/';
  OpenDocument(Settings.ExportFolder + caption);
}

void TFordeskmain::Simulador1Click() {}
void TFordeskmain::EndSimulators() {}

// ---------------------------------------------------------------- entry

int RunDesktop(QApplication& app) {
  // A second copy ends at once, before any window; the first is not told.
  SingleInstance instance(QStringLiteral("tvxdesk"));
  if (!instance.claim())
    return 0;

  TFordeskmain::Options options;
  options.programFolder = Places::programFolder();
  const QStringList args = QApplication::arguments();
  options.arguments = args.mid(1);
  TFordeskmain window(std::move(options));
  window.show();
  window.activateWindow();
  return app.exec();
}

}  // namespace tvx
