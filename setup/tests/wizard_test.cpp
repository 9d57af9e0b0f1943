/*
 * Exercises the installer window page by page, with its message boxes, folder chooser, web-site
 * opener and install run replaced by recording fakes. The Wizard fixture owns the test home, the
 * boxes shown, the answer every box gets and the result the run returns. open wires these into a
 * window, and a test changes answer, chosenFolder, result or runHook before the click that uses
 * them. runHook lets a test act during a run through the hooks the window passes in, such as
 * posting a status or asking for the product to close. The last test uses the real run over a
 * built payload.
 */
#include "setup/install_wizard.h"

#include "engine/message_numbers.h"
#include "platform/associations.h"
#include "platform/dll_registration.h"
#include "platform/process_control.h"
#include "platform/services.h"
#include "platform/tests/find_child.h"
#include "setup/tests/installer_test_support.h"
#include "setup/unattended.h"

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
using tvx::test::Child;

// One message box the window asked for. Boxes are kept in order so a test can check how many
// appeared and what each one said.
struct Box {
  QMessageBox::Icon icon;
  QString caption;
  QString text;
};

// A window over a hand-made start-up, its message boxes recorded and answered, its run faked.
class Wizard : public testing::Test {
 protected:
  void SetUp() override { tvx::test::ensureApplication<QApplication>(); }

  // Every lambda captures the fixture, so a window must not outlive it. The returned unique_ptr,
  // held in the test body, is destroyed first.
  std::unique_ptr<InstallWizard> open(InstallerStart& start) {
    auto w =
        std::make_unique<InstallWizard>(start, [this](InstallState& state, const RunHooks& hooks) {
          ++runs;
          // Only whether a rule file was present is recorded, so a repeated run can be checked to
          // still carry the rules.
          ranWithRules = state.ruleFile != nullptr;
          ranUsers = state.chosenUsers;
          if (runHook)
            runHook(hooks);
          // The result is whatever the field holds at the moment of the click, so tests set it
          // beforehand.
          return result;
        });
    w->setMessageBox([this](QWidget*, QMessageBox::Icon icon, const QString& caption,
                            const QString& text, QMessageBox::StandardButtons) {
      boxes.push_back({icon, caption, text});
      return answer;
    });
    w->setFolderChooser([this](const QString&) { return chosenFolder; });
    w->setWebSiteOpener([this] { ++webSiteOpened; });
    w->show();
    return w;
  }

  // Welcome and folder pages passed with a new folder.
  void toShortcuts(InstallWizard& w) {
    Child<QPushButton>(w, "welcomeNext").click();
    // The new folder is placed under the test's home.
    Child<QLineEdit>(w, "folderEdit").setText(home.env.path("inst"));
    Child<QPushButton>(w, "folderNext").click();
    ASSERT_EQ(w.page(), WizardPage::Shortcuts);
  }

  InstallerHome home;
  std::vector<Box> boxes;
  // Every box gets this answer, the cancel question included. The default Ok lets Cancel close the
  // window.
  QMessageBox::StandardButton answer = QMessageBox::Ok;
  QString chosenFolder;
  int webSiteOpened = 0;
  int runs = 0;
  bool ranWithRules = false;
  QStringList ranUsers;
  // The hook is called from inside the run while the window is still busy, so it sees the buttons
  // and status as they are mid-install.
  std::function<void(const RunHooks&)> runHook;
  InstallRunResult result{InstallOutcome::Succeeded, {}, false};
};

// Every caption the language sets, with the window's title.
QStringList Captions(const InstallWizard& w) {
  // The list holds the title, then labels, then buttons, in findChildren order. Two calls on the
  // same window give lists that line up index by index, which the language test relies on.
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
  // The welcome page is 70 shorter than the other pages while the banner is hidden. The folder
  // page below checks the full height of 494.
  EXPECT_EQ(w->size(), QSize(582, 494 - 70));
  EXPECT_FALSE(Child<QWidget>(*w, "banner").isVisible());
  EXPECT_EQ(w->windowTitle(), QString("  Installation of the ") + kProduct);
  EXPECT_EQ(Child<QLabel>(*w, "welcomeTitle").text(),
            QString("Welcome to the ") + kProduct + " installer!");
  EXPECT_TRUE(Child<QLabel>(*w, "welcomeText")
                  .text()
                  .startsWith(QString("This program will install ") + kProduct +
                              " in your computer. \n\n"));
  EXPECT_EQ(Child<QComboBox>(*w, "languageBox").currentText(), "English");
  EXPECT_EQ(Child<QComboBox>(*w, "languageBox").count(), 3);
  EXPECT_EQ(Child<QPushButton>(*w, "installButton").text(), "Install");
  EXPECT_TRUE(Child<QPushButton>(*w, "welcomeNext").isDefault());
  EXPECT_FALSE(Child<QLabel>(*w, "handheldNote").isVisible());
  // The group name starts as the one the rules name.
  EXPECT_EQ(Child<QLineEdit>(*w, "groupEdit").text(), "Tarvix");

  Child<QPushButton>(*w, "welcomeNext").click();
  EXPECT_EQ(w->page(), WizardPage::Folder);
  EXPECT_EQ(w->size(), QSize(582, 494));
  EXPECT_TRUE(Child<QWidget>(*w, "banner").isVisible());
  // The default folder is the product name under .local/share/tarvix in the user's home.
  EXPECT_EQ(Child<QLineEdit>(*w, "folderEdit").text(),
            home.env.path("home/.local/share/tarvix/") + kProduct);
  Child<QPushButton>(*w, "folderBack").click();
  EXPECT_EQ(w->page(), WizardPage::Welcome);
  EXPECT_FALSE(Child<QWidget>(*w, "banner").isVisible());
}

TEST_F(Wizard, LanguageChangeChangesEveryCaptionAndTheTitleAtOnce) {
  InstallerStart start = home.start(Rules(true), {"Handheld1"}, true);
  auto w = open(start);
  const QStringList english = Captions(*w);
  // Index 0 is the Portuguese entry, as the title checked below shows.
  Child<QComboBox>(*w, "languageBox").setCurrentIndex(0);
  w->changeLanguage();
  const QStringList portuguese = Captions(*w);
  EXPECT_EQ(w->windowTitle(), QString("  Instala\u00e7\u00e3o do ") + kProduct);
  EXPECT_EQ(w->state().languageFileName, "InstRecPT.lce");
  ASSERT_EQ(english.size(), portuguese.size());
  for (qsizetype i = 0; i < english.size(); ++i) {
    // Empty captions and the + and - buttons read the same in every language, so only the other
    // captions must change.
    if (!english[i].isEmpty() && english[i] != "+" && english[i] != "-") {
      EXPECT_NE(english[i], portuguese[i]) << english[i].toStdString();
    }
  }
  // The same language again changes nothing.
  w->changeLanguage();
  EXPECT_EQ(Captions(*w), portuguese);
  // The third entry is checked by two of its captions only.
  Child<QComboBox>(*w, "languageBox").setCurrentIndex(2);
  w->changeLanguage();
  EXPECT_EQ(Child<QPushButton>(*w, "installButton").text(), "Instalar");
  EXPECT_EQ(Child<QCheckBox>(*w, "desktopBox").text(), "Escritorio");
}

TEST_F(Wizard, RefusedFoldersWarnAndStay) {
  InstallerStart start = home.start(Rules(false));
  // The file makes foreign an existing folder that is not empty.
  tvx::test::writeFile(home.env.path("foreign/file"), "x");
  auto w = open(start);
  Child<QPushButton>(*w, "welcomeNext").click();
  // Each case is refused: a relative path, the root, the home itself, a non-empty folder, a name
  // with a quote, and a drive-letter path.
  for (const QString& text :
       {QString("relative"), QString("/"), home.env.path("home"), home.env.path("foreign"),
        home.env.path("a\"b"), QString("C:\\Tarvix")}) {
    boxes.clear();
    Child<QLineEdit>(*w, "folderEdit").setText(text);
    Child<QPushButton>(*w, "folderNext").click();
    EXPECT_EQ(w->page(), WizardPage::Folder) << text.toStdString();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Invalid directory!");
  }
  // A trailing slash is accepted and kept as typed in installFolder.
  Child<QLineEdit>(*w, "folderEdit").setText(home.env.path("target/"));
  Child<QPushButton>(*w, "folderNext").click();
  EXPECT_EQ(w->page(), WizardPage::Shortcuts);
  EXPECT_EQ(w->state().installFolder, home.env.path("target/"));
}

// Installed by root, a folder another user owns is refused on the folder page with the rule
// named under the usual warning.
TEST_F(Wizard, AsRootAFolderOfAnotherUserIsRefusedWithTheRule) {
  // Without root the test is skipped, because the ownership rule applies only to a machine-wide
  // install.
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root: the rule applies to a machine-wide install";
  InstallerStart start = home.start(Rules(false));
  const QString other = home.env.path("other");
  QDir().mkpath(other);
  // The folder is handed to a different user and group, so the window must see it as another
  // user's.
  ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
  auto w = open(start);
  Child<QPushButton>(*w, "welcomeNext").click();
  boxes.clear();
  Child<QLineEdit>(*w, "folderEdit").setText(other);
  Child<QPushButton>(*w, "folderNext").click();
  EXPECT_EQ(w->page(), WizardPage::Folder);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(boxes[0].text.startsWith("Invalid directory!")) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains("belong to another user: " + other))
      << boxes[0].text.toStdString();
  // Refusing the folder writes nothing into it.
  EXPECT_TRUE(QDir(other).isEmpty());
}

// With the product installed in one folder, another folder is refused on the folder page as the
// unattended install refuses it, naming that installation and the command that removes it;
// its own folder passes.
TEST_F(Wizard, AnotherFolderWhileTheProductIsInstalledIsRefusedNamingTheInstallation) {
  InstallerStart start = home.start(Rules(false));
  const QString earlier = home.env.path("earlier");
  start.existingFolder = earlier;
  // The removal command is given quoted, so the test can find it unchanged inside the refusal
  // text.
  start.existingRemoval = "\"/u/Update/tvxremove\" \"" + earlier + "/" + kProduct + ".ini\"";
  auto w = open(start);
  Child<QPushButton>(*w, "welcomeNext").click();
  const QString other = home.env.path("other");
  Child<QLineEdit>(*w, "folderEdit").setText(other);
  Child<QPushButton>(*w, "folderNext").click();
  EXPECT_EQ(w->page(), WizardPage::Folder);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  // The text must equal the unattended refusal word for word, after the usual warning line.
  EXPECT_EQ(boxes[0].text, "Invalid directory!\n\n" + InstalledElsewhereRefusal(start, other));
  EXPECT_TRUE(boxes[0].text.contains("already installed in " + earlier + ": "))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains(start.existingRemoval)) << boxes[0].text.toStdString();
  // A refused folder is not created.
  EXPECT_FALSE(QFileInfo::exists(other));

  Child<QLineEdit>(*w, "folderEdit").setText(earlier);
  Child<QPushButton>(*w, "folderNext").click();
  EXPECT_EQ(w->page(), WizardPage::Shortcuts);
  // The folder of the earlier installation passes, and the state keeps it with a slash appended.
  EXPECT_EQ(w->state().installFolder, earlier + "/");
}

// A rules path that leaves its folder is refused on the folder page, naming the rule, whatever
// folder is typed.
TEST_F(Wizard, ARulePathLeavingItsFolderIsRefusedWithTheRule) {
  const QString elsewhere = home.env.path("elsewhere");
  InstallerStart start =
      home.start(Rules(false).replace("Dir=" + QByteArray(kProduct), "Dir=" + elsewhere.toUtf8()));
  auto w = open(start);
  Child<QPushButton>(*w, "welcomeNext").click();
  EXPECT_EQ(Child<QLineEdit>(*w, "folderEdit").text(), elsewhere);
  // Both the rules' own path and an unrelated folder are refused, because the refusal comes from
  // the rule and not from the typed folder.
  for (const QString& text : {elsewhere, home.env.path("inst")}) {
    boxes.clear();
    Child<QLineEdit>(*w, "folderEdit").setText(text);
    Child<QPushButton>(*w, "folderNext").click();
    EXPECT_EQ(w->page(), WizardPage::Folder);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("Invalid directory!")) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains("[Principal] Dir=" + elsewhere))
        << boxes[0].text.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(elsewhere));
  // Nothing is created and the run is never started.
  EXPECT_EQ(runs, 0);
}

TEST_F(Wizard, BrowseAppendsTheProductFolderUnlessChosen) {
  InstallerStart start = home.start(Rules(false));
  auto w = open(start);
  Child<QPushButton>(*w, "welcomeNext").click();
  // A folder not ending in the product name gets the name appended: /srv becomes /srv/ followed by
  // the product name.
  chosenFolder = "/srv";
  Child<QPushButton>(*w, "browseButton").click();
  EXPECT_EQ(Child<QLineEdit>(*w, "folderEdit").text(), QString("/srv/") + kProduct);
  chosenFolder = QString("/srv/") + kProduct;
  Child<QPushButton>(*w, "browseButton").click();
  EXPECT_EQ(Child<QLineEdit>(*w, "folderEdit").text(), chosenFolder);
  chosenFolder.clear();  // cancelled: unchanged
  Child<QPushButton>(*w, "browseButton").click();
  EXPECT_EQ(Child<QLineEdit>(*w, "folderEdit").text(), QString("/srv/") + kProduct);
}

TEST_F(Wizard, HandheldWithoutHotSyncShowsTheNoteButNeverTheUsers) {
  // The rules ask for handheld support, but there are no users and the last flag is false.
  InstallerStart start = home.start(Rules(true), {}, false);
  auto w = open(start);
  EXPECT_TRUE(Child<QLabel>(*w, "handheldNote").isVisible());
  EXPECT_FALSE(w->state().handheld);  // cleared at activation
  toShortcuts(*w);
  Child<QPushButton>(*w, "shortcutsNext").click();
  // With no handheld users, the group page leads straight to the summary and the users page is
  // skipped.
  EXPECT_EQ(w->page(), WizardPage::Group);
  Child<QPushButton>(*w, "groupNext").click();
  EXPECT_EQ(w->page(), WizardPage::Summary);
  Child<QPushButton>(*w, "installButton").click();
  EXPECT_EQ(w->page(), WizardPage::Success);
  EXPECT_FALSE(Child<QWidget>(*w, "handheldSteps").isVisible());
}

TEST_F(Wizard, NoShortcutPlacesSkipsTheGroupAndTheSummaryNamesNone) {
  InstallerStart start = home.start(Rules(false));
  auto w = open(start);
  toShortcuts(*w);
  // Unchecking all three places skips the group page. The summary then has no section listing
  // shortcut places.
  for (QCheckBox* box : {&Child<QCheckBox>(*w, "desktopBox"), &Child<QCheckBox>(*w, "startMenuBox"),
                         &Child<QCheckBox>(*w, "programGroupBox")})
    box->setChecked(false);
  Child<QPushButton>(*w, "shortcutsNext").click();
  EXPECT_EQ(w->page(), WizardPage::Summary);
  EXPECT_EQ(Child<QPlainTextEdit>(*w, "summaryMemo").toPlainText(),
            QString("Installation folder:\n   %1\n\n"
                    "Existing Program Group:\n   Tarvix")
                .arg(home.env.path("inst/")));
  Child<QPushButton>(*w, "summaryBack").click();
  EXPECT_EQ(w->page(), WizardPage::Shortcuts);
  Child<QCheckBox>(*w, "startMenuBox").setChecked(true);
  Child<QCheckBox>(*w, "programGroupBox").setChecked(true);
  Child<QPushButton>(*w, "shortcutsNext").click();
  // Blanks around the name are trimmed, and a slash inside it is accepted.
  Child<QLineEdit>(*w, "groupEdit").setText("  Tools/Tarvix  ");
  Child<QPushButton>(*w, "groupNext").click();
  EXPECT_EQ(Child<QPlainTextEdit>(*w, "summaryMemo").toPlainText(),
            QString("Installation folder:\n   %1\n\n"
                    "Create shortcuts on:\n   Start Menu\n"
                    "   Program Group\n\n"
                    "Existing Program Group:\n   Tools/Tarvix")
                .arg(home.env.path("inst/")));
  EXPECT_EQ(w->state().groupName, "Tools/Tarvix");
}

// A machine install makes no desktop link: the box is not there and the summary names none.
TEST_F(Wizard, AMachineInstallOffersNoDesktopShortcut) {
  // Each pass builds a fresh start-up and window, once for a user install and once for a machine
  // install.
  for (const bool machine : {false, true}) {
    SCOPED_TRACE(machine ? "machine" : "user");
    InstallerStart start = home.start(Rules(false));
    start.machineInstall = machine;
    auto w = open(start);
    toShortcuts(*w);
    EXPECT_EQ(Child<QCheckBox>(*w, "desktopBox").isVisible(), !machine);
    Child<QPushButton>(*w, "shortcutsNext").click();
    Child<QPushButton>(*w, "groupNext").click();
    ASSERT_EQ(w->page(), WizardPage::Summary);
    EXPECT_EQ(Child<QPlainTextEdit>(*w, "summaryMemo").toPlainText().contains("Desktop"), !machine);
    EXPECT_EQ(w->state().shortcutPlaces.desktop, !machine);
  }
}

TEST_F(Wizard, UnsafeGroupNamesAreRefusedAndAChosenGroupIsTaken) {
  InstallerStart start = home.start(Rules(false));
  start.programGroups = {"Accessories", "Tarvix"};
  auto w = open(start);
  // The combo box opens on the group the rules name, even though it is not the first entry.
  EXPECT_EQ(Child<QComboBox>(*w, "groupsBox").currentText(), "Tarvix");
  toShortcuts(*w);
  Child<QPushButton>(*w, "shortcutsNext").click();
  // A name that climbs out with .. is refused with the same warning the folder page uses.
  Child<QLineEdit>(*w, "groupEdit").setText("../escape");
  Child<QPushButton>(*w, "groupNext").click();
  EXPECT_EQ(w->page(), WizardPage::Group);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Invalid directory!");
  Child<QComboBox>(*w, "groupsBox").setCurrentIndex(0);
  // takeChosenGroup copies the selected entry into the edit. The test calls it by hand after
  // setting the index.
  w->takeChosenGroup();
  EXPECT_EQ(Child<QLineEdit>(*w, "groupEdit").text(), "Accessories");
  Child<QPushButton>(*w, "groupNext").click();
  EXPECT_EQ(w->state().groupName, "Accessories");
  // Blanks only keep the group the rules named.
  Child<QPushButton>(*w, "summaryBack").click();
  // Here the blank name keeps the name the state already holds, which is Accessories from the
  // earlier pass.
  Child<QLineEdit>(*w, "groupEdit").setText("   ");
  Child<QPushButton>(*w, "groupNext").click();
  EXPECT_EQ(w->state().groupName, "Accessories");
}

TEST_F(Wizard, UsersPassedTwiceAreChosenOnceAndBackFollowsThePath) {
  InstallerStart start = home.start(Rules(true), {"Handheld1", "Handheld2"}, true);
  auto w = open(start);
  ASSERT_EQ(Child<QListWidget>(*w, "usersList").count(), 2);
  // Every offered user starts checked.
  EXPECT_EQ(Child<QListWidget>(*w, "usersList").item(0)->checkState(), Qt::Checked);
  toShortcuts(*w);
  // With the program group off, the group page is skipped and Next leads to the users page.
  Child<QCheckBox>(*w, "programGroupBox").setChecked(false);
  Child<QPushButton>(*w, "shortcutsNext").click();
  EXPECT_EQ(w->page(), WizardPage::Users);
  Child<QPushButton>(*w, "usersNext").click();
  EXPECT_EQ(w->state().chosenUsers, QStringList({"Handheld1", "Handheld2"}));
  Child<QPushButton>(*w, "summaryBack").click();
  EXPECT_EQ(w->page(), WizardPage::Users);
  // Unchecking all and then checking only the second user leaves exactly that user chosen.
  Child<QPushButton>(*w, "uncheckAllButton").click();
  Child<QListWidget>(*w, "usersList").item(1)->setCheckState(Qt::Checked);
  Child<QPushButton>(*w, "usersNext").click();
  EXPECT_EQ(w->state().chosenUsers, QStringList({"Handheld2"}));
  Child<QPushButton>(*w, "summaryBack").click();
  Child<QPushButton>(*w, "checkAllButton").click();
  Child<QPushButton>(*w, "usersNext").click();
  EXPECT_EQ(w->state().chosenUsers, QStringList({"Handheld1", "Handheld2"}));
  // Back from the users page leads to the shortcut page the group page was skipped from.
  Child<QPushButton>(*w, "summaryBack").click();
  Child<QPushButton>(*w, "usersBack").click();
  EXPECT_EQ(w->page(), WizardPage::Shortcuts);
  Child<QPushButton>(*w, "shortcutsBack").click();
  EXPECT_EQ(w->page(), WizardPage::Folder);
}

TEST_F(Wizard, FailureAsksBeforeClosingRepeatsWithTheRulesSuccessDoesNotAsk) {
  InstallerStart start = home.start(Rules(true), {"Handheld1"}, true);
  // The private folder's path is kept before the window opens, so the test can later check it was
  // removed.
  const QString temp = start.temp->path();
  auto w = open(start);
  toShortcuts(*w);
  Child<QPushButton>(*w, "shortcutsNext").click();
  Child<QPushButton>(*w, "groupNext").click();
  Child<QPushButton>(*w, "usersNext").click();
  // The run fails with a message, but no box is shown for it.
  result = {InstallOutcome::Failed, {"tvxdesk: not written"}, false};
  std::vector<int> statuses;
  bool disabled = false;
  bool closeRefused = false;
  // During the run, the hook checks that all three summary buttons are disabled and the status
  // shows, and it tries to close the window.
  runHook = [&](const RunHooks& hooks) {
    hooks.status(message::installer::kCreatingShortcuts);
    statuses.push_back(message::installer::kCreatingShortcuts);
    disabled = !Child<QPushButton>(*w, "installButton").isEnabled() &&
               !Child<QPushButton>(*w, "summaryBack").isEnabled() &&
               !Child<QPushButton>(*w, "summaryCancel").isEnabled();
    EXPECT_EQ(Child<QLabel>(*w, "summaryText").text(), "Creating shortcuts");
    closeRefused = !w->close();
  };
  Child<QPushButton>(*w, "installButton").click();
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(closeRefused);
  // The failure is told on the failure page, not in a box.
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(w->page(), WizardPage::Failure);
  EXPECT_EQ(Child<QLabel>(*w, "failureTitle").text(),
            "It was not possible to complete the installation!");
  EXPECT_FALSE(Child<QWidget>(*w, "banner").isVisible());
  // After a run, the status reads Concluded even when the run failed, and Install is enabled
  // again.
  EXPECT_EQ(Child<QLabel>(*w, "summaryText").text(), "Concluded");
  EXPECT_TRUE(Child<QPushButton>(*w, "installButton").isEnabled());

  // Cancel as the answer to the closing question keeps the window open.
  answer = QMessageBox::Cancel;
  EXPECT_FALSE(w->close());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
  EXPECT_EQ(boxes[0].caption, kProduct);
  EXPECT_EQ(boxes[0].text, QString("Do you wish to cancel the %1 instalation?").arg(kProduct));
  EXPECT_TRUE(w->isVisible());

  // Back to the summary: the same rules, the same users, once each.
  Child<QPushButton>(*w, "failureBack").click();
  EXPECT_EQ(w->page(), WizardPage::Summary);
  EXPECT_TRUE(Child<QWidget>(*w, "banner").isVisible());
  // A result with the third field set makes the window show the restart notice after the success
  // page.
  result = {InstallOutcome::Succeeded, {}, true};
  runHook = {};
  Child<QPushButton>(*w, "installButton").click();
  // The second run still gets the rules and the single chosen user.
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(ranWithRules);
  EXPECT_EQ(ranUsers, QStringList({"Handheld1"}));
  EXPECT_EQ(w->page(), WizardPage::Success);
  EXPECT_TRUE(Child<QWidget>(*w, "handheldSteps").isVisible());
  ASSERT_EQ(boxes.size(), 2u);  // the restart notice, after the success page
  EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
  EXPECT_EQ(boxes[1].caption, "Tarvix");
  EXPECT_EQ(boxes[1].text, "You must restart your computer.");
  // Closing after a success asks nothing and removes the private folder.
  EXPECT_TRUE(w->close());
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(Wizard, RestartNoticeOnlyAfterSuccessAndCancelWhileTheProductRunsEnds) {
  InstallerStart start = home.start(Rules(false));
  const QString temp = start.temp->path();
  auto w = open(start);
  toShortcuts(*w);
  Child<QPushButton>(*w, "shortcutsNext").click();
  Child<QPushButton>(*w, "groupNext").click();
  // A failure with no messages shows no box.
  result = {InstallOutcome::Failed, {}, false};
  Child<QPushButton>(*w, "installButton").click();
  EXPECT_TRUE(boxes.empty());
  Child<QPushButton>(*w, "failureBack").click();
  answer = QMessageBox::Cancel;
  // With the answer Cancel, the product-running question returns false, and the hook turns the
  // result into Cancelled.
  runHook = [&](const RunHooks& hooks) {
    if (!hooks.askProductClosed())
      result.outcome = InstallOutcome::Cancelled;
  };
  Child<QPushButton>(*w, "installButton").click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[0].text,
            QString("The %1 is running. Close it and click OK to continue. ").arg(kProduct));
  // A cancelled run closes the window by itself and removes the private folder.
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->outcome(), InstallOutcome::Cancelled);
  EXPECT_FALSE(QFileInfo::exists(temp));
}

// A folder the run refuses as it makes it is told as the folder page tells a refusal, and the
// run ends on the failure page.
TEST_F(Wizard, AFolderTheRunRefusesIsToldAndEndsOnTheFailurePage) {
  InstallerStart start = home.start(Rules(false));
  auto w = open(start);
  toShortcuts(*w);
  Child<QPushButton>(*w, "shortcutsNext").click();
  Child<QPushButton>(*w, "groupNext").click();
  const QString refusal = QStringLiteral(
      "installed for every user, no folder on the way may belong to another user (nobody): /x");
  // The run's refusal text is appended under the usual warning, and the outcome stays
  // FolderRefused.
  result = {InstallOutcome::FolderRefused, {refusal}, false};
  Child<QPushButton>(*w, "installButton").click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes[0].text, "Invalid directory!\n\n" + refusal);
  EXPECT_EQ(w->page(), WizardPage::Failure);
  EXPECT_EQ(w->outcome(), InstallOutcome::FolderRefused);
}

TEST_F(Wizard, CancelAnsweredOkClosesAndRemovesThePrivateFolder) {
  InstallerStart start = home.start(Rules(false));
  const QString temp = start.temp->path();
  auto w = open(start);
  // The cancel question is answered Ok by default, so one box appears and the window closes.
  Child<QPushButton>(*w, "welcomeCancel").click();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(temp));
  // No entry is left in the temporary folder.
  EXPECT_TRUE(home.tmpEntries().isEmpty());
}

// The installer's exit code follows what happened in the window: Cancel answered OK before any
// install ran is not an install.
TEST_F(Wizard, TheExitCodeTellsWhetherAnythingWasInstalled) {
  const struct {
    const char* what;
    std::optional<InstallOutcome> run;  // none: Cancel before any run
    // This is the Cancel clicked last; null means the window was closed instead.
    const char* cancel;                 // the Cancel clicked last, none: the window closed
    int code;
  } cases[] = {
      {"Cancel on the welcome page", std::nullopt, "welcomeCancel", kExitCancelled},
      {"Cancel on the summary page", std::nullopt, "summaryCancel", kExitCancelled},
      {"the window closed on the welcome page", std::nullopt, nullptr, kExitCancelled},
      {"installed", InstallOutcome::Succeeded, nullptr, kExitSucceeded},
      {"failed, then Cancel", InstallOutcome::Failed, "failureCancel", kExitFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    InstallerStart start = home.start(Rules(false));
    auto w = open(start);
    // Cases with a run or a summary Cancel walk to the summary first. A null cancel is compared as
    // empty text.
    if (c.run || QLatin1String(c.cancel ? c.cancel : "") == "summaryCancel") {
      toShortcuts(*w);
      Child<QPushButton>(*w, "shortcutsNext").click();
      Child<QPushButton>(*w, "groupNext").click();
      ASSERT_EQ(w->page(), WizardPage::Summary);
    }
    if (c.run) {
      result = {*c.run, {}, false};
      Child<QPushButton>(*w, "installButton").click();
    }
    if (c.cancel)
      Child<QPushButton>(*w, c.cancel).click();
    else
      w->close();
    EXPECT_FALSE(w->isVisible());
    // With no run, the outcome stays empty, and the exit code is kExitCancelled whether Cancel was
    // clicked or the window closed.
    EXPECT_EQ(w->outcome(), c.run);
    EXPECT_EQ(ExitCodeOf(w->outcome()), c.code);
  }
}

TEST_F(Wizard, PicturesOpenTheMakersWebSite) {
  InstallerStart start = home.start(Rules(false));
  auto w = open(start);
  // The opener fake counts calls, so exactly one call is expected.
  w->openMakerWebSite();
  EXPECT_EQ(webSiteOpened, 1);
}

TEST_F(Wizard, InstallRunsFromThePayloadAndEndsOnTheSuccessPage) {
  const QString payload = home.env.path("tvxsetup");
  // The payload is built from a small suite with the rules and /bin/true.
  ASSERT_TRUE(test::MakePayload(payload, test::SmallSuite(Rules(false)), "/bin/true"));
  SettingsStore settings;
  // The real start-up reads the payload, and the real run is built from settings, associations,
  // services and library registration.
  InstallerStart start = StartInstaller(settings, payload);
  ASSERT_EQ(start.status, StartStatus::Ready) << start.message.toStdString();
  ProcessControl processes;
  Associations associations(settings, processes);
  Services services(processes);
  DllRegistration dlls(settings, start.state.installRoot);
  InstallWizard w(start, MakeInstallRun({settings, associations, services, dlls}));
  w.setMessageBox([this](QWidget*, QMessageBox::Icon icon, const QString& caption,
                         const QString& text, QMessageBox::StandardButtons) {
    boxes.push_back({icon, caption, text});
    return QMessageBox::Ok;
  });
  w.show();
  toShortcuts(w);
  // With every shortcut place off and no handheld users in these rules, shortcutsNext leads
  // straight to the summary.
  Child<QCheckBox>(w, "desktopBox").setChecked(false);
  Child<QCheckBox>(w, "startMenuBox").setChecked(false);
  Child<QCheckBox>(w, "programGroupBox").setChecked(false);
  Child<QPushButton>(w, "shortcutsNext").click();
  Child<QPushButton>(w, "installButton").click();
  EXPECT_EQ(w.page(), WizardPage::Success);
  EXPECT_EQ(Child<QLabel>(w, "summaryText").text(), "Concluded");
  // The file written into the chosen folder has the payload's content.
  EXPECT_EQ(test::readFile(home.env.path("inst/tvxdesk")), "#!/bin/sh\n");
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(boxes.empty());
  // Neither the real run nor closing the window leaves anything in the temporary folder, and no
  // box was shown.
  EXPECT_TRUE(home.tmpEntries().isEmpty());
}

}  // namespace
}  // namespace tvx::setup
