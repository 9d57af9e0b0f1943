#pragma once
// Shared by the desktop tests: HOME and the XDG folders point into one
// temporary folder before the application object exists, so no test touches
// the real home or /etc.
#include "platform/tests/redirect_home.h"
#include "platform/tests/shipped_languages.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace tvx::test {

class DeskEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(root_->isValid());
    RedirectHomeAndXdg(root_->path());
    static int argc = 1;
    static char name[] = "desktop_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    app_.reset();
    root_.reset();
  }
  static QString Root() { return instance->root_->path(); }

  static DeskEnvironment* instance;

 private:
  std::unique_ptr<QTemporaryDir> root_;
  std::unique_ptr<QApplication> app_;
};

inline DeskEnvironment* DeskEnvironment::instance =
    static_cast<DeskEnvironment*>(::testing::AddGlobalTestEnvironment(new DeskEnvironment));

// Writes a file of `size` bytes, making its folder.
inline bool WriteFile(const QString& path, qint64 size = 0) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  return f.write(QByteArray(size, 'x')) == size;
}

}  // namespace tvx::test
