/*
 * Tests skingen as a separate program and checks its output against the shipped skin folders.
 * RunSkingen starts the program, waits up to 20 seconds and returns -1 on a timeout or crash. One
 * test draws everything twice into temporary folders, then compares the two runs with each other
 * and with the shipped copies. The others check refusals and exit codes, the list of shipped
 * skins, each skin's layout against its picture and mask, and the tool bar images' sizes. A global
 * environment creates a QGuiApplication for the images read in-process.
 */
#include "platform/ini_file.h"
#include "platform/tests/test_env.h"
#include "platform/window_shape.h"
#include "simulator/skin_layout.h"
#include "tools/skingen/skin_art.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tvx {
namespace {

const auto* const kApp =
    ::testing::AddGlobalTestEnvironment(new test::ApplicationEnvironment<QGuiApplication>);

const QString kSources = QStringLiteral(TVX_SOURCE_DIR "/resources/skins");
const QString kShipped = QStringLiteral(TVX_DIST_DIR "/SkinPalm");

int RunSkingen(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(SKINGEN_PROGRAM), args);
  if (!p.waitForFinished(20000))
    return -1;
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Every file below a folder, by relative name.
std::map<QString, QByteArray> Files(const QString& folder) {
  std::map<QString, QByteArray> out;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    out[QDir(folder).relativeFilePath(path)] = test::readFile(path);
  }
  return out;
}

TEST(SkingenTest, DrawsTheSameBytesOnEveryRun) {
  QTemporaryDir a, b;
  // Each run draws the images and every skin folder under kSources. Any failing run stops the
  // test, naming the skin folder.
  for (const QTemporaryDir* d : {&a, &b}) {
    ASSERT_EQ(RunSkingen({"images", d->filePath("images")}), 0);
    for (const QString& name : QDir(kSources).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QString src = kSources + "/" + name;
      ASSERT_EQ(RunSkingen({"skin", src + "/skin.ini", src + "/body.ini", d->filePath(name)}), 0)
          << name.toStdString();
    }
  }
  const auto first = Files(a.path());
  ASSERT_EQ(first.size(), Files(b.path()).size());
  // Requiring more than 20 files keeps two runs that wrote nothing from passing as equal.
  EXPECT_GT(first.size(), 20u);
  EXPECT_TRUE(first == Files(b.path()));
  // The shipped copies are these very files.
  for (const auto& [rel, bytes] : first) {
    // Only the skin outputs are compared with kShipped; the tool bar images are not looked for
    // there.
    if (!rel.startsWith("images/")) {
      EXPECT_EQ(test::readFile(kShipped + "/" + rel), bytes) << rel.toStdString();
    }
  }
}

TEST(SkingenTest, RefusesALayoutOutsideItsPicture) {
  QTemporaryDir d;
  const QString src = kSources + "/Cedar";
  QByteArray layout = test::readFile(src + "/skin.ini");
  // Puts a 9 in front of the [PalmClock] Left value, so 12 becomes 912, pushing that rectangle
  // outside the picture. The match needs the file's CRLF line endings.
  layout.replace("[PalmClock]\r\nLeft=", "[PalmClock]\r\nLeft=9");
  test::writeFile(d.filePath("skin.ini"), layout);
  EXPECT_EQ(RunSkingen({"skin", d.filePath("skin.ini"), src + "/body.ini", d.filePath("out")}), 1);
  // A missing body ini also exits with 1. Neither run writes skin.JPG, since Skin checks
  // everything first. An unknown command gives the usage exit code 2.
  EXPECT_EQ(RunSkingen({"skin", src + "/skin.ini", d.filePath("none.ini"), d.filePath("out")}), 1);
  EXPECT_FALSE(QFile::exists(d.filePath("out/skin.JPG")));
  EXPECT_EQ(RunSkingen({"draw"}), 2);
}

struct Claim {
  const char* name;
  QSize screen;
  bool mask;
};
// Lets gtest print a parameter as its skin name.
void PrintTo(const Claim& c, std::ostream* os) {
  *os << c.name;
}

// The shipped skins and the screens they are made for.
const Claim kClaims[] = {
    {"Birch", {160, 160}, true},      {"Cedar", {320, 320}, true},
    {"Maple Tall", {320, 480}, true}, {"Maple Wide", {480, 320}, true},
    {"Slate", {320, 320}, false},
};

// The sorted folder names must equal the claims in their listed order, so kClaims must stay in
// alphabetical order.
TEST(SkingenTest, ShipsTheSkinsItClaims) {
  QStringList names = QDir(kShipped).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  QStringList claimed;
  for (const Claim& c : kClaims)
    claimed << QString::fromLatin1(c.name);
  names.sort();
  EXPECT_EQ(names, claimed);
}

class ShippedSkinTest : public ::testing::TestWithParam<Claim> {};

// For each shipped skin: every part's section exists, the Mask flag and screen size match the
// claim, every part is non-empty and inside skin.JPG, and PalmButton.JPG has the strip's size.
TEST_P(ShippedSkinTest, LayoutFitsItsPictureAndMask) {
  const Claim c = GetParam();
  const QString folder = kShipped + "/" + c.name;
  const IniFile ini(folder + "/skin.ini");
  ASSERT_EQ(ini.loadStatus(), IniStatus::Ok);
  for (int i = 0; i < kSkinPartCount; ++i)
    EXPECT_TRUE(ini.sectionExists(SkinSection(static_cast<SkinPart>(i))))
        << SkinSection(static_cast<SkinPart>(i));
  const SkinLayout layout = ReadSkinLayout(ini, SkinLayout{});
  EXPECT_EQ(layout.Mask, c.mask);
  EXPECT_EQ(layout[SkinPart::Screen].size(), c.screen);

  const QImage picture(folder + "/skin.JPG");
  ASSERT_FALSE(picture.isNull());
  const QRect whole(QPoint(0, 0), picture.size());
  for (int i = 0; i < kSkinPartCount; ++i) {
    const QRect r = layout.rects[i];
    EXPECT_TRUE(whole.contains(r) && r.width() > 0 && r.height() > 0)
        << SkinSection(static_cast<SkinPart>(i));
  }
  EXPECT_EQ(QImageReader(folder + "/PalmButton.JPG").size(), layout[SkinPart::PalmButton].size());

  // A skin without a mask must ship no skinS.bmp.
  if (!c.mask) {
    EXPECT_FALSE(QFile::exists(folder + "/skinS.bmp"));
    return;
  }
  const QImage mask(folder + "/skinS.bmp");
  ASSERT_EQ(mask.size(), picture.size());
  // Each part must lie wholly within the region the mask keeps, and all four corners of the
  // picture must lie outside it.
  const QRegion kept = MaskRegion(mask);
  // The whole screen, strip and every button lie on the body; the corners are cut away.
  for (int i = 0; i < kSkinPartCount; ++i)
    EXPECT_EQ(kept.intersected(layout.rects[i]), QRegion(layout.rects[i]))
        << SkinSection(static_cast<SkinPart>(i));
  for (const QPoint& corner :
       {whole.topLeft(), whole.topRight(), whole.bottomLeft(), whole.bottomRight()})
    EXPECT_FALSE(kept.contains(corner));
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedSkinTest, ::testing::ValuesIn(kClaims),
                         [](const auto& info) {
                           // Test names cannot hold spaces, so "Maple Tall" becomes "MapleTall".
                           QString n = QString::fromLatin1(info.param.name);
                           return n.remove(' ').toStdString();
                         });

TEST(SkingenTest, ToolbarImagesHaveTheirListSizes) {
  QTemporaryDir d;
  ASSERT_EQ(RunSkingen({"images", d.path()}), 0);
  for (const auto& [size, tag] : {std::pair{QSize(39, 30), "large"}, {QSize(19, 15), "small"}}) {
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(QImageReader(d.filePath(QString("cell_%1_%2.png").arg(tag).arg(i))).size(), size);
    for (int i = 0; i < kModeIconCount; ++i)
      EXPECT_EQ(QImageReader(d.filePath(QString("mode_%1_%2.png").arg(tag).arg(i))).size(), size);
  }
  // A highlighted cell differs from its plain one.
  EXPECT_NE(QImage(d.filePath("cell_large_0.png")), QImage(d.filePath("cell_large_3.png")));
}

}  // namespace
}  // namespace tvx
