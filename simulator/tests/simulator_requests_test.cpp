// Requests of the desktop program reaching the window through its channel.
#include "platform/instance_channel.h"
#include "platform/tests/find_child.h"
#include "simulator/request_inbox.h"
#include "simulator/sim_widgets.h"
#include "simulator/simulator_window.h"
#include "simulator/tests/sim_window_env.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <future>

namespace tvx::sim {
namespace {

using tvx::test::Child;

// The class name under which the simulator's channel is found, as text for InstanceChannel.
const QString kClass = QString::fromLatin1(kSimulatorClass);

class SimRequestsTest : public ::testing::Test {
 protected:
  // The house table stands as the backup of plan.dwg, reached by page 1, and the plate table as
  // the install table of plate.dxf, reached by page 0. The window starts with two arguments, user
  // "Emulador" and a folder that does not exist, so nothing is loaded at first.
  void SetUp() override {
    folder = env.path("Palm/Handheld1");
    ASSERT_TRUE(test::MakeTable(test::kHouse, folder + "/Backup/plan_dwg.pdb"));
    ASSERT_TRUE(test::MakeTable(test::kPlate, folder + "/Install/plate.dxf.pdb"));
    SimulatorWindow::Options o;
    o.programFolder = env.path("prog");
    o.arguments = {"Emulador", env.path("nowhere")};
    o.store = SettingsStore(env.path("user.reg"), env.path("machine.reg"), env.path("cls.reg"));
    window = std::make_unique<SimulatorWindow>(std::move(o));
    window->show();
    // A window that is not listening would leave every Send without an answer.
    ASSERT_TRUE(window->isListening());
  }

  // Sends from another thread, as the desktop does, while this thread serves the window.
  std::optional<std::uint32_t> Send(const QByteArray& message) {
    auto reply = std::async(std::launch::async,
                            [message] { return InstanceChannel::send(kClass, message, 5000); });
    // Polling with qWait keeps this thread's event loop running so the window can take the
    // request; a plain get() would block it.
    while (reply.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      QTest::qWait(2);
    const std::optional<std::uint32_t> r = reply.get();
    // The answer comes before the window acts on it, so each Send also waits for the load to end.
    Settle();
    return r;
  }
  // Lets the window take everything that arrived.
  void Settle() {
    // Up to 10 s for the window to be idle with no request left waiting in its inbox.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return !window->isBusy() && !window->inbox()->isWaiting(); }, 10000));
  }
  QByteArray Message(const QString& user, const QString& f, const QString& page,
                     const QString& name) {
    // Quoted user and folder, two blanks, the page unquoted, then the quoted name.
    return SimulatorMessage(QStringLiteral(" \"%1\" \"%2\"  %3 \"%4\"").arg(user, f, page, name));
  }

  tvx::test::TempEnv env;
  QString folder;
  std::unique_ptr<SimulatorWindow> window;
};

TEST_F(SimRequestsTest, ARequestOpensItsDrawingAndIsAnswered) {
  EXPECT_EQ(Send(Message("Handheld1", folder, "1", "plan.dwg")), SimulatorAck);
  // Page 1 opens the backup table, Backup/plan_dwg.pdb.
  EXPECT_EQ(window->loadedFile(), folder + "/Backup/plan_dwg.pdb");
  EXPECT_EQ(window->user(), "Handheld1");
  EXPECT_EQ(window->userFolder(), folder);
  // Some of the screen area's pixels are lit, so the drawing was drawn.
  EXPECT_GT(test::LitPixels(window->canvasImage(),
                            QRect(QPoint(), Child<QWidget>(*window, "screen").size())),
            0);
  EXPECT_TRUE(window->isEnabled());
}

TEST_F(SimRequestsTest, UserAndFolderOnlyChangeTheUser) {
  // Without page and name only the user and folder change, and no table is loaded.
  EXPECT_EQ(Send(SimulatorMessage(SimulatorArgs({"Handheld1", folder, {}, {}}))), SimulatorAck);
  EXPECT_EQ(window->user(), "Handheld1");
  EXPECT_EQ(window->userFolder(), folder);
  EXPECT_TRUE(window->loadedFile().isEmpty());
}

TEST_F(SimRequestsTest, BadRequestsOpenNothingAndAreAnswered) {
  // Every bad request is still answered, loads nothing and leaves the user "Emulador".
  const QByteArray bad[] = {
      Message("Handheld1", folder, "x", "plan.dwg"),
      Message("Handheld1", folder, "1", "../Backup/plan.dwg"),
      Message("Handheld1", folder + "/Backup/..", "1", ".."),
      Message("..", folder, "1", "plan.dwg"),
      Message("Handheld1", "Palm/Handheld1", "1", "plan.dwg"),
      // A quote in the name moves the pieces: page 1 and a path would follow.
      Message("Handheld1", folder, "0", "x\"  1 \"plan.dwg"),
      // No zero: the text ends where the message does, with a half piece.
      SimulatorMessage(SimulatorArgs({"Handheld1", folder, 1, "plan.dwg"})).chopped(3),
      QByteArray(),
  };
  for (const QByteArray& m : bad) {
    EXPECT_EQ(Send(m), SimulatorAck) << m.toStdString();
    EXPECT_TRUE(window->loadedFile().isEmpty()) << m.toStdString();
    EXPECT_EQ(window->user(), "Emulador") << m.toStdString();
  }
}

TEST_F(SimRequestsTest, AnsweredAtOnceWhileALargeTableLoadsAndTheNewestWins) {
  const QString many = env.path("many.dxf");
  // 60000 lines make a table large enough that its load is still running when the second request
  // comes.
  ASSERT_TRUE(test::WriteManyLines(many, 60000));
  ASSERT_TRUE(test::MakeTable(many, folder + "/Install/many.dxf.pdb"));

  // The first request starts the long load; the second arrives during it.
  auto first = std::async(std::launch::async, [&] {
    return InstanceChannel::send(kClass, Message("Handheld1", folder, "0", "many.dxf"), 5000);
  });
  auto second = std::async(std::launch::async, [&] {
    QElapsedTimer waited;
    waited.start();
    // The second request waits until the first load has started, or gives up after 10 s.
    while (!window->isBusy() && waited.elapsed() < 10000)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QElapsedTimer t;
    t.start();
    const std::optional<std::uint32_t> r =
        InstanceChannel::send(kClass, Message("Handheld1", folder, "0", "plate.dxf"), 5000);
    // isBusy is read right after the answer, to show the load was still running when the reply
    // came.
    return std::make_tuple(r, t.elapsed(), bool(window->isBusy()));
  });
  // This thread serves the window meanwhile, as in Send.
  while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QTest::qWait(1);
  const auto [reply, ms, stillLoading] = second.get();
  EXPECT_EQ(first.get(), SimulatorAck);
  EXPECT_EQ(reply, SimulatorAck);
  EXPECT_TRUE(stillLoading) << "the load ended before the second request was answered";
  // The answer must come within 100 ms, not after the load.
  EXPECT_LT(ms, 100);
  Settle();
  // The newer request wins: plate.dxf's table is shown, not the large one.
  EXPECT_EQ(window->loadedFile(), folder + "/Install/plate.dxf.pdb");
}

TEST_F(SimRequestsTest, TwoQuickRequestsShowTheSecondDrawing) {
  auto both = std::async(std::launch::async, [&] {
    // Two requests sent back to back from one thread, the second naming plate.dxf.
    return InstanceChannel::send(kClass, Message("Handheld1", folder, "1", "plan.dwg"), 5000) ==
               SimulatorAck &&
           InstanceChannel::send(kClass, Message("Handheld1", folder, "0", "plate.dxf"), 5000) ==
               SimulatorAck;
  });
  while (both.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QTest::qWait(1);
  EXPECT_TRUE(both.get());
  Settle();
  EXPECT_EQ(window->loadedFile(), folder + "/Install/plate.dxf.pdb");
}

TEST_F(SimRequestsTest, ClosingStopsAnsweringAndRemovesTheSocket) {
  const QString socket = InstanceChannel::socketPath(kClass);
  EXPECT_TRUE(QFileInfo::exists(socket));
  // Closing the window removes the socket file, and the channel no longer exists.
  window->close();
  EXPECT_FALSE(QFileInfo::exists(socket));
  EXPECT_FALSE(InstanceChannel::exists(kClass));
}

}  // namespace
}  // namespace tvx::sim
