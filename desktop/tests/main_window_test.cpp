/*
 * Drives MainWindow through TestWindow, a ProbedWindow that records the files it would convert and
 * answers project categories from a map. Each DeskWindowTest gets a temporary root holding a
 * program folder, language files copied in when they are built, and a SettingsStore of its own.
 * Open builds and shows the window from those Options. Tests seed settings and HotSync users in
 * the store and write table files into user folders, then check lists, folder watchers, texts,
 * enabled actions and what the store holds after close. Modal dialogs are answered by
 * QTimer::singleShot callbacks that run inside the dialog's own event loop.
 */
#include "desktop/main_window.h"
#include "desktop/settings_dialog.h"
#include "desktop/simulator_notice.h"
#include "desktop/tests/desk_test_env.h"
#include "desktop/tests/window_probe.h"
#include "engine/language.h"
#include "platform/instance_channel.h"
#include "platform/places.h"
#include "ui/texts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDropEvent>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace tvx {
namespace {

const QString kKey = QStringLiteral("Software\\Tarvix\\Tarvix CAD");

// insertFiles records each batch instead of converting it, so tests can check which files arrive
// and in what order. projectCategoryOf answers from categories, giving nullopt for names not in
// the map. Choose exposes chooseFiles to the tests.
class TestWindow : public test::ProbedWindow {
 public:
  using ProbedWindow::ProbedWindow;
  void insertFiles(const QStringList& files) override { inserted.append(files); }
  std::optional<QString> projectCategoryOf(const QString& name) const override {
    return categories.contains(name) ? std::optional<QString>(categories.value(name))
                                     : std::nullopt;
  }
  // One entry per insertFiles call, so its size counts the calls.
  QList<QStringList> inserted;
  QMap<QString, QString> categories;
  QStringList Choose() { return chooseFiles(); }
};

// Records what the shell is asked to open instead of opening it.
class RecordingOpener : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

// Texts of a dialog's push buttons, without their shortcut marks.
QStringList ButtonTexts(const QWidget* dialog) {
  // Walks every button below the dialog, not only direct children. Only visible buttons with text
  // are kept, and "&" is removed so "&Abrir" compares as "Abrir".
  QStringList texts;
  for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
    if (b->isVisible() && !b->text().isEmpty())
      texts << b->text().remove(u'&');
  return texts;
}

// Text of column 0 of each top-level row, in display order.
QStringList Captions(const QTreeWidget* list) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    out << list->topLevelItem(i)->text(0);
  return out;
}

class DeskWindowTest : public ::testing::Test {
 protected:
  // The store files live in this test's own folder. Places::userDataFolder() does not, so it is
  // removed to start each test without what an earlier test left there.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = dir.path();
    programFolder = root + QStringLiteral("/prog");
    QDir().mkpath(programFolder);
    // When the language files are not built, haveLanguages stays false and the language tests
    // skip.
    haveLanguages = test::CopyShippedLanguages(programFolder);
    store = SettingsStore(root + QStringLiteral("/user.reg"), root + QStringLiteral("/machine.reg"),
                          root + QStringLiteral("/classes.reg"));
    QDir(Places::userDataFolder()).removeRecursively();
  }

  // Points Path at root/Palm and writes only the names, with no UserFolder entries. The tests then
  // expect each user's folder to be named after the user, as PalmFolder builds it.
  void AddUsers(const QStringList& names) {
    const QString core = QString::fromLatin1(HandheldSync::kCoreKey);
    store.writeText(SettingsRoot::CurrentUser, core, QStringLiteral("Path"), root + "/Palm");
    store.writeText(SettingsRoot::CurrentUser, core, QStringLiteral("UserCount"),
                    QString::number(names.size()));
    for (int i = 0; i < names.size(); ++i)
      store.writeText(SettingsRoot::CurrentUser, core, QStringLiteral("User%1").arg(i), names[i]);
  }
  QString PalmFolder(const QString& user) const { return root + "/Palm/" + user; }

  void Put(const char* section, const char* name, const QString& value) {
    store.writeText(SettingsRoot::CurrentUser, kKey + u'\\' + QString::fromLatin1(section),
                    QString::fromLatin1(name), value);
  }
  QString Get(const char* section, const char* name) {
    return store.readText(SettingsRoot::CurrentUser, kKey + u'\\' + QString::fromLatin1(section),
                          QString::fromLatin1(name), QStringLiteral("<absent>"));
  }

  // A ProcessControl can be passed so tests can count or run the simulator starts. The window is
  // shown because some checks depend on visibility.
  std::unique_ptr<TestWindow> Open(QStringList args = {}, ProcessControl* processes = nullptr) {
    MainWindow::Options o;
    o.programFolder = programFolder;
    o.arguments = std::move(args);
    o.store = store;
    o.processes = processes;
    auto w = std::make_unique<TestWindow>(std::move(o));
    w->show();
    return w;
  }

  // Message text of the window's current language.
  static QString Text(int id) { return Msg(id); }

  QTemporaryDir dir;
  QString root;
  QString programFolder;
  bool haveLanguages = false;
  SettingsStore store;
};

TEST_F(DeskWindowTest, StoredUserIsSelectedAndItsFoldersListed) {
  AddUsers({QStringLiteral("Ana"), QStringLiteral("Bob")});
  // Access "1" is the second stored user, so Bob is selected and his Install and Backup folders
  // are listed and watched.
  Put("User", "Access", QStringLiteral("1"));
  ASSERT_TRUE(test::WriteFile(PalmFolder("Bob") + "/Install/plan.dwg.pdb", 1500));
  ASSERT_TRUE(test::WriteFile(PalmFolder("Bob") + "/Backup/back_dxf.pdb", 2500));
  ASSERT_TRUE(test::WriteFile(PalmFolder("Ana") + "/Install/ana.dwg.pdb"));

  auto w = Open();
  EXPECT_TRUE(w->userBox()->isEnabled());
  EXPECT_EQ(w->userBox()->count(), 2);
  EXPECT_EQ(w->userBox()->currentText(), QStringLiteral("Bob"));
  EXPECT_EQ(w->userFolder(), PalmFolder("Bob"));
  EXPECT_EQ(Captions(w->sendList()), QStringList{QStringLiteral("plan.dwg")});
  EXPECT_EQ(Captions(w->receivedList()), QStringList{QStringLiteral("back.dxf")});
  EXPECT_EQ(w->sideFileFolder(), Places::simfileFolder() + QStringLiteral("/Bob/"));
  EXPECT_EQ(w->installWatcher().folder(), PalmFolder("Bob") + "/Install/");
  EXPECT_EQ(w->backupWatcher().folder(), PalmFolder("Bob") + "/Backup/");
  EXPECT_TRUE(w->installWatcher().isActive());
  EXPECT_TRUE(w->backupWatcher().isActive());

  const QTreeWidgetItem* row = w->sendList()->topLevelItem(0);
  // 1500 bytes are shown as "2 KB", and the Backup table of 2500 bytes also as "2 KB". Column 3
  // holds the type name for kind 0, dwg.
  EXPECT_EQ(row->text(2), QStringLiteral("2 KB"));
  EXPECT_EQ(row->text(3), w->fileTypeNames()[0]);
  EXPECT_FALSE(row->text(1).isEmpty());
  EXPECT_EQ(w->receivedList()->topLevelItem(0)->text(2), QStringLiteral("2 KB"));
}

TEST_F(DeskWindowTest, StoredPositionBeyondTheUsersSelectsTheFirstUser) {
  AddUsers({QStringLiteral("Ana"), QStringLiteral("Bob")});
  // Position 5 is beyond the two users, so the first user is chosen, and closing stores "0" in
  // place of the bad value.
  Put("User", "Access", QStringLiteral("5"));
  ASSERT_TRUE(test::WriteFile(PalmFolder("Ana") + "/Install/ana.dwg.pdb"));

  auto w = Open();
  EXPECT_EQ(w->userBox()->currentIndex(), 0);
  EXPECT_EQ(w->userName(), QStringLiteral("Ana"));
  EXPECT_EQ(w->userFolder(), PalmFolder("Ana"));
  EXPECT_EQ(Captions(w->sendList()), QStringList{QStringLiteral("ana.dwg")});
  EXPECT_EQ(w->sideFileFolder(), Places::simfileFolder() + QStringLiteral("/Ana/"));
  w->close();
  EXPECT_EQ(Get("User", "Access"), QStringLiteral("0"));
}

TEST_F(DeskWindowTest, WithoutUsersTheDefaultFolderIsUsed) {
  auto w = Open();
  EXPECT_FALSE(w->userBox()->isEnabled());
  EXPECT_EQ(w->userBox()->currentText(), QStringLiteral("CAD"));
  EXPECT_EQ(w->userFolder(), Places::defaultFolder());
  // Without users the default folder is used, and its Install and Backup folders are created when
  // the window opens.
  EXPECT_TRUE(QDir(Places::defaultFolder() + "/Install").exists());
  EXPECT_TRUE(QDir(Places::defaultFolder() + "/Backup").exists());
  EXPECT_EQ(w->sideFileFolder(), Places::simfileFolder() + QStringLiteral("/CAD/"));
  EXPECT_TRUE(w->installWatcher().isWatching());

  // A table appearing in Install shows up through the folder monitor.
  ASSERT_TRUE(test::WriteFile(Places::defaultFolder() + "/Install/new.dxf.pdb", 10));
  // The watcher reports through the event loop, so qWaitFor polls and processes events for up to 5
  // s instead of checking at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->sendList()->topLevelItemCount() == 1; }, 5000));
  EXPECT_EQ(Captions(w->sendList()), QStringList{QStringLiteral("new.dxf")});
}

TEST_F(DeskWindowTest, SwitchingUserRefreshesAtOnceAndStoresAtClose) {
  AddUsers({QStringLiteral("Ana"), QStringLiteral("Bob")});
  ASSERT_TRUE(test::WriteFile(PalmFolder("Ana") + "/Install/ana.dwg.pdb"));
  ASSERT_TRUE(test::WriteFile(PalmFolder("Bob") + "/Install/bob.dwg.pdb"));
  ASSERT_TRUE(test::WriteFile(PalmFolder("Bob") + "/Backup/bob_dwg.pdb"));

  auto w = Open();
  EXPECT_EQ(Captions(w->sendList()), QStringList{QStringLiteral("ana.dwg")});
  EXPECT_EQ(w->receivedList()->topLevelItemCount(), 0);

  // switchUser is called explicitly after the box changes. The lists, watcher and side-file folder
  // follow at once, but Access is written only when the window closes.
  w->userBox()->setCurrentIndex(1);
  w->switchUser();
  EXPECT_EQ(Captions(w->sendList()), QStringList{QStringLiteral("bob.dwg")});
  EXPECT_EQ(Captions(w->receivedList()), QStringList{QStringLiteral("bob.dwg")});
  EXPECT_EQ(w->installWatcher().folder(), PalmFolder("Bob") + "/Install/");
  EXPECT_EQ(w->sideFileFolder(), Places::simfileFolder() + QStringLiteral("/Bob/"));
  EXPECT_EQ(Get("User", "Access"), QStringLiteral("<absent>"));
  w->close();
  EXPECT_EQ(Get("User", "Access"), QStringLiteral("1"));
}

TEST_F(DeskWindowTest, FilterBoxChoosesTheListedProjects) {
  ASSERT_TRUE(test::WriteFile(Places::defaultFolder() + "/Install/filed.dwg.pdb"));
  ASSERT_TRUE(test::WriteFile(Places::defaultFolder() + "/Install/loose.dwg.pdb"));
  auto w = Open();
  // Set after Open, since the lookup is only asked when the filter is applied.
  w->categories[QStringLiteral("filed.dwg")] = QStringLiteral("2");
  ASSERT_GE(w->filterBox()->count(), 3);

  w->filterBox()->setCurrentIndex(1);
  // Position 1 keeps only loose.dwg, which has no category. Position 0 shows both files again.
  w->filterByCategory(1);
  EXPECT_EQ(Captions(w->sendList()), QStringList{QStringLiteral("loose.dwg")});

  w->filterBox()->setCurrentIndex(0);
  w->filterByCategory(0);
  EXPECT_EQ(Captions(w->sendList()),
            (QStringList{QStringLiteral("filed.dwg"), QStringLiteral("loose.dwg")}));

  // The last entry is the category editor; afterwards the filter shows all again.
  const int last = w->filterBox()->count() - 1;
  QTimer::singleShot(0, [] {
    QWidget* editor = QApplication::activeModalWidget();
    ASSERT_NE(editor, nullptr);
    editor->close();
  });
  w->filterBox()->setCurrentIndex(last);
  w->filterByCategory(last);
  EXPECT_EQ(w->filterBox()->currentIndex(), 0);
}

TEST_F(DeskWindowTest, QueueingCopiesIntoTheUsersInstallFolder) {
  AddUsers({QStringLiteral("Ana")});
  auto w = Open();
  const QString table = root + "/plan.dwg.pdb";
  ASSERT_TRUE(test::WriteFile(table, 7));
  // Ana's Install folder does not exist beforehand; queueing is expected to create it and copy the
  // table in.
  w->queueForHotSync(table);
  EXPECT_TRUE(QFile::exists(PalmFolder("Ana") + "/Install/plan.dwg.pdb"));
}

TEST_F(DeskWindowTest, CreationLeavesTheProgramFolderAlone) {
  for (const char* name : {"Instaide.dll", "UserData.dll"})
    ASSERT_TRUE(test::WriteFile(programFolder + u'/' + QString::fromLatin1(name), 4));
  // A program folder the user cannot write, as an installed one.
  QFile::setPermissions(programFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QStringList before = QDir(programFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

  auto w = Open();
  // Write permission is given back before comparing, so the temporary folder can still be removed
  // if an assertion ends the test.
  QFile::setPermissions(programFolder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(QDir(programFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

  // Every creation step ran: icons, users, settings.
  ASSERT_EQ(w->kindIcons().size(), 4);
  for (int kind = 0; kind < 3; ++kind) {
    EXPECT_FALSE(w->kindIcons()[kind].isNull()) << kind;
    EXPECT_FALSE(w->fileTypeNames()[kind].isEmpty()) << kind;
  }
  EXPECT_TRUE(w->fileTypeNames()[3].isEmpty());
  EXPECT_NE(w->userManager(), nullptr);
  EXPECT_EQ(w->settings().ExportVersion, 8);
  EXPECT_TRUE(QDir(w->settings().ExportFolder).exists());
  EXPECT_TRUE(w->stepGauge()->isHidden());
  EXPECT_TRUE(w->fileGauge()->isHidden());
}

TEST_F(DeskWindowTest, TextsComeFromTheChosenLanguage) {
  if (!haveLanguages)
    GTEST_SKIP() << "language files are not built";
  auto w = Open();
  // Three language files ship. With none stored, English is chosen and written back to the store.
  ASSERT_EQ(w->languageMenu()->actions().size(), 3);
  EXPECT_EQ(Get("Config", "Language"), QStringLiteral("English"));
  EXPECT_TRUE(w->languageMenu()->actions().at(0)->isChecked());
  EXPECT_EQ(w->fileMenu()->title(), QStringLiteral("File"));
  EXPECT_EQ(w->sendList()->headerItem()->text(0), QStringLiteral("File"));
  EXPECT_EQ(w->receivedList()->headerItem()->text(1), Text(message::kDateColumn));
  EXPECT_EQ(w->insertAction()->text(), QStringLiteral("Insert..."));
  EXPECT_EQ(w->insertButton()->toolTip(), QStringLiteral("Insert..."));
  EXPECT_EQ(w->settingsAction()->text(), QStringLiteral("Configuration..."));
  EXPECT_EQ(w->aboutAction()->text(), QStringLiteral("About System"));
  EXPECT_EQ(w->languageMenu()->title(), QStringLiteral("Language"));
  EXPECT_EQ(w->pages()->tabText(0), QStringLiteral("Send to handheld"));
  EXPECT_EQ(w->pages()->tabText(1), QStringLiteral("Received from handheld"));
  EXPECT_EQ(w->userLabel()->text(), QStringLiteral("Users"));
  EXPECT_EQ(w->filterLabel()->text(), QStringLiteral("Filter"));
  EXPECT_EQ(w->sideLabel()->text(), QStringLiteral("Handheld"));
  EXPECT_TRUE(w->versionLabel()->text().startsWith(QStringLiteral("Version ")));
  EXPECT_EQ(w->filterBox()->itemText(0), Text(message::kAllCategories));
  EXPECT_EQ(w->filterBox()->itemText(w->filterBox()->count() - 1), Text(message::kEditCategories));

  // Picking another language applies its texts at once and is remembered.
  QAction* other = nullptr;
  for (QAction* a : w->languageMenu()->actions())
    if (a->text().startsWith(QStringLiteral("Esp")))
      other = a;
  ASSERT_NE(other, nullptr);
  other->trigger();
  EXPECT_EQ(Get("Config", "Language"), other->text());
  EXPECT_TRUE(other->isChecked());
  // The Spanish title is read from the language file itself. The same entry is expected as the
  // File menu title and the first column header, so the test does not hard-code a translation.
  const QString spanishFile =
      (programFolder + QStringLiteral("/Language/") + other->text() + ".lce");
  const QString spanishTitle =
      ui::FromWindows1252(ReadLanguageText(QFile::encodeName(spanishFile).toStdString(), 17));
  EXPECT_FALSE(spanishTitle.isEmpty());
  EXPECT_EQ(w->fileMenu()->title(), spanishTitle);
  EXPECT_EQ(w->sendList()->headerItem()->text(0), spanishTitle);
}

TEST_F(DeskWindowTest, SavedLanguageIsUsedAtStart) {
  if (!haveLanguages)
    GTEST_SKIP() << "language files are not built";
  // The stored name in capitals still selects "Português", and the menu's spelling is written back
  // to the store.
  Put("Config", "Language", QStringLiteral("PORTUGUÊS"));
  auto w = Open();
  const QAction* checked = nullptr;
  for (const QAction* a : w->languageMenu()->actions())
    if (a->isChecked())
      checked = a;
  ASSERT_NE(checked, nullptr);
  EXPECT_EQ(checked->text(), QStringLiteral("Português"));
  EXPECT_EQ(Get("Config", "Language"), QStringLiteral("Português"));
}

TEST_F(DeskWindowTest, PagesEnableTheirOwnWork) {
  auto w = Open();
  // Called first so the actions' enabled states are brought up to date before they are checked.
  w->refreshOnActivation();
  for (QAction* a : {w->exportButton(), w->exportAction()})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  for (QAction* a : {w->insertButton(), w->insertAction(), w->removeButton(), w->removeAction(),
                     w->categoriesAction(), w->settingsAction(), w->aboutAction(),
                     w->homePageAction(), w->tutorialAction(), w->exitAction(), w->tutorialButton(),
                     w->simulatorButton(), w->simulatorAction()})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();

  // On the received page only export makes sense: insert, remove and the simulator are disabled,
  // and the side label reads "Desktop".
  w->pages()->setCurrentIndex(1);
  EXPECT_EQ(w->sideLabel()->text(), QStringLiteral("Desktop"));
  EXPECT_TRUE(w->exportButton()->isEnabled());
  EXPECT_FALSE(w->insertButton()->isEnabled());
  EXPECT_FALSE(w->removeButton()->isEnabled());
  EXPECT_FALSE(w->simulatorButton()->isEnabled());
  EXPECT_FALSE(w->simulatorAction()->isEnabled());
  w->pages()->setCurrentIndex(0);
  EXPECT_EQ(w->sideLabel()->text(), Text(message::kHandheld));
}

TEST_F(DeskWindowTest, SettingsDialogChangesOnlyOnOk) {
  auto w = Open();
  const DeskSettings before = w->settings();

  // Cancel: nothing changes.
  QTimer::singleShot(0, [] {
    // The first dialog changes format and layers, then cancels, so the window's settings must stay
    // as before.
    auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    test::Child<QRadioButton>(*d, "dwgButton").setChecked(true);
    auto* layers = &test::Child<QCheckBox>(*d, "layersBox");
    layers->setChecked(!layers->isChecked());
    test::Child<QPushButton>(*d, "cancelButton").click();
  });
  w->openSettings();
  EXPECT_EQ(w->settings().ExportFormat, before.ExportFormat);
  EXPECT_EQ(w->settings().LayersOnly, before.LayersOnly);

  // OK with the third format, another version and folder.
  const QString folder = root + QStringLiteral("/export");
  QTimer::singleShot(0, [folder] {
    auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    // The defaults are expected to show the third format checked and ">=2000" as the version.
    // Checking dwg and then asReceived leaves format 2.
    auto* asReceived = &test::Child<QRadioButton>(*d, "asReceivedButton");
    auto* version = &test::Child<QComboBox>(*d, "versionBox");
    EXPECT_TRUE(asReceived->isChecked());
    EXPECT_EQ(version->currentText(), QStringLiteral(">=2000"));
    test::Child<QRadioButton>(*d, "dwgButton").setChecked(true);
    asReceived->setChecked(true);
    // Index 4 is expected to come back as ExportVersion 4.
    version->setCurrentIndex(4);
    test::Child<QCheckBox>(*d, "layersBox").setChecked(false);
    // Replacing pickFolder makes Browse return the folder without opening a file dialog.
    d->pickFolder = [folder](const QString&, const QString&) { return folder; };
    test::Child<QToolButton>(*d, "browseButton").click();
    test::Child<QPushButton>(*d, "okButton").click();
  });
  w->openSettings();
  EXPECT_EQ(w->settings().ExportFormat, 2);
  EXPECT_EQ(w->settings().ExportVersion, 4);
  EXPECT_FALSE(w->settings().LayersOnly);
  EXPECT_EQ(w->settings().ExportFolder, folder);

  // Stored when the window closes, not before.
  EXPECT_EQ(Get("HHTOCAD", "Version"), QStringLiteral("<absent>"));
  w->close();
  EXPECT_EQ(Get("HHTOCAD", "DWGDXF"), QStringLiteral("2"));
  EXPECT_EQ(Get("HHTOCAD", "Version"), QStringLiteral("4"));
  EXPECT_EQ(Get("CADTOHH", "layers"), QStringLiteral("0"));
  EXPECT_EQ(Get("HHTOCAD", "Dir"), folder);
  EXPECT_EQ(Get("Simulator", "check"), QStringLiteral("1"));
}

TEST_F(DeskWindowTest, DroppedFilesAreConvertedInDropOrder) {
  auto w = Open();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(root + "/c.dxf"), QUrl::fromLocalFile(root + "/a.dwg"),
                QUrl::fromLocalFile(root + "/b.dwt")});
  // The paths need not exist: insertFiles here only records them. The drop must arrive as one
  // batch in the order given, not sorted.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &drop);
  ASSERT_EQ(w->inserted.size(), 1);
  EXPECT_EQ(w->inserted[0], (QStringList{root + "/c.dxf", root + "/a.dwg", root + "/b.dwt"}));
}

TEST_F(DeskWindowTest, CommandLineFilesAreConvertedOnceAtFirstActivation) {
  auto w = Open({root + "/one.dxf", root + "/two.dwg"});
  // Two activations must still hand over the command-line files only once.
  w->refreshOnActivation();
  w->refreshOnActivation();
  ASSERT_EQ(w->inserted.size(), 1);
  EXPECT_EQ(w->inserted[0], (QStringList{root + "/one.dxf", root + "/two.dwg"}));
}

// The simulator: what the window hands over, the notice, and the real program.

TEST_F(DeskWindowTest, SimulatorGetsTheUserFolderAndSelectedTable) {
  AddUsers({QStringLiteral("Ana")});
  ASSERT_TRUE(test::WriteFile(PalmFolder("Ana") + "/Install/plan.dwg.pdb", 10));
  ASSERT_TRUE(test::WriteFile(PalmFolder("Ana") + "/Backup/back_dxf.pdb", 10));
  // With the notice turned off, no modal dialog stops the starts.
  Put("Simulator", "check", "0");
  FakeProcessControl processes;
  auto w = Open({}, &processes);
  w->refreshOnActivation();
  const QString program = programFolder + "/tvxsim";

  w->sendList()->clearSelection();
  // With nothing selected the simulator gets only the user name and folder. A selected row adds
  // the page number (0 send, 1 received) and its caption.
  w->simulatorAction()->trigger();
  ASSERT_EQ(processes.started.size(), 1);
  EXPECT_EQ(processes.started[0].program, program);
  EXPECT_EQ(processes.started[0].args, (QStringList{"Ana", PalmFolder("Ana")}));

  w->sendList()->topLevelItem(0)->setSelected(true);
  w->simulatorButton()->trigger();
  EXPECT_EQ(processes.started.last().args,
            (QStringList{"Ana", PalmFolder("Ana"), "0", "plan.dwg"}));
  // The double click on the send list does the same.
  emit w->sendList()->itemDoubleClicked(w->sendList()->topLevelItem(0), 0);
  // The double click counts as the third start.
  EXPECT_EQ(processes.started.size(), 3);

  w->pages()->setCurrentIndex(1);
  w->receivedList()->topLevelItem(0)->setSelected(true);
  w->showInSimulator();
  EXPECT_EQ(processes.started.last().args,
            (QStringList{"Ana", PalmFolder("Ana"), "1", "back.dxf"}));

  w->close();
  // Closing ends the started program once, although it was started several times.
  EXPECT_EQ(processes.ended, QList<QString>{program});
}

TEST_F(DeskWindowTest, SimulatorNoticeOnceTickedNeverShowsAgain) {
  FakeProcessControl processes;
  int shown = 0;
  // The singleShot callback ticks "do not show again" and presses OK. The counter proves the
  // notice appeared.
  const auto tickWhenShown = [&] {
    QTimer::singleShot(0, [&] {
      auto* notice = qobject_cast<SimulatorNoticeDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(notice, nullptr);
      ++shown;
      test::Child<QCheckBox>(*notice, "notAgainBox").setChecked(true);
      test::Child<QPushButton>(*notice, "okButton").click();
    });
  };
  {
    auto w = Open({}, &processes);
    tickWhenShown();
    w->showInSimulator();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(processes.started.size(), 1);
    // The tick applies at once in this window, before anything is stored.
    w->showInSimulator();  // a notice now would never be answered
    EXPECT_EQ(shown, 1);
    w->close();
  }
  // Closing stores the tick as "0", so a new window reading the same store starts the simulator
  // without a notice. The same processes object counts three starts across both windows.
  EXPECT_EQ(Get("Simulator", "check"), QStringLiteral("0"));
  auto again = Open({}, &processes);
  again->showInSimulator();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(processes.started.size(), 3);
}

TEST_F(DeskWindowTest, RealSimulatorIsStartedOnceReachedAgainAndEndedAtClose) {
  const QString built = QStringLiteral(TVX_DIST_DIR "/tvxsim");
  if (!QFileInfo(built).isExecutable())
    GTEST_SKIP() << "tvxsim is not built";
  // A copy of its own, so that ending it leaves other tests' simulators alone.
  const QString program = programFolder + "/tvxsim";
  // findRunning is asked by this copy's path, so only this test's simulator is counted and ended.
  ASSERT_TRUE(QFile::copy(built, program));
  ASSERT_TRUE(test::WriteFile(Places::defaultFolder() + "/Install/new.dxf.pdb", 10));
  Put("Simulator", "check", "0");
  ProcessControl processes;
  const QString simulatorClass = QString::fromLatin1(kSimulatorClass);
  const QString socket = InstanceChannel::socketPath(simulatorClass);

  auto w = Open({}, &processes);
  w->refreshOnActivation();
  w->sendList()->topLevelItem(0)->setSelected(true);
  w->showInSimulator();
  // Polls for up to 15 s until the simulator's instance channel answers.
  ASSERT_TRUE(QTest::qWaitFor([&] { return InstanceChannel::exists(simulatorClass, 200); }, 15000))
      << "the simulator never answered";
  const QList<qint64> running = processes.findRunning(program);
  ASSERT_EQ(running.size(), 1);

  // The second click reaches the same simulator.
  w->showInSimulator();
  // The same process list means the second request reached the running simulator and did not start
  // another.
  EXPECT_EQ(processes.findRunning(program), running);

  w->close();
  EXPECT_TRUE(processes.findRunning(program).isEmpty());
  // It closed as asked to, removing its socket.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(socket); }, 5000));
}

TEST_F(DeskWindowTest, BackupFolderMadeAfterStartShowsItsTables) {
  AddUsers({QStringLiteral("Ana")});
  auto w = Open();
  // The Backup folder does not exist at open, so its tables can only show once it appears later.
  ASSERT_FALSE(QDir(PalmFolder("Ana") + "/Backup").exists());
  EXPECT_EQ(w->receivedList()->topLevelItemCount(), 0);
  // The first sync back makes the user's folders.
  ASSERT_TRUE(test::WriteFile(PalmFolder("Ana") + "/Backup/plan_dwg.pdb", 10));
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->receivedList()->topLevelItemCount() == 1; }, 5000));
  EXPECT_EQ(Captions(w->receivedList()), QStringList{QStringLiteral("plan.dwg")});
}

// With Spanish stored, Qt's own file dialog is expected to show "Abrir" and "Cancelar". The timers
// wait 200 ms before reading the active modal widget.
TEST_F(DeskWindowTest, SpanishReachesQtsOwnDialogsAndTheLongNameQuestion) {
  if (!haveLanguages)
    GTEST_SKIP() << "language files are not built";
  Put("Config", "Language", QStringLiteral("Español"));
  auto w = Open();
  ASSERT_EQ(Text(message::kYes), QStringLiteral("Sí"));

  QStringList fileDialogButtons;
  QTimer::singleShot(200, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    fileDialogButtons = ButtonTexts(dialog);
    dialog->close();
  });
  EXPECT_TRUE(w->Choose().isEmpty());
  EXPECT_TRUE(fileDialogButtons.contains(QStringLiteral("Abrir")))
      << fileDialogButtons.join(u'|').toStdString();
  EXPECT_TRUE(fileDialogButtons.contains(QStringLiteral("Cancelar")))
      << fileDialogButtons.join(u'|').toStdString();

  // The question names its file on its first line and answers in Spanish.
  const QString name = QStringLiteral("a_very_long_drawing_name_of_33ch.dxf");
  QStringList questionButtons;
  QString question;
  QTimer::singleShot(200, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    questionButtons = ButtonTexts(box);
    question = box->text();
    box->button(QMessageBox::No)->click();
  });
  // Answering No to the long-name question gives Skipped. The question's first line is the file
  // name, and its two buttons carry the Spanish texts.
  const ConversionOutcome out = w->confirmAndConvertFile(root + u'/' + name);
  EXPECT_EQ(out.Result, ConversionResult::Skipped);
  EXPECT_EQ(question.section(u'\n', 0, 0), name);
  EXPECT_EQ(questionButtons.size(), 2);
  EXPECT_TRUE(questionButtons.contains(QStringLiteral("Sí")));
  EXPECT_TRUE(questionButtons.contains(QStringLiteral("No")));

  // Back to English, Qt's own texts follow.
  for (QAction* a : w->languageMenu()->actions())
    if (a->text() == QStringLiteral("English"))
      a->trigger();
  QTimer::singleShot(200, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    fileDialogButtons = ButtonTexts(dialog);
    dialog->close();
  });
  w->Choose();
  EXPECT_TRUE(fileDialogButtons.contains(QStringLiteral("Open")))
      << fileDialogButtons.join(u'|').toStdString();
}

TEST_F(DeskWindowTest, HelpOpensTheShippedManualOfTheChosenLanguage) {
  // The shipped manuals are checked as real PDFs (a "%PDF-" header and more than 2000 bytes)
  // before being copied into this test's Help folder.
  const QString shipped = QStringLiteral(TVX_DIST_DIR "/Help/");
  const QStringList manuals = {QStringLiteral("TarvixCAD_Manual_English.pdf"),
                               QStringLiteral("TarvixCAD_Manual_Español.pdf"),
                               QStringLiteral("TarvixCAD_Manual_Português.pdf")};
  for (const QString& name : manuals) {
    QFile pdf(shipped + name);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_TRUE(pdf.read(5) == "%PDF-") << name.toStdString();
    EXPECT_GT(pdf.size(), 2000) << name.toStdString();
    QDir().mkpath(programFolder + "/Help");
    ASSERT_TRUE(QFile::copy(shipped + name, programFolder + "/Help/" + name));
  }
  if (!haveLanguages)
    GTEST_SKIP() << "language files are not built";
  RecordingOpener opener;
  // File URLs opened through QDesktopServices go to opener.open and not to the shell.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
  Put("Config", "Language", QStringLiteral("Español"));
  auto w = Open();
  w->tutorialButton()->trigger();
  for (QAction* a : w->languageMenu()->actions())
    if (a->text() == QStringLiteral("Português"))
      a->trigger();
  w->tutorialAction()->trigger();
  // The handler is removed before the assertions, so an early return cannot leave it pointing at
  // the destroyed opener.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  ASSERT_EQ(opener.opened.size(), 2);
  // The tutorial button under Spanish opens the Spanish manual. The tutorial action, after
  // switching to Portuguese, opens the Portuguese one.
  EXPECT_EQ(opener.opened[0].toLocalFile(), programFolder + "/Help/" + manuals[1]);
  EXPECT_EQ(opener.opened[1].toLocalFile(), programFolder + "/Help/" + manuals[2]);
}

}  // namespace
}  // namespace tvx

#include "main_window_test.moc"
