/*
 * Checks RequestInbox as the receiving end of the simulator's instance channel. A sender gets
 * SimulatorAck at once, even while the receiving thread is asleep. Only the newest waiting text is
 * kept for take(), and that text ends at the message's length or at its first zero byte. Only one
 * inbox can hold the channel at a time. Each test opens its own inbox in a temporary environment,
 * with the core application made in SetUp.
 */
#include "simulator/request_inbox.h"

#include "platform/instance_channel.h"
#include "platform/tests/test_env.h"
#include "ui/simulator_request.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <future>

namespace tvx::sim {
namespace {

const QString kClass = QString::fromLatin1(kSimulatorClass);

class RequestInboxTest : public ::testing::Test {
 protected:
  // Each test gets a QCoreApplication before its inbox opens; the arrival test also needs it for
  // QTest::qWait to deliver signals.
  void SetUp() override { test::ensureApplication<QCoreApplication>(); }
  test::TempEnv env;
};

std::optional<std::uint32_t> Send(const QByteArray& message) {
  // Each send waits at most 2000 ms for an answer.
  return InstanceChannel::send(kClass, message, 2000);
}

TEST_F(RequestInboxTest, AnswersAtOnceWhileTheWindowIsBusy) {
  RequestInbox inbox;
  ASSERT_TRUE(inbox.open());
  // The window's thread is busy (a drawing loading) while the desktop asks.
  auto reply = std::async(std::launch::async, [] {
    QElapsedTimer t;
    t.start();
    const std::optional<std::uint32_t> r = Send(SimulatorMessage(" \"Ann\" \"/a\" "));
    return std::make_pair(r, t.elapsed());
  });
  // Sleeping 1.5 s keeps this thread out of its event loop, so a reply that is ready and took
  // under 1000 ms shows the answer never waited for this thread.
  QThread::msleep(1500);
  ASSERT_EQ(reply.wait_for(std::chrono::seconds(0)), std::future_status::ready)
      << "no answer while the window was busy";
  const auto [answer, ms] = reply.get();
  EXPECT_EQ(answer, SimulatorAck);
  EXPECT_LT(ms, 1000);
  // take() hands the text out once; the second call finds nothing.
  EXPECT_EQ(inbox.take(), QString(" \"Ann\" \"/a\" "));
  EXPECT_EQ(inbox.take(), std::nullopt);
}

TEST_F(RequestInboxTest, ANewerWaitingRequestReplacesTheOlder) {
  RequestInbox inbox;
  ASSERT_TRUE(inbox.open());
  int arrivals = 0;
  QObject::connect(&inbox, &RequestInbox::arrived, [&] { ++arrivals; });
  // Both sends finish before this thread takes anything, so the second text replaces the first
  // while it waits.
  auto sent = std::async(std::launch::async, [] {
    return Send(SimulatorMessage("first")) == SimulatorAck &&
           Send(SimulatorMessage("second")) == SimulatorAck;
  });
  EXPECT_TRUE(sent.get());
  EXPECT_EQ(inbox.take(), QString("second"));
  EXPECT_EQ(inbox.take(), std::nullopt);
  // The wait runs the event loop so that queued arrived signals reach this thread: two sends give
  // two arrivals even though only one text remains.
  QTest::qWait(50);
  EXPECT_EQ(arrivals, 2);  // told on the window's thread
}

TEST_F(RequestInboxTest, TextEndsAtTheDeliveredLengthOrItsZero) {
  RequestInbox inbox;
  ASSERT_TRUE(inbox.open());
  auto sent = std::async(std::launch::async, [] { return Send(QByteArray("no zero here")); });
  EXPECT_EQ(sent.get(), SimulatorAck);
  EXPECT_EQ(inbox.take(), QString("no zero here"));
  // Eight bytes with a zero after "cut": the text stops at the zero, while the first message, with
  // no zero, is taken whole.
  sent = std::async(std::launch::async, [] { return Send(QByteArray("cut\0rest", 8)); });
  EXPECT_EQ(sent.get(), SimulatorAck);
  EXPECT_EQ(inbox.take(), QString("cut"));
}

TEST_F(RequestInboxTest, OneSimulatorAnswersAndClosingRemovesTheSocket) {
  RequestInbox first;
  ASSERT_TRUE(first.open());
  RequestInbox second;
  // A second inbox cannot open while the first holds the channel.
  EXPECT_FALSE(second.open());
  EXPECT_FALSE(second.isOpen());
  const QString socket = InstanceChannel::socketPath(kClass);
  EXPECT_TRUE(QFileInfo::exists(socket));
  // Closing removes the socket file, and the channel no longer exists, which lets the second inbox
  // open.
  first.close();
  EXPECT_FALSE(QFileInfo::exists(socket));
  EXPECT_FALSE(InstanceChannel::exists(kClass));
  EXPECT_TRUE(second.open());
}

}  // namespace
}  // namespace tvx::sim
