// The real program on a private X server, as a user meets it: a drawing whose lowest and
// highest entities are horizontal lines at its extents shows both lines above the tool bar
// on every shipped skin; each damaged input puts its message, in the language in use, where
// the drawing would be and names the file and the reason on standard error; a drawing far
// from the origin keeps the window open.
#include "platform/ini_file.h"
#include "platform/settings_store.h"
#include "platform/tests/test_env.h"
#include "simulator/screen_message.h"
#include "simulator/skin_layout.h"
#include "simulator/tests/line_drawings.h"
#include "simulator/tests/sim_tables.h"
#include "simulator/tests/xvfb_env.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace tvx::sim {
namespace {

using tvx::test::XvfbEnvironment;

const QString kDist = QStringLiteral(TVX_DIST_DIR);
const char* const kShipped[] = {"Birch", "Cedar", "Maple Tall", "Maple Wide", "Slate"};

QRect SkinRect(const QString& skin, const char* section) {
  return ReadSkinRect(IniFile(kDist + "/SkinPalm/" + skin + "/skin.ini"), section, {});
}

// The screen area's part above the tool bar, in the picture's pixels.
QRect FreeScreen(const QString& skin) {
  const QRect screen = SkinRect(skin, "Screen");
  const QRect bar = SkinRect(skin, "CADRect");
  return QRect(screen.topLeft(), QPoint(screen.right(), std::min(screen.bottom(), bar.top() - 1)));
}

class TvxsimUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (XvfbEnvironment::display().isEmpty()) {
      if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no X server (install xvfb)";
      FAIL() << "Xvfb is installed but did not start";
    }
    folder = env.path("Palm/Ann");
  }
  void TearDown() override { Stop(); }

  void Settings(const QString& skin, const QString& language = "English") {
    SettingsStore store;
    const QString key = "Software\\Tarvix\\Tarvix CAD\\";
    store.writeText(SettingsRoot::CurrentUser, key + "SKIN", "SKIN", "1");  // whole picture
    store.writeText(SettingsRoot::CurrentUser, key + "skin", "filename", skin);
    store.writeText(SettingsRoot::CurrentUser, key + "Config", "Language", language);
  }

  // Starts tvxsim on Install/<name> of `folder` and waits until the screen has stayed the same
  // for a moment; the picture's top-left corner on the root window is `at`.
  QImage Run(const QString& userFolder, const QString& name) {
    program.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    program.start(kDist + "/tvxsim", {"Ann", userFolder, "0", name});
    EXPECT_TRUE(program.waitForStarted(5000));
    QImage shot, last;
    QElapsedTimer clock;
    clock.start();
    int still = 0;
    while (clock.elapsed() < 15000 && still < 4) {
      QTest::qWait(150);
      shot = XvfbEnvironment::GrabRoot();
      still = (!last.isNull() && shot == last && !test::LitBox(shot, shot.rect()).isEmpty())
                  ? still + 1
                  : 0;
      last = shot;
    }
    at = test::LitBox(shot, shot.rect()).topLeft();
    return shot;
  }
  QString Stop() {
    if (program.state() != QProcess::NotRunning) {
      program.terminate();
      if (!program.waitForFinished(5000))
        program.kill();
      program.waitForFinished(2000);
    }
    return QString::fromLocal8Bit(program.readAllStandardError());
  }

  tvx::test::TempEnv env;
  QString folder;
  QProcess program;
  QPoint at;
};

TEST_F(TvxsimUserTest, BothEdgeLinesShowAboveTheToolBarOnEverySkin) {
  ASSERT_TRUE(test::WriteLineDrawing(env.path("lines.dxf"), {0, 0, 300, 100}));
  ASSERT_TRUE(test::MakeTable(env.path("lines.dxf"), folder + "/Install/lines.dxf.pdb"));
  for (const char* name : kShipped) {
    const QString skin = QString::fromLatin1(name);
    SCOPED_TRACE(name);
    Settings(skin);
    const QImage shot = Run(folder, "lines.dxf");
    Stop();
    const QRect free = FreeScreen(skin).translated(at);
    const QImage screen = shot.copy(free);
    const QRect box = test::LitBox(screen, screen.rect());
    ASSERT_FALSE(box.isEmpty());
    // Whole lines in the first and last lit rows, and the drawing as wide as the screen.
    int top = 0, bottom = 0;
    for (int x = 0; x < screen.width(); ++x) {
      top += (screen.pixel(x, box.top()) & 0xFFFFFF) != 0;
      bottom += (screen.pixel(x, box.bottom()) & 0xFFFFFF) != 0;
    }
    EXPECT_GE(top, box.width() * 9 / 10);
    EXPECT_GE(bottom, box.width() * 9 / 10);
    EXPECT_GE(box.width(), free.width() - 2);
    EXPECT_GT(box.height(), 5);
  }
}

struct Damaged {
  const char* name;      // the drawing asked for
  const char* language;  // the language in use
  const char* text;      // the message in that language
};

TEST_F(TvxsimUserTest, DamagedInputsSayWhyOnTheScreenAndOnStandardError) {
  ASSERT_TRUE(test::MakeTable(test::kHouse, folder + "/Install/house.dxf.pdb"));
  QFile whole(folder + "/Install/house.dxf.pdb");
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray table = whole.readAll();
  tvx::test::writeFile(folder + "/Install/cut.dxf.pdb", table.left(table.size() * 2 / 3));
  tvx::test::writeFile(folder + "/Install/empty.dxf.pdb", QByteArray());
  // A database head naming the drawing's fields, its records garbage.
  QByteArray garbage = table.left(table.size() / 4);
  for (int i = 200; i < garbage.size(); ++i)
    garbage[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
  tvx::test::writeFile(folder + "/Install/garbage.dxf.pdb", garbage);
  ASSERT_TRUE(test::WriteHiddenDrawing(env.path("hidden.dxf")));
  ASSERT_TRUE(test::MakeTable(env.path("hidden.dxf"), folder + "/Install/hidden.dxf.pdb"));

  const Damaged cases[] = {
      {"cut.dxf", "English", "Not a drawing, or a damaged one"},
      {"empty.dxf", "Español", "No es un dibujo, o está dañado"},
      {"garbage.dxf", "Português", "Não é um desenho, ou está danificado"},
      {"gone.dxf", "Español", "Archivo no encontrado"},
      {"hidden.dxf", "Português", "O desenho não tem nada para mostrar"},
      {"house.dxf", "English", "Folder not found"},  // in a folder that does not exist
  };
  const QString skin = "Cedar";
  const QRect screen = SkinRect(skin, "Screen");
  const QRect free = FreeScreen(skin).translated(-screen.topLeft());
  for (const Damaged& d : cases) {
    SCOPED_TRACE(d.name);
    const QString text = QString::fromUtf8(d.text);
    const bool noFolder = text == "Folder not found";
    const QString userFolder = noFolder ? env.path("Palm/Nobody") : folder;
    Settings(skin, QString::fromUtf8(d.language));
    const QImage shot = Run(userFolder, d.name);
    const QString error = Stop();
    const QString path = userFolder + "/Install/" + d.name + ".pdb";
    EXPECT_TRUE(error.contains("tvxsim: " + path + ": " + text)) << error.toStdString();
    if (noFolder) {
      EXPECT_TRUE(error.contains(userFolder)) << error.toStdString();
    }

    // The screen as the message alone paints it, over nothing drawn.
    QImage want(screen.size(), QImage::Format_RGB32);
    want.fill(Qt::black);
    PaintScreenMessage(want, free, text, QString::fromUtf8(d.name) + ".pdb", ScreenMessageFont());
    const QImage shown = shot.copy(screen.translated(at)).copy(free);
    const QImage painted = want.copy(free);
    int differ = 0;
    for (int y = 0; y < painted.height(); ++y)
      for (int x = 0; x < painted.width(); ++x)
        differ += (shown.pixel(x, y) & 0xFFFFFF) != (painted.pixel(x, y) & 0xFFFFFF);
    EXPECT_GT(test::LitPixels(painted, painted.rect()), 100);
    EXPECT_LE(differ, 10) << d.language;
    shot.copy(screen.translated(at))
        .save(QStringLiteral(TVX_SHOT_DIR "/../messages/") + d.name + ".png");
  }
}

// A drawing millions of units from the origin: the window stays open and shows it.
TEST_F(TvxsimUserTest, FarFromTheOriginTheWindowStaysOpen) {
  ASSERT_TRUE(test::WriteLineDrawing(env.path("far.dxf"), {6.4e6, -3.9e6, 250, 180}));
  ASSERT_TRUE(test::MakeTable(env.path("far.dxf"), folder + "/Install/far.dxf.pdb"));
  Settings("Slate");
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    const QImage shot = Run(folder, "far.dxf");
    EXPECT_GT(test::LitPixels(shot, FreeScreen("Slate").translated(at)), 100);
    QTest::qWait(2500);
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_FALSE(test::LitBox(XvfbEnvironment::GrabRoot(), shot.rect()).isEmpty());
    // Ended from outside, the program says so.
    EXPECT_TRUE(Stop().contains("tvxsim: closing on a terminate signal"));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  }
}

}  // namespace
}  // namespace tvx::sim
