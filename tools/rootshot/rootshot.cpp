// rootshot: for end-to-end checks under a virtual display.
//   rootshot <file.png>          saves a picture of the whole screen (the X root window)
//   rootshot --diff <a> <b>      prints the box of the pixels in which two pictures differ
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {

int Diff(const char* first, const char* second) {
  const QImage a = QImage(QString::fromLocal8Bit(first)).convertToFormat(QImage::Format_RGB32);
  const QImage b = QImage(QString::fromLocal8Bit(second)).convertToFormat(QImage::Format_RGB32);
  if (a.isNull() || b.isNull() || a.size() != b.size()) {
    std::fprintf(stderr, "rootshot: pictures missing or of different sizes\n");
    return 1;
  }
  QRect box;
  long count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        box = box.united(QRect(x, y, 1, 1));
        ++count;
      }
  if (count == 0)
    std::printf("no difference\n");
  else
    std::printf("%ld pixels differ, within x %d..%d, y %d..%d\n", count, box.left(), box.right(),
                box.top(), box.bottom());
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 4 && std::strcmp(argv[1], "--diff") == 0) {
    return Diff(argv[2], argv[3]);
  }
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: rootshot <file.png> | rootshot --diff <a.png> <b.png>\n");
    return 2;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    std::fprintf(stderr, "rootshot: no screen\n");
    return 1;
  }
  const QPixmap shot = screen->grabWindow(0);
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "rootshot: could not grab or save the screen\n");
    return 1;
  }
  return 0;
}
