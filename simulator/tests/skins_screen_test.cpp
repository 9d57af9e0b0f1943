// The window shape as the X server cuts it: the offscreen platform ignores window masks, so
// these run against a private Xvfb server and read the screen back.
#include "simulator/skins.h"

#include "platform/tests/test_env.h"
#include "simulator/tests/skin_test_window.h"
#include "simulator/tests/xvfb_env.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace tvx {
namespace {

using test::XvfbEnvironment;

const QString kShipped = QStringLiteral(TVX_DIST_DIR "/SkinPalm");
const QPoint kAt(120, 90);

// Screenshots land in $TVX_SHOT_DIR when it is set.
void KeepShot(const QImage& shot, const QString& name) {
  const QString dir = qEnvironmentVariable("TVX_SHOT_DIR");
  if (!dir.isEmpty())
    shot.save(dir + "/" + name + ".png");
}

class SkinScreenTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (XvfbEnvironment::display().isEmpty())
      GTEST_SKIP() << "no X server for window shapes";
  }

  // The screen once the window shows what it should, or after five seconds: painting
  // follows the server's expose events at its own pace.
  QImage Settle(const QImage& picture, const QRegion& kept) {
    QElapsedTimer clock;
    clock.start();
    QImage shot;
    do {
      QTest::qWait(50);
      if (window.pos() != kAt)
        window.move(kAt);
      shot = XvfbEnvironment::GrabRoot();
    } while (Mismatches(shot, picture, kept) != 0 && clock.elapsed() < 5000);
    return shot;
  }

  // Every sampled picture pixel shows on the screen where `kept` keeps it, and the black
  // root window shows elsewhere. Answers the number of pixels that differ.
  int Mismatches(const QImage& shot, const QImage& picture, const QRegion& kept) {
    int bad = 0;
    for (int y = 0; y < picture.height(); y += 3) {
      for (int x = 0; x < picture.width(); x += 3) {
        const QRgb want = kept.contains(QPoint(x, y)) ? picture.pixel(x, y) : qRgb(0, 0, 0);
        bad += (shot.pixel(kAt + QPoint(x, y)) & 0xFFFFFF) != (want & 0xFFFFFF);
      }
    }
    return bad;
  }

  test::TempEnv env;
  test::TestWindow window;
};

TEST_P(SkinScreenTest, CutShowsTheRootAtTheCornersAndUncutTheWholePicture) {
  const QString name = QString::fromLatin1(GetParam());
  Skins skins(window, kShipped);
  skins.ToggleSkinFlag();  // cut
  ASSERT_FALSE(skins.SkinFlag());
  ASSERT_EQ(skins.ApplySkin(name), SkinStatus::Ok);
  window.move(kAt);
  window.show();
  const QImage picture = skins.Picture();
  const QRegion kept = window.mask();
  ASSERT_FALSE(kept.isEmpty());
  EXPECT_EQ(skins.SkinHasMask(), QFile::exists(kShipped + "/" + name + "/skinS.bmp"));

  QImage shot = Settle(picture, kept);
  KeepShot(shot, name + " cut");
  for (const QPoint& corner :
       {QPoint(0, 0), QPoint(picture.width() - 1, 0), QPoint(0, picture.height() - 1),
        QPoint(picture.width() - 1, picture.height() - 1)})
    EXPECT_EQ(shot.pixel(kAt + corner) & 0xFFFFFF, 0u) << corner.x() << "," << corner.y();
  EXPECT_EQ(Mismatches(shot, picture, kept), 0);

  // The cut-options button: the whole picture.
  skins.ToggleSkinFlag();
  shot = Settle(picture, QRegion(picture.rect()));
  KeepShot(shot, name + " whole");
  EXPECT_EQ(Mismatches(shot, picture, QRegion(picture.rect())), 0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, SkinScreenTest, ::testing::Values("Cedar", "Slate"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tvx
