/*
 * Tests of InstanceChannel, a per-user local socket through which a second program hands bytes to
 * the running one and gets its listener's reply, and of SingleInstance, which lets one copy per
 * name hold a lock. A TempEnv gives each test its own run folder for the socket. Senders run on
 * another thread through fromAnotherProgram while this thread keeps processing events, since the
 * listener is served by this thread's loop.
 */
#include "platform/instance_channel.h"

#include "platform/single_instance.h"
#include "platform/tests/test_env.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>

namespace tvx {
namespace {

// socketPath builds the socket name from this class and the user id.
const QString kClass = QStringLiteral("TForSimulator");

// A socket of something else bound at path; -1 when it cannot be bound.
int BoundSocket(const QByteArray& path) {
  // A Unix stream socket that is bound but not listening, unless the caller listens on it, stands
  // for a socket file that no channel answers on.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.constData(), path.size());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
    return fd;
  if (fd >= 0)
    ::close(fd);
  return -1;
}

class InstanceChannelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication<QCoreApplication>(); }

  // Runs `f` on another thread while this one keeps serving events, as a second program would.
  template <class F>
  static auto fromAnotherProgram(F f) {
    // launch::async forces a real thread. Polling every 5 ms with processEvents lets the listener
    // here accept and reply, where a plain get() would block the loop the reply depends on.
    auto result = std::async(std::launch::async, f);
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return result.get();
  }

  // A raw peer that connects and writes `bytes`, then waits for the channel to hang up.
  static bool peerIsDroppedAfterWriting(const QByteArray& bytes) {
    // True only when the channel sends nothing back within 3000 ms and the socket is no longer
    // connected, meaning the channel hung up.
    return fromAnotherProgram([bytes] {
      QLocalSocket s;
      s.connectToServer(InstanceChannel::socketPath(kClass));
      if (!s.waitForConnected(2000))
        return false;
      s.write(bytes);
      s.waitForBytesWritten(2000);
      return !s.waitForReadyRead(3000) && s.state() != QLocalSocket::ConnectedState;
    });
  }

  test::TempEnv env;
};

TEST_F(InstanceChannelTest, MessageReachesTheListenerAndItsReplyComesBack) {
  InstanceChannel channel(kClass);
  QByteArray received;
  // The listener gets the message bytes and its return value is what send hands back.
  ASSERT_TRUE(channel.listen([&](const QByteArray& m) {
    received = m;
    return 0x5A17AC4Bu;
  }));
  EXPECT_TRUE(InstanceChannel::exists(kClass));

  // Leading and doubled spaces and quotes show the bytes arrive untouched, with no trimming or
  // parsing.
  const QByteArray args = " \"Ana\" \"/home/ana/Palm/AnaB\"  0 \"plan.dwg\"";
  const auto reply = fromAnotherProgram([&] { return InstanceChannel::send(kClass, args); });
  EXPECT_EQ(reply, 0x5A17AC4Bu);
  EXPECT_EQ(received, args);

  // An empty message and one of the largest size pass too.
  const QByteArray largest(InstanceChannel::kMaxMessage, 'x');
  EXPECT_EQ(fromAnotherProgram([&] { return InstanceChannel::send(kClass, largest); }),
            0x5A17AC4Bu);
  EXPECT_EQ(received, largest);
  EXPECT_EQ(fromAnotherProgram([&] { return InstanceChannel::send(kClass, {}); }), 0x5A17AC4Bu);
  EXPECT_EQ(received, QByteArray());
}

TEST_F(InstanceChannelTest, NobodyListeningGivesNoReply) {
  EXPECT_FALSE(InstanceChannel::exists(kClass));
  // With no socket to reach, send returns nullopt once its wait of 500 is over.
  EXPECT_EQ(InstanceChannel::send(kClass, "x", 500), std::nullopt);
}

TEST_F(InstanceChannelTest, SocketIsOwnerOnlyAndNamedAfterClassAndUser) {
  InstanceChannel channel(kClass);
  ASSERT_TRUE(channel.listen([](const QByteArray&) { return 1u; }));
  const QString path = InstanceChannel::socketPath(kClass);
  // The socket lies at run/tarvix-<class>-<uid> in the environment's folder. The mask checks that
  // group and others hold no permission bits.
  EXPECT_EQ(path, env.path("run/tarvix-TForSimulator-" + QString::number(::getuid())));
  const QFileInfo fi(path);
  ASSERT_TRUE(fi.exists());
  EXPECT_EQ(fi.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());
}

TEST_F(InstanceChannelTest, ClassNamesThatAreNotPlainNamesAreRefused) {
  // Each bad name is refused before any socket: socketPath is empty, listen fails and send gives
  // nullopt, so a slash, dot or space never turns into a path.
  for (const char* bad : {"", "../x", "a/b", "with space", "dot.ted"}) {
    EXPECT_TRUE(InstanceChannel::socketPath(bad).isEmpty()) << bad;
    InstanceChannel c(bad);
    EXPECT_FALSE(c.listen([](const QByteArray&) { return 0u; })) << bad;
    EXPECT_EQ(InstanceChannel::send(bad, "x", 100), std::nullopt) << bad;
  }
}

TEST_F(InstanceChannelTest, SecondListenerIsRefusedWhileTheFirstRuns) {
  // While the first holds the name, the second cannot listen and senders keep reaching the first.
  // After first.close(), the second may listen and its reply 2 comes back.
  InstanceChannel first(kClass), second(kClass);
  ASSERT_TRUE(first.listen([](const QByteArray&) { return 1u; }));
  EXPECT_FALSE(second.listen([](const QByteArray&) { return 2u; }));
  EXPECT_EQ(fromAnotherProgram([] { return InstanceChannel::send(kClass, "x"); }), 1u);
  first.close();
  EXPECT_TRUE(second.listen([](const QByteArray&) { return 2u; }));
  EXPECT_EQ(fromAnotherProgram([] { return InstanceChannel::send(kClass, "x"); }), 2u);
}

TEST_F(InstanceChannelTest, SocketLeftByAProgramThatDiedIsTakenOver) {
  // The file is left as a program that died would leave it, and listen must take it over rather
  // than refuse as it does for a live listener.
  const QByteArray path = QFile::encodeName(InstanceChannel::socketPath(kClass));
  const int fd = BoundSocket(path);
  ASSERT_GE(fd, 0);
  ::close(fd);  // bound, never listening, file left behind
  ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));

  InstanceChannel channel(kClass);
  ASSERT_TRUE(channel.listen([](const QByteArray&) { return 9u; }));
  EXPECT_EQ(fromAnotherProgram([] { return InstanceChannel::send(kClass, "x"); }), 9u);
}

TEST_F(InstanceChannelTest, OverlongOrUnfinishedMessagesAreDroppedUnanswered) {
  InstanceChannel channel(kClass);
  // Set before listen; with it, the unfinished peers below must be dropped before their 3000 ms
  // read wait ends.
  channel.setReceiveWait(300);
  int calls = 0;
  ASSERT_TRUE(channel.listen([&](const QByteArray&) {
    ++calls;
    return 1u;
  }));
  // The sender refuses to send too much.
  EXPECT_EQ(InstanceChannel::send(kClass, QByteArray(InstanceChannel::kMaxMessage + 1, 'x'), 500),
            std::nullopt);
  // A length beyond the bound, a length never followed by its bytes, a half length.
  const QByteArray tooLong("\x01\x00\x01\x00", 4);  // 65537
  // Each message starts with a four-byte length. These peers send a length over the bound, a
  // length whose bytes never all arrive, and only half a length.
  EXPECT_TRUE(peerIsDroppedAfterWriting(tooLong + "abc"));
  EXPECT_TRUE(peerIsDroppedAfterWriting(QByteArray("\x0a\x00\x00\x00", 4) + "abc"));
  EXPECT_TRUE(peerIsDroppedAfterWriting(QByteArray("\x0a\x00", 2)));
  // calls stays 0: a malformed or partial message never reaches the listener.
  EXPECT_EQ(calls, 0);
  // The channel still serves well-formed messages.
  EXPECT_EQ(fromAnotherProgram([] { return InstanceChannel::send(kClass, "ok"); }), 1u);
  EXPECT_EQ(calls, 1);
}

TEST_F(InstanceChannelTest, SenderStopsWaitingForAListenerThatNeverAnswers) {
  // Something holds the name and accepts connections but never reads or answers.
  const QByteArray path = QFile::encodeName(InstanceChannel::socketPath(kClass));
  const int fd = BoundSocket(path);
  ASSERT_GE(fd, 0);
  // A backlog lets the system accept connections though nothing reads, so send connects and only
  // its own wait can end it with nullopt.
  ASSERT_EQ(::listen(fd, 4), 0);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(InstanceChannel::send(kClass, "x", 300), std::nullopt);
  EXPECT_LT(t.elapsed(), 10000);  // bounded; a hang would never come back
  ::close(fd);
  ::unlink(path.constData());
}

TEST_F(InstanceChannelTest, OneCopyPerNameRunsAtATime) {
  // Claiming again still succeeds for the holder. A second object of the same name fails while the
  // first lives, and another name is separate. Destroying the first frees the lock for the second,
  // and a name with '..' is refused.
  auto first = std::make_unique<SingleInstance>("tvxdesk");
  EXPECT_TRUE(first->claim());
  EXPECT_TRUE(first->claim());  // claiming again keeps it
  SingleInstance second("tvxdesk");
  EXPECT_FALSE(second.claim());
  SingleInstance other("tvxsim");
  EXPECT_TRUE(other.claim());
  first.reset();
  EXPECT_TRUE(second.claim());
  EXPECT_FALSE(SingleInstance("../x").claim());
}

TEST_F(InstanceChannelTest, LockOfACopyThatDiedIsTakenOver) {
  // The child claims, then ends through _exit without unclaiming. Exit status 0 proves it held the
  // lock, which the parent must still be able to claim.
  const pid_t child = ::fork();
  if (child == 0) {
    SingleInstance s("tvxdesk");
    ::_exit(s.claim() ? 0 : 1);  // dies holding the lock file
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  SingleInstance s("tvxdesk");
  EXPECT_TRUE(s.claim());
}

}  // namespace
}  // namespace tvx
