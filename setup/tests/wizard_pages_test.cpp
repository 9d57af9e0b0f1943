/*
 * Walks the installer window through every page with a faked run and saves a picture of each page
 * for a person to look at. It also checks the Portuguese captions against the plain language
 * source files. Walk builds the window over a start-up with rules and two handheld users. It
 * answers every message box with Ok and switches the language right after showing the window. Its
 * outcome field decides what the faked run returns, so a test sets it before each Install click.
 */
#include "setup/install_wizard.h"

#include "engine/message_numbers.h"
#include "platform/tests/find_child.h"
#include "setup/tests/installer_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tvx::setup {
namespace {

using test::InstallerHome;
using test::Rules;
using tvx::test::Child;

// Pictures of the pages for a person to look at, beside the build's program folder.
void SavePicture(QWidget& w, const QString& name) {
  // TVX_DIST_DIR is a compile-time string literal, so the concatenation puts the pictures in a
  // screenshots/setup folder one level above the program folder.
  const QString folder = QStringLiteral(TVX_DIST_DIR "/../screenshots/setup");
  QDir().mkpath(folder);
  const QString path = folder + u'/' + name + QStringLiteral(".png");
  // An older picture of the same name is removed first, so a failed save cannot leave a stale
  // picture that looks current.
  QFile::remove(path);
  QApplication::processEvents();  // the layout follows changed texts on the next pass
  EXPECT_TRUE(w.grab().save(path)) << name.toStdString();
}

// The declaration order matters: start is built from home in its initializer, and the window made
// in the constructor body reads start.
struct Walk {
  InstallerHome home;
  InstallerStart start = home.start(Rules(true), {"Handheld1", "Handheld2"}, true);
  std::unique_ptr<InstallWizard> w;
  // The run lambda reads this each time Install is clicked, so changing it between clicks changes
  // the page the run ends on.
  InstallOutcome outcome = InstallOutcome::Succeeded;

  explicit Walk(int language) {
    // The run ignores the state and hooks and returns the current outcome with no messages. It
    // captures this, which holds because Walk owns the window through w.
    w = std::make_unique<InstallWizard>(start, [this](InstallState&, const RunHooks&) {
      return InstallRunResult{outcome, {}, false};
    });
    // Every box is answered Ok without being shown, so a warning or question never blocks the
    // walk.
    w->setMessageBox([](QWidget*, QMessageBox::Icon, const QString&, const QString&,
                        QMessageBox::StandardButtons) { return QMessageBox::Ok; });
    w->show();
    // The tests here use index 1 for English and index 0 for Portuguese. changeLanguage is called
    // by hand after the index is set.
    Child<QComboBox>(*w, "languageBox").setCurrentIndex(language);
    w->changeLanguage();
  }
  // Reaching the users page assumes the start-up offered handheld users, as the one built above
  // does.
  void toSummary() {
    Child<QPushButton>(*w, "welcomeNext").click();
    Child<QLineEdit>(*w, "folderEdit").setText(QStringLiteral("/opt/tarvix/Tarvix CAD for Palm"));
    Child<QPushButton>(*w, "folderNext").click();
    Child<QPushButton>(*w, "shortcutsNext").click();
    Child<QPushButton>(*w, "groupNext").click();
    Child<QPushButton>(*w, "usersNext").click();
  }
};

// Each picture is taken before the Next that leaves its page. The folder text is set to a fixed
// path so the picture does not show the test's own home.
TEST(WizardPages, EveryPageInEnglish) {
  tvx::test::ensureApplication<QApplication>();
  Walk walk(1);
  InstallWizard& w = *walk.w;
  SavePicture(w, "welcome");
  Child<QPushButton>(w, "welcomeNext").click();
  Child<QLineEdit>(w, "folderEdit").setText(QStringLiteral("/opt/tarvix/Tarvix CAD for Palm"));
  SavePicture(w, "folder");
  Child<QPushButton>(w, "folderNext").click();
  SavePicture(w, "shortcuts");
  Child<QPushButton>(w, "shortcutsNext").click();
  SavePicture(w, "group");
  Child<QPushButton>(w, "groupNext").click();
  SavePicture(w, "users");
  Child<QPushButton>(w, "usersNext").click();
  ASSERT_EQ(w.page(), WizardPage::Summary);
  SavePicture(w, "summary");
  // After the failed run, Back returns to the summary. A second Install, this time with a
  // succeeded outcome, reaches the success page.
  walk.outcome = InstallOutcome::Failed;
  Child<QPushButton>(w, "installButton").click();
  ASSERT_EQ(w.page(), WizardPage::Failure);
  SavePicture(w, "failure");
  Child<QPushButton>(w, "failureBack").click();
  walk.outcome = InstallOutcome::Succeeded;
  Child<QPushButton>(w, "installButton").click();
  ASSERT_EQ(w.page(), WizardPage::Success);
  SavePicture(w, "success");
}

// A text by number as the language source file has it (UTF-8, "number<tab>text" lines).
QString SourceText(const char* file, int number) {
  // The file is opened in text mode and read one line at a time.
  QFile source(QStringLiteral(TVX_SOURCE_DIR "/resources/language/setup/") + file);
  EXPECT_TRUE(source.open(QIODevice::ReadOnly | QIODevice::Text)) << file;
  // The number is matched together with its tab, so number 12 cannot match a line for 120.
  const QString prefix = QString::number(number) + u'\t';
  while (!source.atEnd()) {
    const QString line = QString::fromUtf8(source.readLine()).chopped(1);
    if (line.startsWith(prefix))
      return line.mid(prefix.size());
  }
  // A missing number fails the test but still returns an empty string, so the caller's comparison
  // fails too instead of crashing.
  ADD_FAILURE() << "no text " << number << " in " << file;
  return {};
}

// The Portuguese texts, read from the language source rather than the compiled file the
// installer reads, and unlike the English ones.
QString Portuguese(int number) {
  const QString text = SourceText("portugues.txt", number);
  // A text equal in both languages would let the check pass even if the window stayed English, so
  // each one must also differ from the English text.
  EXPECT_NE(text, SourceText("english.txt", number)) << number;
  return text;
}

TEST(WizardPages, WelcomeAndSummaryInPortuguese) {
  tvx::test::ensureApplication<QApplication>();
  Walk walk(0);
  InstallWizard& w = *walk.w;
  SavePicture(w, "welcome-portugues");
  EXPECT_EQ(Child<QPushButton>(w, "welcomeNext").text(), Portuguese(message::installer::kNext));
  EXPECT_EQ(Child<QPushButton>(w, "welcomeCancel").text(), Portuguese(message::installer::kCancel));
  // The source writes @ where the product name goes, and the window shows the name in its place.
  EXPECT_EQ(Child<QLabel>(w, "welcomeTitle").text(),
            Portuguese(message::installer::kWelcomeTitle).replace(u'@', test::kProduct));

  walk.toSummary();
  ASSERT_EQ(w.page(), WizardPage::Summary);
  SavePicture(w, "summary-portugues");
  EXPECT_EQ(Child<QPushButton>(w, "installButton").text(),
            Portuguese(message::installer::kInstall));
  EXPECT_EQ(Child<QPushButton>(w, "summaryBack").text(), Portuguese(message::installer::kBack));
  EXPECT_EQ(Child<QPushButton>(w, "summaryCancel").text(), Portuguese(message::installer::kCancel));
  // The summary must contain the Portuguese headings for the folder and for the existing group.
  const QString summary = Child<QPlainTextEdit>(w, "summaryMemo").toPlainText();
  for (const int number : {message::installer::kFolderLabel, message::installer::kExistingGroup})
    EXPECT_TRUE(summary.contains(Portuguese(number))) << summary.toStdString();
}

}  // namespace
}  // namespace tvx::setup
