#include "desktop/main_window.h"
#include "desktop/settings_dialog.h"
#include "desktop/tests/desk_test_env.h"
#include "engine/language.h"
#include "platform/places.h"
#include "ui/texts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMap>
#include <QMenu>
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

class TestWindow : public TFordeskmain {
 public:
  using TFordeskmain::TFordeskmain;
  void InsertFiles(const QStringList& files) override { inserted.append(files); }
  std::optional<QString> ProjectCategoryOf(const QString& name) const override {
    return categories.contains(name) ? std::optional<QString>(categories.value(name))
                                     : std::nullopt;
  }
  QList<QStringList> inserted;
  QMap<QString, QString> categories;
};

QStringList Captions(const QTreeWidget* list) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    out << list->topLevelItem(i)->text(0);
  return out;
}

class DeskWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = dir.path();
    programFolder = root + QStringLiteral("/prog");
    QDir().mkpath(programFolder);
    haveLanguages = test::CopyShippedLanguages(programFolder);
    store = SettingsStore(root + QStringLiteral("/user.reg"), root + QStringLiteral("/machine.reg"),
                          root + QStringLiteral("/classes.reg"));
    QDir(Places::userDataFolder()).removeRecursively();
  }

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

  std::unique_ptr<TestWindow> Open(QStringList args = {}) {
    TFordeskmain::Options o;
    o.programFolder = programFolder;
    o.arguments = std::move(args);
    o.store = store;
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
  Put("User", "Access", QStringLiteral("1"));
  ASSERT_TRUE(test::WriteFile(PalmFolder("Bob") + "/Install/plan.dwg.pdb", 1500));
  ASSERT_TRUE(test::WriteFile(PalmFolder("Bob") + "/Backup/back_dxf.pdb", 2500));
  ASSERT_TRUE(test::WriteFile(PalmFolder("Ana") + "/Install/ana.dwg.pdb"));

  auto w = Open();
  EXPECT_TRUE(w->CBusuario->isEnabled());
  EXPECT_EQ(w->CBusuario->count(), 2);
  EXPECT_EQ(w->CBusuario->currentText(), QStringLiteral("Bob"));
  EXPECT_EQ(w->UserFolder(), PalmFolder("Bob"));
  EXPECT_EQ(Captions(w->ListView1), QStringList{QStringLiteral("plan.dwg")});
  EXPECT_EQ(Captions(w->ListView2), QStringList{QStringLiteral("back.dxf")});
  EXPECT_EQ(w->SideFileFolder, Places::simfileFolder() + QStringLiteral("/Bob/"));
  EXPECT_EQ(w->RxFolderMonitor1.folder(), PalmFolder("Bob") + "/Install/");
  EXPECT_EQ(w->RxFolderMonitor2.folder(), PalmFolder("Bob") + "/Backup/");
  EXPECT_TRUE(w->RxFolderMonitor1.isActive());
  EXPECT_TRUE(w->RxFolderMonitor2.isActive());

  const QTreeWidgetItem* row = w->ListView1->topLevelItem(0);
  EXPECT_EQ(row->text(2), QStringLiteral("2 KB"));
  EXPECT_EQ(row->text(3), w->FileTypeNames[0]);
  EXPECT_FALSE(row->text(1).isEmpty());
  EXPECT_EQ(w->ListView2->topLevelItem(0)->text(2), QStringLiteral("2 KB"));
}

TEST_F(DeskWindowTest, StoredPositionBeyondTheUsersSelectsTheFirstUser) {
  AddUsers({QStringLiteral("Ana"), QStringLiteral("Bob")});
  Put("User", "Access", QStringLiteral("5"));
  ASSERT_TRUE(test::WriteFile(PalmFolder("Ana") + "/Install/ana.dwg.pdb"));

  auto w = Open();
  EXPECT_EQ(w->CBusuario->currentIndex(), 0);
  EXPECT_EQ(w->UserName(), QStringLiteral("Ana"));
  EXPECT_EQ(w->UserFolder(), PalmFolder("Ana"));
  EXPECT_EQ(Captions(w->ListView1), QStringList{QStringLiteral("ana.dwg")});
  EXPECT_EQ(w->SideFileFolder, Places::simfileFolder() + QStringLiteral("/Ana/"));
  w->close();
  EXPECT_EQ(Get("User", "Access"), QStringLiteral("0"));
}

TEST_F(DeskWindowTest, WithoutUsersTheDefaultFolderIsUsed) {
  auto w = Open();
  EXPECT_FALSE(w->CBusuario->isEnabled());
  EXPECT_EQ(w->CBusuario->currentText(), QStringLiteral("CAD"));
  EXPECT_EQ(w->UserFolder(), Places::defaultFolder());
  EXPECT_TRUE(QDir(Places::defaultFolder() + "/Install").exists());
  EXPECT_TRUE(QDir(Places::defaultFolder() + "/Backup").exists());
  EXPECT_EQ(w->SideFileFolder, Places::simfileFolder() + QStringLiteral("/CAD/"));
  EXPECT_TRUE(w->RxFolderMonitor1.isWatching());

  // A table appearing in Install shows up through the folder monitor.
  ASSERT_TRUE(test::WriteFile(Places::defaultFolder() + "/Install/new.dxf.pdb", 10));
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->ListView1->topLevelItemCount() == 1; }, 5000));
  EXPECT_EQ(Captions(w->ListView1), QStringList{QStringLiteral("new.dxf")});
}

TEST_F(DeskWindowTest, SwitchingUserRefreshesAtOnceAndStoresAtClose) {
  AddUsers({QStringLiteral("Ana"), QStringLiteral("Bob")});
  ASSERT_TRUE(test::WriteFile(PalmFolder("Ana") + "/Install/ana.dwg.pdb"));
  ASSERT_TRUE(test::WriteFile(PalmFolder("Bob") + "/Install/bob.dwg.pdb"));
  ASSERT_TRUE(test::WriteFile(PalmFolder("Bob") + "/Backup/bob_dwg.pdb"));

  auto w = Open();
  EXPECT_EQ(Captions(w->ListView1), QStringList{QStringLiteral("ana.dwg")});
  EXPECT_EQ(w->ListView2->topLevelItemCount(), 0);

  w->CBusuario->setCurrentIndex(1);
  w->CBusuarioChange();
  EXPECT_EQ(Captions(w->ListView1), QStringList{QStringLiteral("bob.dwg")});
  EXPECT_EQ(Captions(w->ListView2), QStringList{QStringLiteral("bob.dwg")});
  EXPECT_EQ(w->RxFolderMonitor1.folder(), PalmFolder("Bob") + "/Install/");
  EXPECT_EQ(w->SideFileFolder, Places::simfileFolder() + QStringLiteral("/Bob/"));
  EXPECT_EQ(Get("User", "Access"), QStringLiteral("<absent>"));
  w->close();
  EXPECT_EQ(Get("User", "Access"), QStringLiteral("1"));
}

TEST_F(DeskWindowTest, FilterBoxChoosesTheListedProjects) {
  ASSERT_TRUE(test::WriteFile(Places::defaultFolder() + "/Install/filed.dwg.pdb"));
  ASSERT_TRUE(test::WriteFile(Places::defaultFolder() + "/Install/loose.dwg.pdb"));
  auto w = Open();
  w->categories[QStringLiteral("filed.dwg")] = QStringLiteral("2");
  ASSERT_GE(w->ComboBox1->count(), 3);

  w->ComboBox1->setCurrentIndex(1);
  w->ComboBox1Change(1);
  EXPECT_EQ(Captions(w->ListView1), QStringList{QStringLiteral("loose.dwg")});

  w->ComboBox1->setCurrentIndex(0);
  w->ComboBox1Change(0);
  EXPECT_EQ(Captions(w->ListView1),
            (QStringList{QStringLiteral("filed.dwg"), QStringLiteral("loose.dwg")}));

  // The last entry is the category editor; afterwards the filter shows all again.
  const int last = w->ComboBox1->count() - 1;
  QTimer::singleShot(0, [] {
    QWidget* editor = QApplication::activeModalWidget();
    ASSERT_NE(editor, nullptr);
    editor->close();
  });
  w->ComboBox1->setCurrentIndex(last);
  w->ComboBox1Change(last);
  EXPECT_EQ(w->ComboBox1->currentIndex(), 0);
}

TEST_F(DeskWindowTest, QueueingCopiesIntoTheUsersInstallFolder) {
  AddUsers({QStringLiteral("Ana")});
  auto w = Open();
  const QString table = root + "/plan.dwg.pdb";
  ASSERT_TRUE(test::WriteFile(table, 7));
  w->QueueForHotSync(table);
  EXPECT_TRUE(QFile::exists(PalmFolder("Ana") + "/Install/plan.dwg.pdb"));
}

TEST_F(DeskWindowTest, CreationLeavesTheProgramFolderAlone) {
  for (const char* name : {"Instaide.dll", "UserData.dll"})
    ASSERT_TRUE(test::WriteFile(programFolder + u'/' + QString::fromLatin1(name), 4));
  // A program folder the user cannot write, as an installed one.
  QFile::setPermissions(programFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QStringList before = QDir(programFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

  auto w = Open();
  QFile::setPermissions(programFolder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(QDir(programFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

  // Every creation step ran: icons, users, settings, hidden controls.
  ASSERT_EQ(w->ImageList1.size(), 4);
  for (int kind = 0; kind < 3; ++kind) {
    EXPECT_FALSE(w->ImageList1[kind].isNull()) << kind;
    EXPECT_FALSE(w->FileTypeNames[kind].isEmpty()) << kind;
  }
  EXPECT_TRUE(w->FileTypeNames[3].isEmpty());
  EXPECT_NE(w->UserManager(), nullptr);
  EXPECT_EQ(w->Settings.ExportVersion, 8);
  EXPECT_TRUE(QDir(w->Settings.ExportFolder).exists());
  for (QWidget* hidden : std::initializer_list<QWidget*>{w->SpinEdit1, w->SpinEdit2, w->CheckBox1})
    EXPECT_TRUE(hidden->isHidden());
  EXPECT_EQ(w->SpinEdit1->value(), 5740);
  EXPECT_EQ(w->SpinEdit2->value(), 500);
  EXPECT_TRUE(w->CheckBox1->isChecked());
  EXPECT_TRUE(w->Gauge1->isHidden());
  EXPECT_TRUE(w->Gauge2->isHidden());
}

TEST_F(DeskWindowTest, TextsComeFromTheChosenLanguage) {
  if (!haveLanguages)
    GTEST_SKIP() << "language files are not built";
  auto w = Open();
  ASSERT_EQ(w->Idioma1->actions().size(), 3);
  EXPECT_EQ(Get("Config", "Language"), QStringLiteral("English"));
  EXPECT_TRUE(w->Idioma1->actions().at(0)->isChecked());
  EXPECT_EQ(w->Arquivo1->title(), QStringLiteral("File"));
  EXPECT_EQ(w->ListView1->headerItem()->text(0), QStringLiteral("File"));
  EXPECT_EQ(w->ListView2->headerItem()->text(1), Text(213));
  EXPECT_EQ(w->Abrir1->text(), QStringLiteral("Insert..."));
  EXPECT_EQ(w->ToolButton6->toolTip(), QStringLiteral("Insert..."));
  EXPECT_EQ(w->Configurao1->text(), QStringLiteral("Configuration..."));
  EXPECT_EQ(w->SobreoPrograma1->text(), QStringLiteral("About System"));
  EXPECT_EQ(w->Idioma1->title(), QStringLiteral("Language"));
  EXPECT_EQ(w->PageControl1->tabText(0), QStringLiteral("Send to handheld"));
  EXPECT_EQ(w->PageControl1->tabText(1), QStringLiteral("Received from handheld"));
  EXPECT_EQ(w->StaticText1->text(), QStringLiteral("Users"));
  EXPECT_EQ(w->Label1->text(), QStringLiteral("Filter"));
  EXPECT_EQ(w->Label2->text(), QStringLiteral("Handheld"));
  EXPECT_TRUE(w->labversion->text().startsWith(QStringLiteral("Version ")));
  EXPECT_EQ(w->ComboBox1->itemText(0), Text(161));
  EXPECT_EQ(w->ComboBox1->itemText(w->ComboBox1->count() - 1), Text(218));

  // Picking another language applies its texts at once and is remembered.
  QAction* other = nullptr;
  for (QAction* a : w->Idioma1->actions())
    if (a->text().startsWith(QStringLiteral("Esp")))
      other = a;
  ASSERT_NE(other, nullptr);
  other->trigger();
  EXPECT_EQ(Get("Config", "Language"), other->text());
  EXPECT_TRUE(other->isChecked());
  const QString spanishFile =
      (programFolder + QStringLiteral("/Language/") + other->text() + ".lce");
  const QString spanishTitle =
      ui::FromWindows1252(ReadLanguageText(QFile::encodeName(spanishFile).toStdString(), 17));
  EXPECT_FALSE(spanishTitle.isEmpty());
  EXPECT_EQ(w->Arquivo1->title(), spanishTitle);
  EXPECT_EQ(w->ListView1->headerItem()->text(0), spanishTitle);
}

TEST_F(DeskWindowTest, SavedLanguageIsUsedAtStart) {
  if (!haveLanguages)
    GTEST_SKIP() << "language files are not built";
  Put("Config", "Language", QStringLiteral("PORTUGUÊS"));
  auto w = Open();
  const QAction* checked = nullptr;
  for (const QAction* a : w->Idioma1->actions())
    if (a->isChecked())
      checked = a;
  ASSERT_NE(checked, nullptr);
  EXPECT_EQ(checked->text(), QStringLiteral("Português"));
  EXPECT_EQ(Get("Config", "Language"), QStringLiteral("Português"));
}

TEST_F(DeskWindowTest, PagesEnableTheirOwnWork) {
  auto w = Open();
  w->FormActivate();
  for (QAction* a : {w->ToolButton2, w->ransportar1, w->ToolButton5, w->Simulador1})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  for (QAction* a :
       {w->ToolButton6, w->Abrir1, w->ToolButton7, w->Remover1, w->Categorias1, w->Configurao1,
        w->SobreoPrograma1, w->homepage1, w->utorial1, w->Sair1, w->ToolButton3})
    EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();

  w->PageControl1->setCurrentIndex(1);
  EXPECT_EQ(w->Label2->text(), QStringLiteral("Desktop"));
  EXPECT_TRUE(w->ToolButton2->isEnabled());
  EXPECT_FALSE(w->ToolButton6->isEnabled());
  EXPECT_FALSE(w->ToolButton7->isEnabled());
  w->PageControl1->setCurrentIndex(0);
  EXPECT_EQ(w->Label2->text(), Text(203));
}

TEST_F(DeskWindowTest, SettingsDialogChangesOnlyOnOk) {
  auto w = Open();
  const DeskSettings before = w->Settings;

  // Cancel: nothing changes.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<Tforconfig*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->RadioButton1->setChecked(true);
    d->CheckBoxlayers->setChecked(!d->CheckBoxlayers->isChecked());
    d->CancelBtn->click();
  });
  w->Configurao1Click();
  EXPECT_EQ(w->Settings.ExportFormat, before.ExportFormat);
  EXPECT_EQ(w->Settings.LayersOnly, before.LayersOnly);

  // OK with the third format, another version and folder.
  const QString folder = root + QStringLiteral("/export");
  QTimer::singleShot(0, [folder] {
    auto* d = qobject_cast<Tforconfig*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->RadioButton3->isChecked());
    EXPECT_EQ(d->ComboBoxversion->currentText(), QStringLiteral(">=2000"));
    d->RadioButton1->setChecked(true);
    d->RadioButton3->setChecked(true);
    d->ComboBoxversion->setCurrentIndex(4);
    d->CheckBoxlayers->setChecked(false);
    d->pickFolder = [folder](const QString&, const QString&) { return folder; };
    d->SpeedButton1->click();
    d->OKBtn->click();
  });
  w->Configurao1Click();
  EXPECT_EQ(w->Settings.ExportFormat, 2);
  EXPECT_EQ(w->Settings.ExportVersion, 4);
  EXPECT_FALSE(w->Settings.LayersOnly);
  EXPECT_EQ(w->Settings.ExportFolder, folder);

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
  w->FormActivate();
  w->FormActivate();
  ASSERT_EQ(w->inserted.size(), 1);
  EXPECT_EQ(w->inserted[0], (QStringList{root + "/one.dxf", root + "/two.dwg"}));
}

}  // namespace
}  // namespace tvx
