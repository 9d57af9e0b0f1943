/*
 * Drives UninstallWindow over an Installation fixture through the confirm page, the click that
 * removes, and the success or failure page. It also covers logs or texts that make the window open
 * straight on the failure page. A last test checks that the shipped setup language files hold
 * every text the window shows. Widgets are found by object name through Child, so those names are
 * part of what is tested. Each page is also saved as a picture for a person to inspect.
 */
#include "maintenance/uninstall/uninstall_window.h"

#include "engine/message_numbers.h"
#include "maintenance/uninstall/tests/uninstall_test_support.h"
#include "platform/tests/find_child.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <QPlainTextEdit>

namespace tvx {
namespace {

using test::Child;
using test::Installation;

// Pictures of the pages for a person to look at, beside the build's program folder.
void SavePicture(QWidget& w, const char* name) {
  // TVX_DIST_DIR comes from the build; mkpath creates the folder on the first run.
  const QString folder = QStringLiteral(TVX_DIST_DIR "/../screenshots/uninstall");
  QDir().mkpath(folder);
  w.grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

class UninstallWindowTest : public testing::Test {
 protected:
  // Widgets need an application object before any window is built.
  void SetUp() override { test::ensureApplication<QApplication>(); }
};

TEST_F(UninstallWindowTest, ConfirmsWithTheProductNameThenRemoves) {
  Installation i;
  i.language();
  const QString service = i.file("svc");
  // The service file lies inside the install folder, so the removal treats it as its own program
  // and calls stopService for it.
  i.log(QString("[WS]\nsvc=%1\n[Dir]\nInst=%2/\n[Dados]\nNome=%3\n")
            .arg(service, i.inst, test::kProduct));
  bool disabledWhileRunning = false;
  UninstallSystem system;
  UninstallWindow* form = nullptr;
  // The hook only runs during the click, after form has been set below, and it records whether
  // both buttons were disabled while removal ran.
  system.stopService = [&](const QString&) {
    disabledWhileRunning = !Child<QPushButton>(*form, "removeButton").isEnabled() &&
                           !Child<QPushButton>(*form, "confirmCancel").isEnabled();
    return true;
  };
  UninstallWindow window(i.open(), i.settings, system);
  form = &window;
  window.show();
  EXPECT_EQ(window.size(), QSize(562, 416));
  EXPECT_EQ(window.page(), UninstallPage::Confirm);
  EXPECT_EQ(
      Child<QLabel>(window, "confirmText").text(),
      QString("Are you sure that you want to remove %1 from the computer?").arg(test::kProduct));
  EXPECT_EQ(Child<QPushButton>(window, "removeButton").text(), "Remove");
  EXPECT_EQ(window.windowTitle(), "Uninstall");
  EXPECT_FALSE(Child<QCheckBox>(window, "removeUserDataBox").isChecked());
  SavePicture(window, "page0");

  Child<QPushButton>(window, "removeButton").click();
  EXPECT_TRUE(disabledWhileRunning);
  EXPECT_EQ(window.page(), UninstallPage::Success);
  EXPECT_EQ(Child<QLabel>(window, "successTitle").text(), "Uninstalling successfully completed!");
  EXPECT_EQ(Child<QProgressBar>(window, "progressBar").value(),
            Child<QProgressBar>(window, "progressBar").maximum());
  // The log and language file go last, so the whole folder being gone shows the run finished.
  EXPECT_FALSE(QFileInfo::exists(i.inst));
  SavePicture(window, "page1");
  // A second click has nothing left to start.
  Child<QPushButton>(window, "removeButton").click();
  EXPECT_EQ(window.page(), UninstallPage::Success);
}

TEST_F(UninstallWindowTest, WhatStaysEndsOnTheFailurePage) {
  Installation i;
  i.language();
  // The log lists a folder as a file, and that folder still holds something, so removing it fails
  // and leaves exactly one entry.
  test::writeFile(i.inst + "/blocked/inside", "x");
  i.log(QString("[Files]\n%1/blocked=1\n[Dir]\nInst=%1/\n[Dados]\nNome=%2\n")
            .arg(i.inst, test::kProduct));
  // An empty UninstallSystem supplies no hooks.
  UninstallWindow window(i.open(), i.settings, {});
  window.show();
  Child<QPushButton>(window, "removeButton").click();
  EXPECT_EQ(window.page(), UninstallPage::Failure);
  EXPECT_EQ(Child<QLabel>(window, "failureTitle").text(),
            "It was not possible to complete the uninstalling!");
  EXPECT_EQ(window.left().size(), 1);
  // The page names what stayed and why, as the silent removal does.
  EXPECT_TRUE(Child<QPlainTextEdit>(window, "leftList").isVisible());
  EXPECT_EQ(Child<QPlainTextEdit>(window, "leftList").toPlainText(), window.left().join('\n'));
  EXPECT_TRUE(
      Child<QPlainTextEdit>(window, "leftList").toPlainText().contains(i.inst + "/blocked"));
  // Because something was left, the log stays so the removal can run again.
  EXPECT_TRUE(QFileInfo::exists(i.logPath));
  SavePicture(window, "page2");
}

TEST_F(UninstallWindowTest, UnusableLogsAndMissingTextsShowTheFailurePageOnly) {
  Installation i;
  // No language file has been written yet, so the title falls back to a built-in text.
  i.log(QString("[Dir]\nInst=%1/\n[Dados]\nNome=%2\n").arg(i.inst, test::kProduct));
  {
    UninstallWindow window(i.open(), i.settings, {});
    EXPECT_EQ(window.page(), UninstallPage::Failure);
    EXPECT_EQ(Child<QLabel>(window, "failureTitle").text(), "Some error ocurred.");
  }
  i.language();
  // An install folder of "/" is refused. The title comes from the language file in the program
  // folder.
  i.log("[Dir]\nInst=/\n");
  {
    const QString programFolder = i.env.path("program");
    test::writeFile(programFolder + "/instlng.lce", test::UninstallLanguageFile());
    UninstallWindow window(i.open(programFolder), i.settings, {});
    EXPECT_EQ(window.page(), UninstallPage::Failure);
    EXPECT_EQ(Child<QLabel>(window, "failureTitle").text(), "Uninstall file corrupted!");
    Child<QPushButton>(window, "removeButton").click();  // never offered; nothing happens
    EXPECT_TRUE(QFileInfo::exists(i.logPath));
  }
  // A log that is not the user's alone is refused, saying why.
  i.log(QString("[Dir]\nInst=%1/\n[Dados]\nNome=%2\n").arg(i.inst, test::kProduct));
  const QString link = i.env.path("link.ini");
  // Opened through a symbolic link, the log is refused, and the title names the link path.
  ASSERT_TRUE(QFile::link(i.logPath, link));
  {
    UninstallWindow window(OpenUninstall(link, QString(), i.settings), i.settings, {});
    EXPECT_EQ(window.page(), UninstallPage::Failure);
    EXPECT_TRUE(Child<QLabel>(window, "failureTitle").text().contains(link + " is a link"));
    Child<QPushButton>(window, "removeButton").click();
    // Clicking does nothing, so the real log behind the link survives.
    EXPECT_TRUE(QFileInfo::exists(i.logPath));
  }
}

}  // namespace
}  // namespace tvx

namespace tvx {
namespace {

// The shipped setup language files hold every text the uninstaller shows, never the ruler
// that stands for a missing number.
TEST(UninstallTexts, EveryShippedLanguageHoldsThem) {
  for (const char* file : {"InstRecENG.lce", "InstRecESP.lce", "InstrecPT.lce"}) {
    const QString path = QStringLiteral(TVX_DIST_DIR "/") + QString::fromLatin1(file);
    ASSERT_TRUE(QFileInfo::exists(path)) << file;
    // The text returned for kRuler marks an id that is absent, so each wanted text must be
    // non-empty and differ from it.
    const QString ruler = UninstallText(path, message::installer::kRuler);
    // These are the same ids the fixture's language file holds.
    for (const int id : {2, 21, 23, 80, 81, 82, 83, 84, 85, 86}) {
      const QString text = UninstallText(path, id);
      EXPECT_FALSE(text.isEmpty()) << file << " " << id;
      EXPECT_NE(text, ruler) << file << " " << id;
    }
    EXPECT_TRUE(UninstallText(path, message::installer::kUninstallQuestion).contains(u'@')) << file;
  }
  // The English file's question matches the fixture's text word for word.
  EXPECT_EQ(UninstallText(QStringLiteral(TVX_DIST_DIR "/InstRecENG.lce"), 81),
            "Are you sure that you want to remove @ from the computer?");
}

}  // namespace
}  // namespace tvx
