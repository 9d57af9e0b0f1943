#pragma once
// Shared by the simulator window tests: an offscreen application, HOME and XDG_* in a
// temporary folder, a program folder with the built language files, and handheld tables made
// from DXF drawings by the desktop's conversion.
#include "platform/tests/shipped_languages.h"
#include "platform/tests/test_env.h"
#include "simulator/tests/sim_tables.h"

#include <QApplication>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>

#include <cstdlib>
#include <memory>
#include <string>

namespace tvx::sim::test {

// The test program's application object, deleted after the last test and before static
// objects go, as shown windows need.
class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "simulator_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace tvx::sim::test
