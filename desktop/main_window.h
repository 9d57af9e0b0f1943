#pragma once

#include "desktop/categories.h"
#include "desktop/conversion_run.h"
#include "desktop/desk_settings.h"
#include "desktop/simulator_start.h"
#include "engine/table/export.h"
#include "platform/folder_watcher.h"
#include "platform/handheld_sync.h"
#include "platform/settings_store.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <optional>

class QAction;
class QApplication;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;

namespace tvx {

namespace ui {
class LanguageUi;
}
class InstanceChannel;

// The name other programs (setup, update) find the running window by.
inline constexpr char kDeskWindowChannel[] = "TFordeskmain";

// The desktop program's one window: HotSync users, the tables waiting for the
// handheld and those received from it, and the program's menus and settings.
// Its widgets carry object names, so tests find them as a user does by sight.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  struct Options {
    QString programFolder;                // shipped files: Language, Help, the other programs
    QStringList arguments;                // files named on the command line
    SettingsStore store;                  // where the settings and the sync users are kept
    ProcessControl* processes = nullptr;  // starts and ends the simulator; null: the system's
  };

  explicit MainWindow(Options options, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Settings the window keeps while it runs; stored when it closes.
  DeskSettings& settings() { return settings_; }
  const DeskSettings& settings() const { return settings_; }
  // Kind names and list icons by file kind; position 3 is empty.
  const QStringList& fileTypeNames() const { return fileTypeNames_; }
  const QList<QIcon>& kindIcons() const { return kindIcons_; }
  // Where the simulator's side files of the current user go.
  const QString& sideFileFolder() const { return sideFileFolder_; }
  // The folder monitors of the user's Install and Backup folders.
  const FolderWatcher& installWatcher() const { return installWatcher_; }
  const FolderWatcher& backupWatcher() const { return backupWatcher_; }

  // Replaceable in tests: the converter library calls of the two runs.
  void setCadConverter(CadConvertCall convert) { cadConverter_ = std::move(convert); }
  void setExportConverter(CadConvertFunction convert) { exportConverter_ = std::move(convert); }

  HandheldSync* userManager() { return userManager_.get(); }

  // Users and folders.
  QString userName() const;
  QString userFolder() const;
  void queueForHotSync(const QString& path);

  // Category text of a project; nothing when it has no row.
  virtual std::optional<QString> projectCategoryOf(const QString& name) const;

  // Runs.
  bool isRunning() const { return running_; }
  // The counters the step gauge shows.
  ConversionProgress& runProgress() { return conversion_.Progress; }
  // Asks about a name too long for the sync software, then converts.
  ConversionOutcome confirmAndConvertFile(const QString& path);
  // Lets the window repaint during long work, at most every 30 ms.
  void pumpEvents();

  // What activating the window does, also driven by the tests.
  void refreshOnActivation();

 public slots:
  void switchUser();
  void filterByCategory(int index);
  void refreshCategoryFilter();
  void insertChosenFiles();
  virtual void insertFiles(const QStringList& files);
  void removeSelected();
  void exportSelected();
  void exportAndOpenSelected();
  void showInSimulator();
  void editCategories();
  void openSettings();
  void showAbout();
  void openHomePage();

 protected:
  // What the runs ask of the user and of the system; tests replace them.
  virtual QStringList chooseFiles();
  virtual bool askYesNo(const QString& text);
  virtual void showMessage(const QString& text);
  virtual SyncStatus queueTable(const QString& user, const QString& path);
  virtual bool openDocument(const QString& path);

  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What a run under the progress notice does.
  enum class RunKind { Conversion, Export };

  void completeStartUp();
  void buildMenus();
  void buildToolBar();
  void buildContents();
  // Object names of the controls, as a user tells them apart by sight.
  void nameControls();
  void addFileTypeIcons();
  void retranslateUi();

  void createUserManager();
  void freeUserManager();
  void fillUserList();
  void loadUserChoice();
  void saveUserChoice();
  void selectUser();
  bool hasRealUser() const;

  void fillFileList(bool installSide, QTreeWidget* list);
  bool passesCategoryFilter(const QString& name) const;
  void loadProjectCategories();
  void rebuildCategoryDatabases();
  void addCategoryMenuItem(const QString& caption);
  void assignCategory(QAction* entry);

  void updateActions();
  void enableUnlessRunning(QAction* action, bool enabled);
  void showSideOfPage(int page);

  void setRunning(bool running);
  void runUnderNotice(RunKind kind);
  void runConversion();
  void convertFile(const QString& path);
  void exportReceivedFiles();
  void updateProgress();
  void endSimulators();
  void releaseResources();

  QString programFolder_;
  QStringList arguments_;
  SettingsStore store_;
  DeskSettings settings_;
  QStringList fileTypeNames_;
  QList<QIcon> kindIcons_;
  QString sideFileFolder_;
  bool listsReady_ = true;            // false while a list is being filled
  CatalogueTable projectCategories_;  // project name and category number
  QList<int> categoryNumbers_;        // number of each category record
  CadConvertCall cadConverter_;
  CadConvertFunction exportConverter_;
  std::unique_ptr<HandheldSync> userManager_;
  std::unique_ptr<ui::LanguageUi> language_;  // the program's one, from the first show on
  InstanceChannel* windowChannel_ = nullptr;
  std::unique_ptr<ProcessControl> ownProcesses_;
  std::unique_ptr<SimulatorStarter> simulator_;
  bool shown_ = false;
  bool activatedOnce_ = false;
  bool closed_ = false;
  bool running_ = false;
  // The model, units and progress of the window's conversions and exports.
  ConversionContext conversion_;
  QStringList runFiles_;
  QList<SkippedFile> skipped_;  // files of the current run left out
  QElapsedTimer pumpClock_;

  // Menus and tool bar.
  QToolBar* toolBar_ = nullptr;
  QAction* insertButton_ = nullptr;
  QAction* removeButton_ = nullptr;
  QAction* exportButton_ = nullptr;
  QAction* simulatorButton_ = nullptr;
  QAction* tutorialButton_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QAction* insertAction_ = nullptr;
  QAction* removeAction_ = nullptr;
  QAction* exportAction_ = nullptr;
  QAction* exitAction_ = nullptr;
  QMenu* toolsMenu_ = nullptr;
  QAction* simulatorAction_ = nullptr;
  QMenu* optionsMenu_ = nullptr;
  QAction* categoriesAction_ = nullptr;
  QAction* settingsAction_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  QAction* tutorialAction_ = nullptr;
  QMenu* languageMenu_ = nullptr;
  QAction* homePageAction_ = nullptr;
  QAction* aboutAction_ = nullptr;

  // Window contents.
  QLabel* userLabel_ = nullptr;
  QComboBox* userBox_ = nullptr;
  QLabel* filterLabel_ = nullptr;
  QComboBox* filterBox_ = nullptr;
  QLabel* sideImage_ = nullptr;
  QLabel* sideLabel_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QWidget* sendPage_ = nullptr;
  QWidget* receivedPage_ = nullptr;
  QTreeWidget* sendList_ = nullptr;
  QTreeWidget* receivedList_ = nullptr;
  QMenu* categoryMenu_ = nullptr;
  QProgressBar* fileGauge_ = nullptr;
  QProgressBar* stepGauge_ = nullptr;
  QLabel* versionLabel_ = nullptr;
  QLabel* webLink_ = nullptr;
  QTimer* progressTimer_ = nullptr;
  FolderWatcher installWatcher_;
  FolderWatcher backupWatcher_;
};

// Program entry after the application object exists: one running copy per
// user, then the window and the message loop.
// `drawings`: the files named on the command line, converted once the window is up.
int RunDesktop(QApplication& app, const QStringList& drawings);

}  // namespace tvx
