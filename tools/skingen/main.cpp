// skingen: draws the pictures of our own skins and of the simulator's tool bar at build time.
//   skingen skin <skin.ini> <body.ini> <output folder>
//     writes skin.JPG, PalmButton.JPG and, for a skin with a mask, skinS.bmp
//   skingen images <output folder>
//     writes the tool bar cells and the mode icons as PNG files
#include "platform/ini_file.h"
#include "tools/skingen/skin_art.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageWriter>
#include <QStringList>

#include <cstdio>

namespace {

using namespace tvx;

// Writes one image with QImageWriter. For "jpeg" it fixes quality at 92 and turns off optimised
// and progressive writing, keeping the encoder's choices the same from run to run.
// DrawsTheSameBytesOnEveryRun in the tests compares the output of two runs byte for byte. On
// failure it prints the writer's error and returns false.
bool Save(const QImage& img, const QString& path, const char* format) {
  QImageWriter w(path, format);
  if (qstrcmp(format, "jpeg") == 0) {
    w.setQuality(92);
    w.setOptimizedWrite(false);
    w.setProgressiveScanWrite(false);
  }
  if (!w.write(img)) {
    std::fprintf(stderr, "skingen: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(w.errorString()));
    return false;
  }
  return true;
}

// Every check comes before anything is written. A layout that fails to load or lacks [Screen], a
// body ini that fails to load or fails ReadSkinBody, or a part outside the picture each give exit
// code 1 and leave no skin.JPG.
int Skin(const QString& layoutPath, const QString& bodyPath, const QString& out) {
  const IniFile layoutIni(layoutPath);
  const IniFile bodyIni(bodyPath);
  if (layoutIni.loadStatus() != IniStatus::Ok || !layoutIni.sectionExists("Screen")) {
    std::fprintf(stderr, "skingen: cannot read the layout %s\n", qPrintable(layoutPath));
    return 1;
  }
  SkinBody body;
  if (bodyIni.loadStatus() != IniStatus::Ok || !ReadSkinBody(bodyIni, body)) {
    std::fprintf(stderr, "skingen: %s does not describe a body\n", qPrintable(bodyPath));
    return 1;
  }
  const SkinLayout layout = ReadSkinLayout(layoutIni, SkinLayout{});
  const QRect picture(QPoint(0, 0), body.Picture);
  for (int i = 0; i < kSkinPartCount; ++i) {
    const QRect r = layout.rects[i];
    // Each part's rectangle must have no negative side and lie inside the body's picture, so the
    // PalmButton copy below always cuts from within the drawn image.
    if (r.width() < 0 || r.height() < 0 || !picture.contains(r)) {
      std::fprintf(stderr, "skingen: %s: [%s] lies outside the picture\n", qPrintable(layoutPath),
                   SkinSection(static_cast<SkinPart>(i)));
      return 1;
    }
  }
  const QImage skin = DrawSkinPicture(layout, body);
  QDir().mkpath(out);
  const QDir dir(out);
  bool ok = Save(skin, dir.filePath("skin.JPG"), "jpeg") &&
            Save(skin.copy(layout[SkinPart::PalmButton]), dir.filePath("PalmButton.JPG"), "jpeg");
  // Without a mask, any skinS.bmp left in the folder by an earlier run is removed, so the folder
  // follows the layout's Mask flag.
  if (layout.Mask)
    ok = ok && Save(DrawSkinMask(body), dir.filePath("skinS.bmp"), "bmp");
  else
    QFile::remove(dir.filePath("skinS.bmp"));
  return ok ? 0 : 1;
}

// Runs for two sizes, large 39 x 30 and small 19 x 15. For each it writes six cells: i 0 to 2 are
// plain and 3 to 5 are highlighted, of kind i % 3. Then it writes kModeIconCount mode icons. For
// example, cell_small_4.png is cell 1 (tools) highlighted at 19 x 15. Because each save is written
// as `ok && Save`, the first failure skips every later write.
int Images(const QString& out) {
  QDir().mkpath(out);
  const QDir dir(out);
  struct Size {
    const char* name;
    QSize size;
  };
  bool ok = true;
  for (const Size& s : {Size{"large", {39, 30}}, Size{"small", {19, 15}}}) {
    for (int i = 0; i < 6; ++i)
      ok = ok && Save(DrawToolbarCell(i % 3, i >= 3, s.size),
                      dir.filePath(QStringLiteral("cell_%1_%2.png").arg(s.name).arg(i)), "png");
    for (int m = 0; m < kModeIconCount; ++m)
      ok = ok && Save(DrawModeIcon(m, s.size),
                      dir.filePath(QStringLiteral("mode_%1_%2.png").arg(s.name).arg(m)), "png");
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  // args[0] is the program itself, so "skin" needs exactly five entries and "images" three. Any
  // other shape prints the usage and returns 2.
  if (args.size() == 5 && args[1] == "skin")
    return Skin(args[2], args[3], args[4]);
  if (args.size() == 3 && args[1] == "images")
    return Images(args[2]);
  std::fprintf(stderr,
               "usage: skingen skin <skin.ini> <body.ini> <output folder>\n"
               "       skingen images <output folder>\n");
  return 2;
}
