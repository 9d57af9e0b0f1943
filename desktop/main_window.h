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
class TLanguage;
}
class InstanceChannel;

// The desktop program's one window: HotSync users, the tables waiting for the
// handheld and those received from it, and the program's menus and settings.
class TFordeskmain : public QMainWindow {
  Q_OBJECT
 public:
  struct Options {
    QString programFolder;                // shipped files: Language, Help, the other programs
    QStringList arguments;                // files named on the command line
    SettingsStore store;                  // where the settings and the sync users are kept
    ProcessControl* processes = nullptr;  // starts and ends the simulator; null: the system's
  };

  explicit TFordeskmain(Options options, QWidget* parent = nullptr);
  ~TFordeskmain() override;

  // Settings and state the window keeps while it runs.
  DeskSettings Settings;
  QStringList FileTypeNames;  // kind names by file kind; position 3 is empty
  bool ListsReady = true;
  QString SideFileFolder;
  QList<QIcon> kindIcons;            // list icons by file kind; position 3 is empty
  CatalogueTable ProjectCategories;  // project name and category number
  QList<int> CategoryNumbers;        // number of each category record

  // Replaceable in tests: the converter library calls of the two runs.
  CadConvertCall CadConverter;
  CadConvertFunction ExportConverter;

  // Menus and tool bar.
  QToolBar* toolBar;
  QAction* insertButton;     // Insert
  QAction* removeButton;     // Remove
  QAction* transportButton;  // Transport
  QAction* simulatorButton;  // Simulator
  QAction* tutorialButton;   // Tutorial
  QMenu* fileMenu;
  QAction* insertAction;
  QAction* removeAction;
  QAction* transportAction;
  QAction* exitAction;
  QMenu* toolsMenu;
  QAction* simulatorAction;
  QMenu* optionsMenu;
  QAction* categoriesAction;
  QAction* settingsAction;
  QMenu* helpMenu;
  QAction* tutorialAction;
  QMenu* languageMenu;
  QAction* homePageAction;
  QAction* aboutAction;

  // Window contents.
  QLabel* userLabel;
  QComboBox* userBox;
  QLabel* filterLabel;
  QComboBox* filterBox;
  QLabel* sideImage;
  QLabel* sideLabel;
  QTabWidget* pages;
  QWidget* sendPage;
  QWidget* receivedPage;
  QTreeWidget* sendList;
  QTreeWidget* receivedList;
  QMenu* categoryMenu;
  QProgressBar* fileGauge;
  QProgressBar* stepGauge;
  QLabel* versionLabel;
  QLabel* webLink;
  QTimer* progressTimer;
  FolderWatcher installWatcher;
  FolderWatcher backupWatcher;

  const QString& ProgramFolder() const { return programFolder_; }
  SettingsStore& Store() { return store_; }
  HandheldSync* UserManager() { return userManager_.get(); }
  ui::TLanguage* Language() { return language_; }

  // Users and folders.
  void CreatePalmComponents();
  void FreePalmComponents();
  void FillUserList();
  void LoadUserChoice();
  void SaveUserChoice();
  bool HasRealUser() const;
  QString UserName() const;
  QString UserFolder() const;
  void SelectUser();
  void QueueForHotSync(const QString& path);

  // Lists.
  void FillFileList(bool installSide, QTreeWidget* list);
  bool PassesCategoryFilter(const QString& name) const;
  // Category text of a project; nothing when it has no row.
  virtual std::optional<QString> ProjectCategoryOf(const QString& name) const;

  // Catalogues.
  void RebuildCategoryDatabases();
  void AddCategoryMenuItem(const QString& caption);
  void AssignCategoryClick(QAction* entry);

  // Runs.
  bool RunActive() const { return running_; }
  // The counters the step gauge shows.
  ConversionProgress& RunProgress() { return conversion_.Progress; }
  void ShowProgressForm(int mode);
  void ConvertOneFile(const QString& path);
  ConversionOutcome ConfirmAndConvertFile(const QString& path);
  void Timer2Timer();
  void ExportReceivedFiles();
  // Lets the window repaint during long work, at most every 30 ms.
  void RunPump();

  // Life cycle, also driven by the tests.
  void FormShow();
  void FormActivate();
  void ApplyTexts();
  void PageControl1Change();
  void ReleaseMainResources();
  bool ShowDone() const { return shown_; }

 public slots:
  void CBusuarioChange();
  void ComboBox1Change(int index);
  void RefreshCategoryFilter();
  void Configurao1Click();
  void SobreoPrograma1Click();
  void homepage1Click();
  void StaticText2Click();
  void Sair1Click();
  void ListView1DblClick();
  void ListView2DblClick();

  virtual void InsertFiles(const QStringList& files);
  void ToolButton6Click();
  void ToolButton7Click();
  void ToolButton2Click();
  void Simulador1Click();
  SimulatorStarter& Simulator() { return *simulator_; }
  void Categorias1Click();
  void LoadProjectCategories();
  void EndSimulators();

 protected:
  // What the runs ask of the user and of the system; tests replace them.
  virtual QStringList ChooseFiles();
  virtual bool AskYesNo(const QString& text);
  virtual void ShowMessage(const QString& text);
  virtual SyncStatus QueueTable(const QString& user, const QString& path);
  virtual bool OpenDocument(const QString& path);

  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  void BuildContents();
  void AddFileTypeIcons();
  void SetReady(QAction* action, bool enabled);
  void TabSheetShow(int page);
  void SetRunning(bool running);
  void RunConversion();

  QString programFolder_;
  QStringList arguments_;
  SettingsStore store_;
  std::unique_ptr<HandheldSync> userManager_;
  ui::TLanguage* language_ = nullptr;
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
};

// Program entry after the application object exists: one running copy per
// user, then the window and the message loop.
// `drawings`: the files named on the command line, converted once the window is up.
int RunDesktop(QApplication& app, const QStringList& drawings);

}  // namespace tvx
