// The real program on a private X server, house.dxf on its screen: the window cut to the
// skin's outline (or not), the skin's picture around the drawing, read back from the root
// window. The screenshots are kept in the build's screenshots/skins folder.
#include "platform/ini_file.h"
#include "platform/settings_store.h"
#include "platform/tests/test_env.h"
#include "platform/window_shape.h"
#include "simulator/skin_folder.h"
#include "simulator/skin_layout.h"
#include "simulator/skins.h"
#include "simulator/tests/sim_tables.h"
#include "simulator/tests/xvfb_env.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tvx::sim {
namespace {

using tvx::test::XvfbEnvironment;

const QString kDist = QStringLiteral(TVX_DIST_DIR);
const QString kShots = QStringLiteral(TVX_SHOT_DIR);
const char* const kShipped[] = {"Birch", "Cedar", "Maple Tall", "Maple Wide", "Slate"};

struct Shown {
  QImage shot;
  QRect lit;  // what is not the black root window
};

// The skin as the window should show it: its picture, what the outline keeps and the parts
// the program draws over (screen with tool bar, clock).
struct Expected {
  QImage picture;
  QRegion kept;
  QRect drawn;
  QRect screen;
  QRect clock;
};

Expected Expect(const QString& skin, bool flag) {
  const QString dir = kDist + "/SkinPalm/" + skin;
  Expected e;
  e.picture = QImage(dir + "/skin.JPG").convertToFormat(QImage::Format_RGB32);
  const SkinLayout layout = ReadSkinLayout(IniFile(dir + "/skin.ini"), {});
  if (flag)
    e.kept = QRegion(e.picture.rect());
  else
    e.kept = layout.Mask ? MaskRegion(QImage(dir + "/skinS.bmp"))
                         : Skins::RoundedWindowRegion(e.picture.size());
  e.screen = layout[SkinPart::Screen];
  e.clock = layout[SkinPart::PalmClock].adjusted(-2, -2, 2, 2);
  e.drawn = e.screen.united(layout[SkinPart::PalmClock]).adjusted(-2, -2, 2, 2);
  return e;
}

// The button strip is a JPEG of its own: close, not equal, to the picture below it.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 24 && std::abs(qGreen(a) - qGreen(b)) <= 24 &&
         std::abs(qBlue(a) - qBlue(b)) <= 24;
}

// Sampled pixels that differ from the picture inside the outline or from the black root
// outside it, the program's own drawing left out.
int Differences(const Shown& s, const Expected& e, const QPoint& at) {
  int bad = 0;
  for (int y = 0; y < e.picture.height(); y += 3) {
    for (int x = 0; x < e.picture.width(); x += 3) {
      if (e.drawn.contains(x, y))
        continue;
      const QRgb want = e.kept.contains(QPoint(x, y)) ? e.picture.pixel(x, y) : qRgb(0, 0, 0);
      bad += !Near(s.shot.pixel(at + QPoint(x, y)), want);
    }
  }
  return bad;
}

class TvxsimScreenTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (XvfbEnvironment::display().isEmpty()) {
      if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no X server for window shapes (install xvfb)";
      FAIL() << "Xvfb is installed but did not start";
    }
    folder = env.path("Palm/Ann");
    ASSERT_TRUE(test::MakeTable(test::kHouse, folder + "/Install/house.dxf.pdb"));
    QDir().mkpath(kShots);
  }
  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.terminate();
      if (!program.waitForFinished(5000))
        program.kill();
      program.waitForFinished(2000);
    }
  }

  // Starts tvxsim with the skin and flag written before, showing house.dxf, and waits until
  // the screen has stayed the same for a moment.
  Shown Run(const QString& skin, bool flag, bool drawing = true) {
    SettingsStore store;
    store.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Tarvix CAD\\SKIN", "SKIN",
                    flag ? "1" : "0");
    store.writeText(SettingsRoot::CurrentUser, "Software\\Tarvix\\Tarvix CAD\\skin", "filename",
                    skin);
    program.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    QStringList args{"Ann", folder};
    if (drawing)
      args << "0"
           << "house.dxf";
    program.start(kDist + "/tvxsim", args);
    EXPECT_TRUE(program.waitForStarted(5000));
    Shown s;
    QImage last;
    QElapsedTimer clock;
    clock.start();
    int still = 0;
    while (clock.elapsed() < 15000 && still < 4) {
      QTest::qWait(150);
      s.shot = XvfbEnvironment::GrabRoot();
      still = (!last.isNull() && s.shot == last && !Lit(s.shot).isEmpty()) ? still + 1 : 0;
      last = s.shot;
    }
    s.lit = Lit(s.shot);
    s.shot.copy(s.lit.adjusted(-20, -20, 20, 20))
        .save(kShots + "/" + skin + (flag ? " whole" : " cut") + (drawing ? "" : " empty") +
              ".png");
    return s;
  }
  void Stop() {
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(5000));
  }

  static QRect Lit(const QImage& img) { return test::LitBox(img, img.rect()); }

  // The cut window shows the kept part of the picture, the root elsewhere, and the drawing
  // on its screen.
  void Check(const QString& skin, bool flag) {
    const Expected e = Expect(skin, flag);
    ASSERT_FALSE(e.picture.isNull());
    const Shown s = Run(skin, flag);
    ASSERT_EQ(s.lit.size(), e.kept.boundingRect().size());
    const QPoint at = s.lit.topLeft() - e.kept.boundingRect().topLeft();
    const QSize size = e.picture.size();
    for (const QPoint& corner :
         {QPoint(0, 0), QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1),
          QPoint(size.width() - 1, size.height() - 1)}) {
      const QRgb shown = s.shot.pixel(at + corner) & 0xFFFFFF;
      if (flag)
        EXPECT_EQ(shown, e.picture.pixel(corner) & 0xFFFFFF);
      else
        EXPECT_EQ(shown, 0u) << corner.x() << "," << corner.y();
    }
    EXPECT_EQ(Differences(s, e, at), 0);
    EXPECT_GT(test::LitPixels(s.shot, e.screen.translated(at)), 100);
  }

  tvx::test::TempEnv env;
  QString folder;
  QProcess program;
};

TEST_P(TvxsimScreenTest, CutToTheOutline) {
  Check(QString::fromLatin1(GetParam()), false);
}

TEST_P(TvxsimScreenTest, WholeWithTheFlagSet) {
  Check(QString::fromLatin1(GetParam()), true);
}

INSTANTIATE_TEST_SUITE_P(Shipped, TvxsimScreenTest, ::testing::ValuesIn(kShipped),
                         [](const auto& info) {
                           return QString(info.param).remove(' ').toStdString();
                         });

// The drawing changes the screen area and nothing else of the window.
TEST_F(TvxsimScreenTest, DrawingShowsOnlyInTheScreenArea) {
  const Expected e = Expect("Cedar", true);
  const Shown empty = Run("Cedar", true, false);
  Stop();
  const Shown drawn = Run("Cedar", true);
  ASSERT_EQ(empty.lit, drawn.lit);
  // The clock may turn a minute between the runs.
  const QPoint at = drawn.lit.topLeft();
  const QRect screen = e.screen.translated(at);
  const QRect clock = e.clock.translated(at);
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < empty.shot.height(); ++y)
    for (int x = 0; x < empty.shot.width(); ++x)
      if (empty.shot.pixel(x, y) != drawn.shot.pixel(x, y)) {
        if (screen.contains(x, y))
          ++inside;
        else if (!clock.contains(x, y))
          ++outside;
      }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

TEST(TvxsimScreenSkinsTest, EveryShippedSkinIsShown) {
  QStringList listed;
  for (const char* name : kShipped)
    listed << QString::fromLatin1(name);
  EXPECT_EQ(SubfolderNames(kDist + "/SkinPalm"), listed);
}

}  // namespace
}  // namespace tvx::sim
