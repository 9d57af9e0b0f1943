#include "setup/install_wizard.h"

#include "engine/message_numbers.h"
#include "platform/associations.h"
#include "platform/dll_registration.h"
#include "platform/process_control.h"
#include "platform/services.h"
#include "setup/tests/installer_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tvx::setup {
namespace {

using test::InstallerHome;
using test::kProduct;
using test::Rules;

struct Box {
  QMessageBox::Icon icon;
  QString caption;
  QString text;
};

// A window over a hand-made start-up, its message boxes recorded and answered, its run faked.
class Wizard : public testing::Test {
 protected:
  void SetUp() override { tvx::test::ensureApplication<QApplication>(); }

  std::unique_ptr<TforInst> open(InstallerStart& start) {
    auto w = std::make_unique<TforInst>(start, [this](InstallState& state, const RunHooks& hooks) {
      ++runs;
      ranWithRules = state.RuleFile != nullptr;
      ranUsers = state.ChosenUsers;
      if (runHook)
        runHook(hooks);
      return result;
    });
    w->messageBox = [this](QWidget*, QMessageBox::Icon icon, const QString& caption,
                           const QString& text, QMessageBox::StandardButtons) {
      boxes.push_back({icon, caption, text});
      return answer;
    };
    w->chooseFolder = [this](const QString&) { return chosenFolder; };
    w->openWebSite = [this] { ++webSiteOpened; };
    w->show();
    return w;
  }

  // Welcome and folder pages passed with a new folder.
  void toShortcuts(TforInst& w) {
    w.btnAvancar1->click();
    w.Edit1->setText(home.env.path("inst"));
    w.btnAvancar2->click();
    ASSERT_EQ(w.page(), WizardPage::Shortcuts);
  }

  InstallerHome home;
  std::vector<Box> boxes;
  QMessageBox::StandardButton answer = QMessageBox::Ok;
  QString chosenFolder;
  int webSiteOpened = 0;
  int runs = 0;
  bool ranWithRules = false;
  QStringList ranUsers;
  std::function<void(const RunHooks&)> runHook;
  InstallRunResult result{InstallOutcome::Succeeded, {}, false};
};

// Every caption the language sets, with the window's title.
QStringList Captions(const TforInst& w) {
  QStringList out{w.windowTitle()};
  for (const QLabel* l : w.findChildren<QLabel*>())
    out << l->text();
  for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
    out << b->text();
  return out;
}

TEST_F(Wizard, OpensOnTheWelcomePageInEnglishWithoutBanner) {
  InstallerStart start = home.start(Rules(false));
  auto w = open(start);
  EXPECT_EQ(w->page(), WizardPage::Welcome);
  EXPECT_EQ(w->size(), QSize(582, 494 - 70));
  EXPECT_FALSE(w->panImagem->isVisible());
  EXPECT_EQ(w->windowTitle(), QString("  Installation of the ") + kProduct);
  EXPECT_EQ(w->lblWelcome->text(), QString("Welcome to the ") + kProduct + " installer!");
  EXPECT_TRUE(w->lblWelcome2->text().startsWith(QString("This program will install ") + kProduct +
                                                " in your computer. \n\n"));
  EXPECT_EQ(w->cbxIdioma->currentText(), "English");
  EXPECT_EQ(w->cbxIdioma->count(), 3);
  EXPECT_EQ(w->BitBtn17->text(), "Install");
  EXPECT_TRUE(w->btnAvancar1->isDefault());
  EXPECT_FALSE(w->lblHotSync->isVisible());
  EXPECT_EQ(w->Edit2->text(), "Tarvix");

  w->btnAvancar1->click();
  EXPECT_EQ(w->page(), WizardPage::Folder);
  EXPECT_EQ(w->size(), QSize(582, 494));
  EXPECT_TRUE(w->panImagem->isVisible());
  EXPECT_EQ(w->Edit1->text(), home.env.path("home/.local/share/tarvix/") + kProduct);
  w->btnVoltar1->click();
  EXPECT_EQ(w->page(), WizardPage::Welcome);
  EXPECT_FALSE(w->panImagem->isVisible());
}

TEST_F(Wizard, LanguageChangeChangesEveryCaptionAndTheTitleAtOnce) {
  InstallerStart start = home.start(Rules(true), {"Handheld1"}, true);
  auto w = open(start);
  const QStringList english = Captions(*w);
  w->cbxIdioma->setCurrentIndex(0);
  w->cbxIdiomaChange();
  const QStringList portuguese = Captions(*w);
  EXPECT_EQ(w->windowTitle(), QString("  Instala\u00e7\u00e3o do ") + kProduct);
  EXPECT_EQ(w->state().LanguageFileName, "InstRecPT.lce");
  ASSERT_EQ(english.size(), portuguese.size());
  for (qsizetype i = 0; i < english.size(); ++i)
    if (!english[i].isEmpty() && english[i] != "+" && english[i] != "-")
      EXPECT_NE(english[i], portuguese[i]) << english[i].toStdString();
  // The same language again changes nothing.
  w->cbxIdiomaChange();
  EXPECT_EQ(Captions(*w), portuguese);
  w->cbxIdioma->setCurrentIndex(2);
  w->cbxIdiomaChange();
  EXPECT_EQ(w->BitBtn17->text(), "Instalar");
  EXPECT_EQ(w->chkDesktop->text(), "Escritorio");
}

TEST_F(Wizard, RefusedFoldersWarnAndStay) {
  InstallerStart start = home.start(Rules(false));
  tvx::test::writeFile(home.env.path("foreign/file"), "x");
  auto w = open(start);
  w->btnAvancar1->click();
  for (const QString& text :
       {QString("relative"), QString("/"), home.env.path("home"), home.env.path("foreign"),
        home.env.path("a\"b"), QString("C:\\Tarvix")}) {
    boxes.clear();
    w->Edit1->setText(text);
    w->btnAvancar2->click();
    EXPECT_EQ(w->page(), WizardPage::Folder) << text.toStdString();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Invalid directory!");
  }
  w->Edit1->setText(home.env.path("target/"));
  w->btnAvancar2->click();
  EXPECT_EQ(w->page(), WizardPage::Shortcuts);
  EXPECT_EQ(w->state().installFolder, home.env.path("target/"));
}

// Installed by root, a folder another user owns is refused on the folder page with the rule
// named under the usual warning.
TEST_F(Wizard, AsRootAFolderOfAnotherUserIsRefusedWithTheRule) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root: the rule applies to a machine-wide install";
  InstallerStart start = home.start(Rules(false));
  const QString other = home.env.path("other");
  QDir().mkpath(other);
  ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
  auto w = open(start);
  w->btnAvancar1->click();
  boxes.clear();
  w->Edit1->setText(other);
  w->btnAvancar2->click();
  EXPECT_EQ(w->page(), WizardPage::Folder);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(boxes[0].text.startsWith("Invalid directory!")) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains("belong to another user: " + other))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(QDir(other).isEmpty());
}

TEST_F(Wizard, BrowseAppendsTheProductFolderUnlessChosen) {
  InstallerStart start = home.start(Rules(false));
  auto w = open(start);
  w->btnAvancar1->click();
  chosenFolder = "/srv";
  w->btnBrowse->click();
  EXPECT_EQ(w->Edit1->text(), QString("/srv/") + kProduct);
  chosenFolder = QString("/srv/") + kProduct;
  w->btnBrowse->click();
  EXPECT_EQ(w->Edit1->text(), chosenFolder);
  chosenFolder.clear();  // cancelled: unchanged
  w->btnBrowse->click();
  EXPECT_EQ(w->Edit1->text(), QString("/srv/") + kProduct);
}

TEST_F(Wizard, HandheldWithoutHotSyncShowsTheNoteButNeverTheUsers) {
  InstallerStart start = home.start(Rules(true), {}, false);
  auto w = open(start);
  EXPECT_TRUE(w->lblHotSync->isVisible());
  EXPECT_FALSE(w->state().HandheldFlag);  // cleared at activation
  toShortcuts(*w);
  w->btnAvancar5->click();
  EXPECT_EQ(w->page(), WizardPage::Group);
  w->btnAvancar3->click();
  EXPECT_EQ(w->page(), WizardPage::Summary);
  w->BitBtn17->click();
  EXPECT_EQ(w->page(), WizardPage::Success);
  EXPECT_FALSE(w->panPassos->isVisible());
}

TEST_F(Wizard, NoShortcutPlacesSkipsTheGroupAndTheSummaryNamesNone) {
  InstallerStart start = home.start(Rules(false));
  auto w = open(start);
  toShortcuts(*w);
  for (QCheckBox* box : {w->chkDesktop, w->chkIniciar, w->chkProgramas})
    box->setChecked(false);
  w->btnAvancar5->click();
  EXPECT_EQ(w->page(), WizardPage::Summary);
  EXPECT_EQ(w->Memo1->toPlainText(), QString("Installation folder:\n   %1\n\n"
                                             "Existing Program Group:\n   Tarvix")
                                         .arg(home.env.path("inst/")));
  w->btnVoltar7->click();
  EXPECT_EQ(w->page(), WizardPage::Shortcuts);
  w->chkIniciar->setChecked(true);
  w->chkProgramas->setChecked(true);
  w->btnAvancar5->click();
  w->Edit2->setText("  Tools/Tarvix  ");
  w->btnAvancar3->click();
  EXPECT_EQ(w->Memo1->toPlainText(), QString("Installation folder:\n   %1\n\n"
                                             "Create shortcuts on:\n   Start Menu\n"
                                             "   Program Group\n\n"
                                             "Existing Program Group:\n   Tools/Tarvix")
                                         .arg(home.env.path("inst/")));
  EXPECT_EQ(w->state().GroupName, "Tools/Tarvix");
}

TEST_F(Wizard, UnsafeGroupNamesAreRefusedAndAChosenGroupIsTaken) {
  InstallerStart start = home.start(Rules(false));
  start.programGroups = {"Accessories", "Tarvix"};
  auto w = open(start);
  EXPECT_EQ(w->ComboBox2->currentText(), "Tarvix");
  toShortcuts(*w);
  w->btnAvancar5->click();
  w->Edit2->setText("../escape");
  w->btnAvancar3->click();
  EXPECT_EQ(w->page(), WizardPage::Group);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Invalid directory!");
  w->ComboBox2->setCurrentIndex(0);
  w->ComboBox2Change();
  EXPECT_EQ(w->Edit2->text(), "Accessories");
  w->btnAvancar3->click();
  EXPECT_EQ(w->state().GroupName, "Accessories");
  // Blanks only keep the group the rules named.
  w->btnVoltar7->click();
  w->Edit2->setText("   ");
  w->btnAvancar3->click();
  EXPECT_EQ(w->state().GroupName, "Accessories");
}

TEST_F(Wizard, UsersPassedTwiceAreChosenOnceAndBackFollowsThePath) {
  InstallerStart start = home.start(Rules(true), {"Handheld1", "Handheld2"}, true);
  auto w = open(start);
  ASSERT_EQ(w->CheckListBox2->count(), 2);
  EXPECT_EQ(w->CheckListBox2->item(0)->checkState(), Qt::Checked);
  toShortcuts(*w);
  w->chkProgramas->setChecked(false);
  w->btnAvancar5->click();
  EXPECT_EQ(w->page(), WizardPage::Users);
  w->btnAvancar4->click();
  EXPECT_EQ(w->state().ChosenUsers, QStringList({"Handheld1", "Handheld2"}));
  w->btnVoltar7->click();
  EXPECT_EQ(w->page(), WizardPage::Users);
  w->Button2->click();
  w->CheckListBox2->item(1)->setCheckState(Qt::Checked);
  w->btnAvancar4->click();
  EXPECT_EQ(w->state().ChosenUsers, QStringList({"Handheld2"}));
  w->btnVoltar7->click();
  w->Button1->click();
  w->btnAvancar4->click();
  EXPECT_EQ(w->state().ChosenUsers, QStringList({"Handheld1", "Handheld2"}));
  // Back from the users page leads to the shortcut page the group page was skipped from.
  w->btnVoltar7->click();
  w->btnVoltar3->click();
  EXPECT_EQ(w->page(), WizardPage::Shortcuts);
  w->btnVoltar4->click();
  EXPECT_EQ(w->page(), WizardPage::Folder);
}

TEST_F(Wizard, FailureAsksBeforeClosingRepeatsWithTheRulesSuccessDoesNotAsk) {
  InstallerStart start = home.start(Rules(true), {"Handheld1"}, true);
  const QString temp = start.temp->path();
  auto w = open(start);
  toShortcuts(*w);
  w->btnAvancar5->click();
  w->btnAvancar3->click();
  w->btnAvancar4->click();
  result = {InstallOutcome::Failed, {"tvxdesk: not written"}, false};
  std::vector<int> statuses;
  bool disabled = false;
  bool closeRefused = false;
  runHook = [&](const RunHooks& hooks) {
    hooks.status(message::installer::kCreatingShortcuts);
    statuses.push_back(message::installer::kCreatingShortcuts);
    disabled =
        !w->BitBtn17->isEnabled() && !w->btnVoltar7->isEnabled() && !w->btnCancelar8->isEnabled();
    EXPECT_EQ(w->lblConfirma->text(), "Creating shortcuts");
    closeRefused = !w->close();
  };
  w->BitBtn17->click();
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(closeRefused);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(w->page(), WizardPage::Failure);
  EXPECT_EQ(w->lblFalha->text(), "It was not possible to complete the installation!");
  EXPECT_FALSE(w->panImagem->isVisible());
  EXPECT_EQ(w->lblConfirma->text(), "Concluded");
  EXPECT_TRUE(w->BitBtn17->isEnabled());

  answer = QMessageBox::Cancel;
  EXPECT_FALSE(w->close());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
  EXPECT_EQ(boxes[0].caption, kProduct);
  EXPECT_EQ(boxes[0].text, QString("Do you wish to cancel the %1 instalation?").arg(kProduct));
  EXPECT_TRUE(w->isVisible());

  // Back to the summary: the same rules, the same users, once each.
  w->btnVoltar8->click();
  EXPECT_EQ(w->page(), WizardPage::Summary);
  EXPECT_TRUE(w->panImagem->isVisible());
  result = {InstallOutcome::Succeeded, {}, true};
  runHook = {};
  w->BitBtn17->click();
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(ranWithRules);
  EXPECT_EQ(ranUsers, QStringList({"Handheld1"}));
  EXPECT_EQ(w->page(), WizardPage::Success);
  EXPECT_TRUE(w->panPassos->isVisible());
  ASSERT_EQ(boxes.size(), 2u);  // the restart notice, after the success page
  EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
  EXPECT_EQ(boxes[1].caption, "Tarvix");
  EXPECT_EQ(boxes[1].text, "You must restart your computer.");
  EXPECT_TRUE(w->close());
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(Wizard, RestartNoticeOnlyAfterSuccessAndCancelWhileTheProductRunsEnds) {
  InstallerStart start = home.start(Rules(false));
  const QString temp = start.temp->path();
  auto w = open(start);
  toShortcuts(*w);
  w->btnAvancar5->click();
  w->btnAvancar3->click();
  result = {InstallOutcome::Failed, {}, false};
  w->BitBtn17->click();
  EXPECT_TRUE(boxes.empty());
  w->btnVoltar8->click();
  answer = QMessageBox::Cancel;
  runHook = [&](const RunHooks& hooks) {
    if (!hooks.askProductClosed())
      result.outcome = InstallOutcome::Cancelled;
  };
  w->BitBtn17->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[0].text,
            QString("The %1 is running. Close it and click OK to continue. ").arg(kProduct));
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->outcome(), InstallOutcome::Cancelled);
  EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(Wizard, CancelAnsweredOkClosesAndRemovesThePrivateFolder) {
  InstallerStart start = home.start(Rules(false));
  const QString temp = start.temp->path();
  auto w = open(start);
  w->btnCancelar1->click();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(temp));
  EXPECT_TRUE(home.tmpEntries().isEmpty());
}

TEST_F(Wizard, PicturesOpenTheMakersWebSite) {
  InstallerStart start = home.start(Rules(false));
  auto w = open(start);
  w->Image1Click();
  EXPECT_EQ(webSiteOpened, 1);
}

TEST_F(Wizard, InstallRunsFromThePayloadAndEndsOnTheSuccessPage) {
  const QString payload = home.env.path("tvxsetup");
  ASSERT_TRUE(test::MakePayload(payload, test::SmallSuite(Rules(false)), "/bin/true"));
  SettingsStore settings;
  InstallerStart start = StartInstaller(settings, payload);
  ASSERT_EQ(start.status, StartStatus::Ready) << start.message.toStdString();
  ProcessControl processes;
  Associations associations(settings, processes);
  Services services(processes);
  DllRegistration dlls(settings, start.state.installRoot);
  TforInst w(start, MakeInstallRun({settings, associations, services, dlls}));
  w.messageBox = [this](QWidget*, QMessageBox::Icon icon, const QString& caption,
                        const QString& text, QMessageBox::StandardButtons) {
    boxes.push_back({icon, caption, text});
    return QMessageBox::Ok;
  };
  w.show();
  toShortcuts(w);
  w.chkDesktop->setChecked(false);
  w.chkIniciar->setChecked(false);
  w.chkProgramas->setChecked(false);
  w.btnAvancar5->click();
  w.BitBtn17->click();
  EXPECT_EQ(w.page(), WizardPage::Success);
  EXPECT_EQ(w.lblConfirma->text(), "Concluded");
  EXPECT_EQ(test::readFile(home.env.path("inst/tvxdesk")), "#!/bin/sh\n");
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(home.tmpEntries().isEmpty());
}

}  // namespace
}  // namespace tvx::setup
