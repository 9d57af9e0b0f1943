#include "maintenance/update/update_window.h"

#include "engine/message_numbers.h"
#include "maintenance/update/tests/update_test_env.h"
#include "platform/tests/find_child.h"
#include "setup/common/setup_language.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace tvx::update {
namespace {

using test::UpdateTestEnv;
using test::ZipAnswer;
using tvx::test::Child;

const QString kProduct = "Tarvix CAD";

// Pictures of the window go beside the build's programs.
void SaveShot(QWidget& w, const QString& name) {
  // mkpath creates the shots folder when it is missing and succeeds if it already exists, so
  // repeated runs overwrite pictures of the same name.
  const QString folder = QStringLiteral(TVX_DIST_DIR "/../shots");
  QDir().mkpath(folder);
  w.grab().save(folder + "/" + name);
}

class UpdateWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication<QApplication>(); }

  // The shipped English texts, so the pictures show what a user sees.
  static QString text(int number) {
    // Points the setup language at the built English file before every read, so the window's texts
    // and the tests' expectations come from the same file.
    setup::CurrentSetupLanguage() = {QStringLiteral(TVX_DIST_DIR),
                                     QStringLiteral("InstRecENG.lce")};
    return setup::ReadLanguageText(number);
  }

  std::unique_ptr<UpdateWindow> makeWindow(UpdateTestEnv& t) {
    auto w = std::make_unique<UpdateWindow>(t.store, SettingsRoot::CurrentUser, &text);
    // Boxes are recorded instead of shown, so no modal dialog blocks a test; only the text is
    // kept, in the order the boxes come.
    w->setMessageBox([this](BoxKind, const QString&, const QString& text) { boxes << text; });
    // Set on the window's run before any click, so every download in these tests goes by this
    // stall limit.
    w->run().packageLimits.stallMs = 2000;
    return w;
  }
  // Whether Verify, Update, the list and Close are all off.
  static bool allOff(UpdateWindow& w) {
    return !Child<QPushButton>(w, "verifyButton").isEnabled() &&
           !Child<QPushButton>(w, "updateButton").isEnabled() &&
           !Child<QTreeWidget>(w, "productList").isEnabled() &&
           !Child<QAction>(w, "verifyAction").isEnabled() &&
           !Child<QAction>(w, "updateAction").isEnabled() &&
           !Child<QAction>(w, "closeAction").isEnabled();
  }
  QStringList boxes;
};

// A fresh window has nothing to update yet, so Update and its action start disabled while Verify
// is enabled, and the gauge stays hidden until a download.
TEST_F(UpdateWindowTest, LayoutAndTexts) {
  UpdateTestEnv t;
  auto w = makeWindow(t);
  EXPECT_EQ(w->windowTitle(), "Tarvix - Update");
  EXPECT_EQ(w->size(), QSize(640, 300));
  EXPECT_EQ(Child<QPushButton>(*w, "verifyButton").text(), text(message::installer::kVerify));
  EXPECT_EQ(Child<QPushButton>(*w, "updateButton").text(), text(message::installer::kUpdate));
  EXPECT_TRUE(Child<QPushButton>(*w, "verifyButton").isEnabled());
  EXPECT_FALSE(Child<QPushButton>(*w, "updateButton").isEnabled());
  EXPECT_FALSE(Child<QAction>(*w, "updateAction").isEnabled());
  EXPECT_EQ(Child<QTreeWidget>(*w, "productList").headerItem()->text(0),
            text(message::installer::kProductColumn));
  EXPECT_EQ(Child<QTreeWidget>(*w, "productList").headerItem()->text(3),
            text(message::installer::kSizeColumn));
  EXPECT_EQ(Child<QTreeWidget>(*w, "productList").columnWidth(0), 230);
  EXPECT_EQ(Child<QLabel>(*w, "waitPanel").text(), text(message::installer::kWait));
  EXPECT_FALSE(Child<QProgressBar>(*w, "gauge").isVisible());
}

TEST_F(UpdateWindowTest, VerifyListsTheProductsWithEverythingOffMeanwhile) {
  UpdateTestEnv t;
  t.install(kProduct, 7, "2.0.4.3");
  t.install("Other", 8, "1.0.0.0", "Other");
  t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1,5 mb'";
  t.trackerAnswers["8"] = "retorno=1.0.0.0&other.zip&3 kb'";
  auto w = makeWindow(t);
  w->show();
  // The server answers from inside the window's run: the test looks at the window then.
  std::vector<bool> offDuringQueries;
  // Replaces the fixture server for the queries and answers with the bare scripted text; it is
  // called once per installed product, so two samples are expected, each taken while the run is
  // still busy.
  test::HttpTestServer watching([&](const QByteArray& target) {
    offDuringQueries.push_back(allOff(*w) && Child<QLabel>(*w, "waitPanel").isVisible());
    return test::Answer(200, t.trackerAnswers.value(target.contains("chave1=7") ? "7" : "8"));
  });
  t.pointAt(watching);
  Child<QPushButton>(*w, "verifyButton").click();

  EXPECT_EQ(offDuringQueries, std::vector<bool>({true, true}));
  ASSERT_EQ(Child<QTreeWidget>(*w, "productList").topLevelItemCount(), 2);
  // Rows follow the run's order, here "Other" first; only the product offered a newer version
  // starts checked.
  QTreeWidgetItem* other = Child<QTreeWidget>(*w, "productList").topLevelItem(0);
  QTreeWidgetItem* cad = Child<QTreeWidget>(*w, "productList").topLevelItem(1);
  EXPECT_EQ(cad->text(0), kProduct);
  EXPECT_EQ(cad->text(1), "2.0.5.0");
  EXPECT_EQ(cad->text(2), "2.0.4.3");
  EXPECT_EQ(cad->text(3), "1,5 mb");
  EXPECT_EQ(cad->checkState(0), Qt::Checked);
  EXPECT_EQ(other->checkState(0), Qt::Unchecked);
  EXPECT_TRUE(Child<QPushButton>(*w, "updateButton").isEnabled());
  EXPECT_TRUE(Child<QPushButton>(*w, "verifyButton").isEnabled());
  EXPECT_FALSE(Child<QLabel>(*w, "waitPanel").isVisible());
  EXPECT_EQ(Child<QLabel>(*w, "statusText").text(), text(message::installer::kVerificationDone));
  EXPECT_TRUE(boxes.isEmpty());
  SaveShot(*w, "update-list-after-verify.png");

  // Unchecking a row by hand is what Update goes by.
  cad->setCheckState(0, Qt::Unchecked);
  // Index 1 is the tree's second row, so the tree and the run's rows share one order.
  EXPECT_FALSE(w->run().rows()[1].Checked);
}

TEST_F(UpdateWindowTest, DownloadShowsTheGaugeAndACloseWaitsForTheRollback) {
  UpdateTestEnv t;
  const QString folder = t.install(kProduct, 7, "2.0.4.3");
  const auto before = test::Snapshot(folder);
  t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 mb'";
  // A large package sent slowly enough to be seen arriving.
  test::HttpAnswer slow = test::ZipAnswer("good.zip");
  // Pads the body with zeros to 1536 * 1024 bytes and rewrites Content-Length to match, so the
  // window sees a 1.5 MB total; at 128 KiB every 20 ms it arrives in 12 pieces over about 240 ms.
  slow.bytes += QByteArray(1536 * 1024 - test::readFile(test::ZipFixture("good.zip")).size(), '\0');
  slow.bytes.replace(
      "Content-Length: " + QByteArray::number(test::readFile(test::ZipFixture("good.zip")).size()),
      "Content-Length: " + QByteArray::number(1536 * 1024));
  slow.trickleMs = 20;
  slow.chunk = 128 * 1024;
  t.packages["/atualizacao/pack205.zip"] = slow;
  auto w = makeWindow(t);
  w->show();
  Child<QPushButton>(*w, "verifyButton").click();
  ASSERT_TRUE(Child<QPushButton>(*w, "updateButton").isEnabled());

  bool shot = false;
  bool offDuringDownload = false;
  bool gaugeShown = false;
  QString progressText;
  // Between the package's pieces the test looks at the window.
  QObject::connect(&Child<QProgressBar>(*w, "gauge"), &QProgressBar::valueChanged, w.get(),
                   [&](int value) {
                     // Only the first nonzero value is sampled; closing from inside this slot asks
                     // to close while the download is still under way.
                     if (value > 0 && !shot) {
                       shot = true;
                       offDuringDownload = allOff(*w);
                       gaugeShown = Child<QProgressBar>(*w, "gauge").isVisible();
                       progressText = Child<QLabel>(*w, "progressText").text();
                       SaveShot(*w, "update-download-gauge.png");
                       w->close();  // asked while the download runs
                     }
                   });
  Child<QPushButton>(*w, "updateButton").click();
  // Handles events still queued after the click returns before the window's state is checked.
  QApplication::processEvents();

  EXPECT_TRUE(shot);
  EXPECT_TRUE(offDuringDownload);
  EXPECT_TRUE(gaugeShown);
  // 1536 * 1024 bytes over 1024 * 1024 gives the "1.50" after "de"; the received part depends on
  // timing, so only the end is compared.
  EXPECT_TRUE(progressText.endsWith(" MB de 1.50 MB")) << progressText.toStdString();
  EXPECT_FALSE(w->isVisible());
  // An unchanged folder and version show that the close did not leave a half-applied update
  // behind.
  EXPECT_EQ(test::Snapshot(folder), before);
  EXPECT_EQ(t.version(kProduct), "2.0.4.3");
}

TEST_F(UpdateWindowTest, AFailedDownloadSaysItsCauseAndConcludesNothing) {
  UpdateTestEnv t;
  t.install(kProduct, 7, "2.0.4.3");
  t.trackerAnswers["7"] = "retorno=2.0.5.0&pack205.zip&1 kb'";
  t.packages["/atualizacao/pack205.zip"] = test::Answer(503, "<html>busy</html>");
  auto w = makeWindow(t);
  w->show();
  Child<QPushButton>(*w, "verifyButton").click();
  ASSERT_TRUE(Child<QPushButton>(*w, "updateButton").isEnabled());
  Child<QPushButton>(*w, "updateButton").click();
  QApplication::processEvents();
  // The status text has an "@" where the code goes, so 503 fills it in; only the start of the box
  // is compared.
  const QString cause = text(message::installer::kHttpStatus).replace("@", "503");
  // One box gives the cause and one says the update is incomplete; no "done" box may appear.
  ASSERT_EQ(boxes.size(), 2) << boxes.join("|").toStdString();
  EXPECT_TRUE(boxes[0].startsWith(cause)) << boxes[0].toStdString();
  EXPECT_EQ(boxes[1], text(message::installer::kUpdateIncompleteLine1) + " " +
                          text(message::installer::kUpdateIncompleteLine2));
  EXPECT_FALSE(boxes.contains(text(message::installer::kUpdateDone) + "!"));
  EXPECT_EQ(Child<QLabel>(*w, "statusText").text(), text(message::installer::kDownloadFailed));
  EXPECT_TRUE(Child<QTreeWidget>(*w, "productList").topLevelItem(0)->toolTip(1).startsWith(cause));
  EXPECT_EQ(Child<QTreeWidget>(*w, "productList").topLevelItem(0)->text(1),
            text(message::installer::kError));
  // install() wrote 2026-01-01 as the next check, and a failed download must leave it as it was.
  EXPECT_EQ(t.nextCheck(), "2026-01-01");
  SaveShot(*w, "update-failed-cause.png");
}

}  // namespace
}  // namespace tvx::update
