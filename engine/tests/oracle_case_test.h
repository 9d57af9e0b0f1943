// Shared by the tests that hand a drawing made by the ezdxf oracle through the
// converter and back to DXF: each case gets a fresh model and a folder of its
// own, and the table alone is what comes back (no side file).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "engine/model/units.h"
#include "engine/table/side_file.h"
#include "engine/tests/test_files.h"

namespace tvx::testing_files {

inline const char* const kOraclePython = "/usr/bin/python3";

template <class Case>
class OracleCaseTest : public ::testing::TestWithParam<Case> {
 protected:
  explicit OracleCaseTest(std::string folderPrefix) : folderPrefix_(std::move(folderPrefix)) {}

  void SetUp() override {
    dir_ = FreshTestFolder(folderPrefix_);
    context_.SideFileFolder.clear();
  }
  void TearDown() override {
    // TVX_FIDELITY_KEEP=1 keeps the drawings of a case to look at.
    if (std::getenv("TVX_FIDELITY_KEEP") != nullptr)
      std::printf("kept in %s\n", dir_.string().c_str());
    else
      std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  ConversionContext context_;

 private:
  std::string folderPrefix_;
};

}  // namespace tvx::testing_files
