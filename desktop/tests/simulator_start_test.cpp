/*
 * Tests SimulatorStarter against a temporary program folder and a FakeProcessControl that records
 * the programs started and ended, then checks SimulatorNoticeDialog's texts once the shipped
 * language files are loaded. RunSimulator either hands its request to a simulator listening on the
 * channel or, when none listens or its answer is wrong, ends running simulators and starts the
 * program with the target's pieces as arguments. It shows the notice while the caller's flag asks
 * for it. The channel tests run RunSimulator on a second thread while this thread serves the
 * listener.
 */
#include "desktop/simulator_start.h"

#include "desktop/simulator_notice.h"
#include "desktop/tests/desk_test_env.h"
#include "desktop/tests/window_probe.h"
#include "platform/instance_channel.h"
#include "ui/language_ui.h"
#include "ui/texts.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace tvx {
namespace {

const QString kClass = QString::fromLatin1(kSimulatorClass);

class SimulatorStartTest : public ::testing::Test {
 protected:
  // Each test takes its starter from here. The ShowNotice lambda captures this, so the starter
  // must not outlive the fixture. The lambda's return plays the notice's not-again box: true makes
  // RunSimulator clear the caller's flag.
  SimulatorStarter Starter() {
    SimulatorStarter s(dir.path(), processes);
    s.ShowNotice = [this](QWidget*) {
      ++noticesShown;
      return tickNotice;
    };
    s.ReplyWaitMs = 2000;
    return s;
  }

  QTemporaryDir dir;
  // Records each program started, with its arguments, and each program ended; its running list
  // decides what there is to end.
  FakeProcessControl processes;
  int noticesShown = 0;
  bool tickNotice = false;
  // The int piece is passed as text, so this target yields the arguments Ana, /home/ana/AnaB, 0,
  // plan.dwg.
  const SimulatorTarget plan{"Ana", "/home/ana/AnaB", 0, "plan.dwg"};
};

TEST_F(SimulatorStartTest, NoSimulatorRunningStartsOneWithTheArgumentList) {
  SimulatorStarter s = Starter();
  bool showNotice = true;
  s.RunSimulator(plan, showNotice, nullptr);
  ASSERT_EQ(processes.started.size(), 1);
  EXPECT_EQ(processes.started[0].program, dir.filePath("tvxsim"));
  EXPECT_EQ(processes.started[0].args, (QStringList{"Ana", "/home/ana/AnaB", "0", "plan.dwg"}));
  EXPECT_EQ(noticesShown, 1);
  EXPECT_TRUE(showNotice);  // not ticked: shown again next time

  tickNotice = true;
  // With the third and fourth pieces empty, only the first two reach the argument list.
  s.RunSimulator({"Ana", "/home/ana/AnaB", {}, {}}, showNotice, nullptr);
  EXPECT_EQ(noticesShown, 2);
  EXPECT_FALSE(showNotice);
  EXPECT_EQ(processes.started.last().args, (QStringList{"Ana", "/home/ana/AnaB"}));

  // With the flag now false no notice is shown, yet a third process still starts, since nothing
  // listens on the channel and nothing was running to end.
  s.RunSimulator(plan, showNotice, nullptr);
  EXPECT_EQ(noticesShown, 2);
  EXPECT_EQ(processes.started.size(), 3);
  EXPECT_TRUE(processes.ended.isEmpty());
}

TEST_F(SimulatorStartTest, PiecesWithAQuoteAreNotHandedOver) {
  SimulatorStarter s = Starter();
  bool showNotice = true;
  // A double quote in the file name, the user or the folder stops the call before the notice, so
  // none of the three targets shows it or starts a process.
  for (const SimulatorTarget& t :
       {SimulatorTarget{"Ana", "/a", 0, "x\" 1 \"y.dwg"},
        SimulatorTarget{"A\"na", "/a", 0, "plan.dwg"}, SimulatorTarget{"Ana", "/a\"b", {}, {}}})
    s.RunSimulator(t, showNotice, nullptr);
  EXPECT_TRUE(processes.started.isEmpty());
  EXPECT_EQ(noticesShown, 0);
}

TEST_F(SimulatorStartTest, ARunningSimulatorGetsTheRequest) {
  InstanceChannel simulator(kClass);
  QList<QByteArray> received;
  ASSERT_TRUE(simulator.listen([&](const QByteArray& m) {
    received << m;
    return SimulatorAck;
  }));
  SimulatorStarter s = Starter();
  bool showNotice = true;
  // The channel answers on this thread, so the desktop's side runs on another.
  auto sent = std::async(std::launch::async, [&] { s.RunSimulator(plan, showNotice, nullptr); });
  // wait_for(0) only polls; QTest::qWait turns this thread's event loop so the listener can
  // receive and answer the message.
  while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QTest::qWait(5);
  ASSERT_EQ(received.size(), 1);
  // The message sent is exactly what SimulatorMessage builds from the target's arguments. A
  // listening simulator means no start and no notice, even with the flag set.
  EXPECT_EQ(received[0], SimulatorMessage(SimulatorArgs(plan)));
  EXPECT_TRUE(processes.started.isEmpty());
  EXPECT_TRUE(processes.ended.isEmpty());
  EXPECT_EQ(noticesShown, 0);
}

TEST_F(SimulatorStartTest, AWrongAnswerEndsTheSimulatorsAndStartsANewOne) {
  InstanceChannel simulator(kClass);
  // Any answer other than SimulatorAck counts as wrong.
  ASSERT_TRUE(simulator.listen([](const QByteArray&) { return SimulatorAck + 1; }));
  processes.running = {4242};
  SimulatorStarter s = Starter();
  bool showNotice = false;
  auto sent = std::async(std::launch::async, [&] { s.RunSimulator(plan, showNotice, nullptr); });
  while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QTest::qWait(5);
  // Simulators are ended by program path, here the one in the temporary folder, before the new one
  // starts.
  EXPECT_EQ(processes.ended, QList<QString>{dir.filePath("tvxsim")});
  ASSERT_EQ(processes.started.size(), 1);
  EXPECT_EQ(processes.started[0].program, dir.filePath("tvxsim"));
}

TEST_F(SimulatorStartTest, KillProcessByNameAnswersWhetherOneEnded) {
  SimulatorStarter s = Starter();
  // With nothing running the answer is 0; with two running, both are ended and the answer is -1.
  EXPECT_EQ(s.EndRunningSimulators(), 0);
  processes.running = {10, 11};
  EXPECT_EQ(s.EndRunningSimulators(), -1);
  EXPECT_EQ(processes.ended.size(), 2);
}

TEST(SimulatorNotice, ShowsItsTextsInTheChosenLanguage) {
  QTemporaryDir program;
  // The texts come from the built language files copied into the temporary folder; without them
  // the test is skipped.
  if (!test::CopyShippedLanguages(program.path()))
    GTEST_SKIP() << "no built language files";
  const QString root = program.path();
  SettingsStore store(root + "/user.reg", root + "/machine.reg", root + "/classes.reg");
  ui::LanguageUi language(QString::fromLatin1(kSettingsKey), "Tarvix CAD", nullptr, nullptr, {},
                          store, root);
  language.Start();

  // The dialog is built after language.Start(), so it takes the texts that call loaded. Its
  // paragraphs are separated by blank lines, which gives five lines.
  SimulatorNoticeDialog notice;
  const auto* text = &test::Child<QPlainTextEdit>(notice, "noticeText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(notice.size(), QSize(504, 309));
  EXPECT_EQ(notice.windowTitle(), "Simulator");
  EXPECT_EQ(test::Child<QCheckBox>(notice, "notAgainBox").text(),
            "Do not show me this message again.");
  const QStringList lines = text->toPlainText().split(u'\n');
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0],
            "Tarvix CAD Desktop has a simulator for you to visualize the projects on the computer "
            "before they are transported to Tarvix CAD for Palm on the handheld. Only Zoom "
            "commands are available.");
  EXPECT_TRUE(lines[1].isEmpty());
  EXPECT_EQ(lines[2],
            "When right clicking on the simulator window, you can select one of the skins based "
            "on several Palm handhelds.");
  EXPECT_TRUE(lines[3].isEmpty());
  EXPECT_EQ(lines[4],
            "Each skin has its screen adjusted to the real size in points of the respective "
            "handheld (160x160/320x320/320x480).");
  EXPECT_EQ(text->font().pixelSize(), 16);
  EXPECT_TRUE(text->isReadOnly());
}

}  // namespace
}  // namespace tvx
