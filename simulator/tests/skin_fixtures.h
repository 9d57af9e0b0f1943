#pragma once
// Small skins for tests: a 300 x 400 picture of one colour, its button strip, a mask that
// keeps all but a 10-pixel margin at the sides, and a layout of every section.
#include "platform/tests/test_env.h"
#include "simulator/skins.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>

#include <ostream>

namespace tvx::test {

inline const QString kSkinData = QStringLiteral(TVX_TEST_DATA "/skins");
inline const QString kShippedSkins = QStringLiteral(TVX_DIST_DIR "/SkinPalm");

inline QByteArray Rect(const char* section, int left, int top, int right, int bottom) {
  return QStringLiteral("[%1]\r\nLeft=%2\r\nTop=%3\r\nwidth=%4\r\nheight=%5\r\n")
      .arg(section)
      .arg(left)
      .arg(top)
      .arg(right)
      .arg(bottom)
      .toLatin1();
}

// A layout of every section for a 300 x 400 picture, screen 240 x 240 at (20, 30).
inline QByteArray FullLayout(int screenHeight = 240, int mask = 1) {
  QByteArray s = "[Create]\r\nCompany=Test\r\n";
  s += Rect("Screen", 20, 30, 260, 30 + screenHeight);
  s += Rect("home", 20, 330, 60, 370);
  s += Rect("CutOptions", 220, 330, 260, 370);
  s += Rect("CADRect", 20, 250, 260, 270);
  s += Rect("CADButton", 20, 330, 50, 360);
  s += Rect("PalmButton", 20, 320, 280, 380);
  s += Rect("CADExt", 0, 250, 260, 270);
  s += Rect("CADSel", 0, 250, 59, 280);
  s += Rect("CADTools", 20, 250, 138, 281);
  s += Rect("PalmMenu", 170, 330, 210, 370);
  s += Rect("PalmClock", 220, 5, 260, 25);
  s += "[Skin]\r\nMask=" + QByteArray::number(mask) + "\r\n";
  return s;
}

// FullLayout with another screen rectangle.
inline QByteArray WithScreen(int l, int t, int r, int b) {
  return Rect("Screen", l, t, r, b) + FullLayout().mid(FullLayout().indexOf("[home]"));
}

inline QImage Filled(const QSize& size, const QColor& c) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// White ground, a black body inset by 10 pixels: keeps the whole layout.
inline QImage BodyMask(const QSize& size) {
  QImage img = Filled(size, Qt::white);
  QPainter p(&img);
  p.fillRect(QRect(QPoint(0, 0), size).adjusted(10, 0, -10, 0), Qt::black);
  return img;
}

// A skin folder `dir` with those files; false when one cannot be written.
inline bool MakeSkinFolder(const QString& dir, const QByteArray& layout = FullLayout(),
                           const QColor& colour = Qt::darkBlue) {
  QDir().mkpath(dir);
  if (!Filled({300, 400}, colour).save(dir + "/skin.JPG", "jpeg") ||
      !Filled({260, 60}, colour).save(dir + "/PalmButton.JPG", "jpeg") ||
      !BodyMask({300, 400}).save(dir + "/skinS.bmp", "bmp"))
    return false;
  writeFile(dir + "/skin.ini", layout);
  return true;
}

// A copy of a shipped skin in `skinFolder`.
inline bool CopyShippedSkin(const QString& name, const QString& skinFolder) {
  const QString from = kShippedSkins + u'/' + name;
  const QString to = skinFolder + u'/' + name;
  QDir().mkpath(to);
  const QStringList files = QDir(from).entryList(QDir::Files);
  for (const QString& f : files)
    if (!QFile::copy(from + u'/' + f, to + u'/' + f))
      return false;
  return !files.isEmpty();
}

// A hostile skin: its layout, its picture and mask fixtures, and what applying it answers.
struct Hostile {
  const char* name;
  QByteArray layout;
  const char* picture;  // a fixture in place of skin.JPG, or null
  const char* mask;     // a fixture in place of skinS.bmp, "" for none, or null
  SkinStatus status;
};
inline void PrintTo(const Hostile& h, std::ostream* os) {
  *os << h.name;
}

inline QByteArray HugeLayout() {
  return FullLayout() + "; " + QByteArray(10 * 1024 * 1024, 'x') + "\r\n";
}

inline const Hostile kHostile[] = {
    {"ZeroScreen", WithScreen(0, 0, 0, 0), nullptr, nullptr, SkinStatus::ScreenTooSmall},
    {"NegativeScreen", WithScreen(200, 300, 20, 30), nullptr, nullptr, SkinStatus::ScreenTooSmall},
    {"ScreenOutsidePicture", WithScreen(5000, 5000, 6000, 6000), nullptr, nullptr,
     SkinStatus::ScreenTooSmall},
    {"HugeScreen", WithScreen(-2000000000, -5, 2147483647, 2147483647), nullptr, nullptr,
     SkinStatus::Ok},
    {"NegativeHome", FullLayout() + Rect("home", 90, 90, 10, 10), nullptr, nullptr, SkinStatus::Ok},
    {"NegativeClock", FullLayout() + Rect("PalmClock", 90, 90, 10, 10), nullptr, nullptr,
     SkinStatus::Ok},
    {"CorruptPicture", FullLayout(), "corrupt.jpg", nullptr, SkinStatus::NoPicture},
    {"TruncatedPicture", FullLayout(), "truncated.jpg", nullptr, SkinStatus::Ok},
    {"GiantPicture", FullLayout(), "huge.jpg", nullptr, SkinStatus::NoPicture},
    {"MissingMask", FullLayout(), nullptr, "", SkinStatus::Ok},
    {"CorruptMask", FullLayout(), nullptr, "corrupt.bmp", SkinStatus::Ok},
    {"WrongSizeMask", FullLayout(), nullptr, "small_mask.bmp", SkinStatus::Ok},
    {"EmptyMask", FullLayout(), nullptr, "plain_mask.bmp", SkinStatus::Ok},
    {"HugeLayout", HugeLayout(), nullptr, nullptr, SkinStatus::NoLayout},
    {"GarbageLayout", QByteArray(5000, '\0'), nullptr, nullptr, SkinStatus::Ok},
};

// The hostile skin's folder: a good skin with its layout, picture and mask replaced.
inline bool MakeHostileSkin(const QString& dir, const Hostile& h) {
  if (!MakeSkinFolder(dir, h.layout))
    return false;
  if (h.picture && (!QFile::remove(dir + "/skin.JPG") ||
                    !QFile::copy(kSkinData + u'/' + h.picture, dir + "/skin.JPG")))
    return false;
  if (h.mask) {
    QFile::remove(dir + "/skinS.bmp");
    if (*h.mask && !QFile::copy(kSkinData + u'/' + h.mask, dir + "/skinS.bmp"))
      return false;
  }
  return true;
}

}  // namespace tvx::test
