// The real program, started as the user starts it.
#include "desktop/tests/desk_test_env.h"
#include "platform/instance_channel.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace tvx {
namespace {

// The path is fixed when the test is compiled, from the TVX_DIST_DIR macro, so the test runs
// whatever binary sits in that folder.
const QString kProgram = QStringLiteral(TVX_DIST_DIR "/tvxdesk");

class DeskProgramTest : public ::testing::Test {
 protected:
  // A missing or non-executable program skips the test instead of failing it, so runs without a
  // built distribution still pass.
  void SetUp() override {
    if (!QFileInfo(kProgram).isExecutable())
      GTEST_SKIP() << "tvxdesk is not built";
  }
  // Kills any copy still running and waits up to 5 s, so a failed assertion does not leave a
  // process behind for later tests.
  void TearDown() override {
    for (QProcess* p : {&first, &second}) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
  }
  QProcess first;
  QProcess second;
};

TEST_F(DeskProgramTest, ASecondCopyEndsAtOnceAndLeavesTheFirstRunning) {
  first.start(kProgram, {});
  ASSERT_TRUE(first.waitForStarted(5000));
  // Polls for up to 15 s, giving each probe 200 ms, until the first copy's "TFordeskmain" channel
  // answers. Only then is the second copy started, so it can find the first.
  ASSERT_TRUE(QTest::qWaitFor(
      [] { return InstanceChannel::exists(QStringLiteral("TFordeskmain"), 200); }, 15000))
      << "the first copy never showed its window";

  // The second copy gets a file argument. It is expected to end within 10 s with a normal exit and
  // code 0, while the first copy keeps running and its channel still answers.
  second.start(kProgram, {QStringLiteral("drawing.dxf")});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);

  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_TRUE(InstanceChannel::exists(QStringLiteral("TFordeskmain"), 1000));
}

}  // namespace
}  // namespace tvx
