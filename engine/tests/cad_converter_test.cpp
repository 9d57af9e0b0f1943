// The converter binding when no usable converter library is at hand. The
// stand-in libraries that answer calls are tested beside the library itself.
#include "engine/cad_converter.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/tests/test_files.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using testing_files::Read;
using testing_files::Write;

class CadConverterBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_files::FreshTestFolder("tvx_cad_binding_");
    source_ = dir_ / "plan.dwg";
    target_ = dir_ / "plan.dxf";
    Write(source_, "AC1015 not much of a drawing");
    Write(target_, "older target");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  fs::path source_;
  fs::path target_;
};

TEST_F(CadConverterBindingTest, LibraryThatCannotBeLoadedGivesTwoAndLeavesTargetAlone) {
  const fs::path notALibrary = dir_ / CadConverterLibraryName;
  Write(notALibrary, "plain text, not a shared library");
  const fs::path cases[] = {
      dir_ / "missing" / CadConverterLibraryName,
      notALibrary,
      dir_,                     // a folder
      CadConverterLibraryName,  // a bare name is never searched for
      fs::path(),
  };
  for (const fs::path& library : cases) {
    SCOPED_TRACE(library.string());
    for (bool asDxf : {true, false}) {
      EXPECT_EQ(ConvertCadVersionWith(library, asDxf, CadVersion2000, source_, target_),
                CadConvertStatus::LibraryMissing);
    }
    EXPECT_EQ(Read(target_), "older target");
  }
}

TEST_F(CadConverterBindingTest, LibraryIsLookedForBesideTheRunningProgram) {
  const fs::path expected =
      fs::read_symlink("/proc/self/exe").parent_path() / CadConverterLibraryName;
  EXPECT_EQ(CadConverterLibraryPath(), expected);
  // No converter is staged beside the test program.
  ASSERT_FALSE(fs::exists(expected));
  EXPECT_EQ(ConvertCadVersion(true, CadVersion2000, source_, target_),
            CadConvertStatus::LibraryMissing);
  EXPECT_EQ(Read(target_), "older target");
}

TEST_F(CadConverterBindingTest, LibraryWithoutTheEntryPointsGivesOne) {
  // The C library loads fine but has none of the converter's entry points.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::strlen), &info), 0);
  ASSERT_NE(info.dli_fname, nullptr);
  const fs::path libc = fs::canonical(info.dli_fname);
  ASSERT_TRUE(libc.is_absolute());
  EXPECT_EQ(ConvertCadVersionWith(libc, true, CadVersion2000, source_, target_),
            CadConvertStatus::CallFailed);
  EXPECT_EQ(ConvertCadVersionWith(libc, false, CadVersion2000, source_, target_),
            CadConvertStatus::CallFailed);
  EXPECT_EQ(Read(target_), "older target");
}

}  // namespace
}  // namespace tvx
