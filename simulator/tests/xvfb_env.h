#pragma once
// A private X server for tests that need a real window system: window shapes are cut only by
// the X server, not by the offscreen platform. The server picks a free display and says
// which on its standard output; the test program's application object then connects to it.
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace tvx::test {

class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (!xvfb.isEmpty()) {
      server_ = std::make_unique<QProcess>();
      // -br: a black root window, so whatever the window does not cover reads as black.
      server_->start(xvfb,
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-br"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
      QByteArray display;
      while (server_->waitForReadyRead(10000)) {
        display += server_->readAllStandardOutput();
        if (display.contains('\n'))
          break;
      }
      display = display.trimmed();
      if (!display.isEmpty()) {
        display_ = QStringLiteral(":") + QString::fromLatin1(display);
        ::setenv("DISPLAY", qPrintable(display_), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      }
    }
    if (display_.isEmpty())
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    app_.reset();
    if (server_) {
      server_->terminate();
      server_->waitForFinished(5000);
    }
  }

  // ":N" while a server runs; empty when none could be started.
  static QString display() { return instance->display_; }
  // The whole screen as the X server shows it.
  static QImage GrabRoot() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
  }

  static XvfbEnvironment* instance;

 private:
  std::unique_ptr<QProcess> server_;
  std::unique_ptr<QApplication> app_;
  QString display_;
};

inline XvfbEnvironment* XvfbEnvironment::instance =
    static_cast<XvfbEnvironment*>(::testing::AddGlobalTestEnvironment(new XvfbEnvironment));

}  // namespace tvx::test
