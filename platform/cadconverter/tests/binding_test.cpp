// The engine's converter binding against stand-in libraries (result codes,
// arguments passed) and against our converter library on real DWG drawings,
// whose DXF output an independent reader (ezdxf) and the engine's DXF reader
// must accept.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/cad_converter.h"
#include "engine/dxf/dxf_reader.h"
#include "engine/model/model.h"
#include "engine/model/units.h"
#include "engine/tests/test_files.h"
#include "platform/child_process.h"

namespace tvx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing_files::Read;
using testing_files::Write;

// Owns a fresh test folder and removes it, with everything inside, when the test ends.
class TempFolder {
 public:
  TempFolder() : path_(testing_files::FreshTestFolder("tvx_cad_")) {}
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// --- result codes and arguments, with stand-in libraries ---

class StubLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Held open by the test so its record survives the binding's unloading.
    handle_ = dlopen(TVX_STUB_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    // Each stub_ symbol is a hook into the stub library. answer_ sets the code it returns and
    // whether it fails inside the call. The others report how many conversions ran and the last
    // arguments received.
    answer_ = reinterpret_cast<void (*)(std::int32_t, bool)>(dlsym(handle_, "stub_Answer"));
    calls_ = reinterpret_cast<int (*)()>(dlsym(handle_, "stub_Calls"));
    source_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, "stub_LastSource"));
    target_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, "stub_LastTarget"));
    version_ = reinterpret_cast<std::int32_t (*)()>(dlsym(handle_, "stub_LastVersion"));
    asDxf_ = reinterpret_cast<std::int32_t (*)()>(dlsym(handle_, "stub_LastAsDxf"));
    ASSERT_TRUE(answer_ && calls_ && source_ && target_ && version_ && asDxf_);
    // Resets the stub to answer 0 without failing, so each test starts from a plain success
    // whatever an earlier test set.
    answer_(0, false);
  }
  void TearDown() override {
    if (handle_ != nullptr)
      dlclose(handle_);
  }

  void* handle_ = nullptr;
  void (*answer_)(std::int32_t, bool) = nullptr;
  int (*calls_)() = nullptr;
  const char* (*source_)() = nullptr;
  const char* (*target_)() = nullptr;
  std::int32_t (*version_)() = nullptr;
  std::int32_t (*asDxf_)() = nullptr;
};

// Each code set in the stub must come back from the binding unchanged, cast to CadConvertStatus.
// This includes codes outside the named statuses, such as 77 or -5.
TEST_F(StubLibraryTest, ConverterResultIsPassedThrough) {
  // Codes the status does not name come through as well.
  for (std::int32_t code : {0, 3, 77, CadConverterReaderMissing, -5}) {
    answer_(code, false);
    EXPECT_EQ(
        ConvertCadVersionWith(TVX_STUB_LIBRARY, true, CadVersion2000, "/a/plan.dwg", "/b/plan.dxf"),
        static_cast<CadConvertStatus>(code));
  }
}

TEST_F(StubLibraryTest, DxfOutputKeepsTheVersionAndDwgOutputIsAlwaysRelease14) {
  struct Case {
    bool asDxf;
    std::int32_t version;
    std::int32_t sentVersion;
    std::int32_t sentAsDxf;
  };
  // DXF output sends the requested version and flag 1 as given. DWG output always sends 14 and
  // flag 0 whatever version was asked, so 9 becomes 14.
  const Case cases[] = {
      {true, CadVersion2000, CadVersion2000, 1},
      {true, 25, 25, 1},
      {true, 12, 12, 1},
      {false, CadVersion2000, 14, 0},
      {false, 9, 14, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Counting calls before and after shows the binding reached the library exactly once per
    // conversion.
    const int before = calls_();
    ASSERT_EQ(ConvertCadVersionWith(TVX_STUB_LIBRARY, c.asDxf, c.version, "/in/plan x.dxf",
                                    "/out/plan x.dwg"),
              CadConvertStatus::Done);
    EXPECT_EQ(calls_(), before + 1);
    EXPECT_EQ(version_(), c.sentVersion);
    EXPECT_EQ(asDxf_(), c.sentAsDxf);
    // Paths with spaces must arrive byte for byte.
    EXPECT_STREQ(source_(), "/in/plan x.dxf");
    EXPECT_STREQ(target_(), "/out/plan x.dwg");
  }
}

TEST_F(StubLibraryTest, FailureRaisedInsideTheLibraryGivesOne) {
  answer_(0, true);
  EXPECT_EQ(ConvertCadVersionWith(TVX_STUB_LIBRARY, true, CadVersion2000, "/a.dwg", "/a.dxf"),
            CadConvertStatus::CallFailed);
}

TEST_F(StubLibraryTest, PathWithAnInnerNulIsNotCutShort) {
  const int before = calls_();
  // This is a 12-byte string with a NUL after "plan"; taken as a C string it would shrink to
  // "/a/plan". The binding must refuse it with CallFailed and never call the library, which the
  // unchanged call count confirms.
  const std::string cut("/a/plan\0.dwg", 12);
  EXPECT_EQ(ConvertCadVersionWith(TVX_STUB_LIBRARY, true, CadVersion2000, fs::path(cut), "/a.dxf"),
            CadConvertStatus::CallFailed);
  EXPECT_EQ(calls_(), before);
}

// A library lacking one of the entry points the binding looks up must give CallFailed.
TEST(BindingTest, MissingEntryPointGivesOne) {
  EXPECT_EQ(
      ConvertCadVersionWith(TVX_STUB_INCOMPLETE_LIBRARY, true, CadVersion2000, "/a.dwg", "/a.dxf"),
      CadConvertStatus::CallFailed);
}

// Our library's entry point lets nothing unwind into the caller: a failure inside the call
// (here the caller's own progress callback) gives the failure code and is told on standard error.
TEST(ConverterLibraryTest, AFailureInsideTheCallIsToldAndReturnedNeverThrown) {
  void* handle = dlopen(TVX_CONVERTER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  using SetBegin = void (*)(void (*)(std::int32_t));
  using Convert = std::int32_t (*)(const char*, std::int32_t, std::int32_t, const char*);
  const auto setBegin = reinterpret_cast<SetBegin>(dlsym(handle, "ff_SetBeginProcessFunc"));
  const auto convert = reinterpret_cast<Convert>(dlsym(handle, "ff_VersionConvert"));
  ASSERT_NE(setBegin, nullptr);
  ASSERT_NE(convert, nullptr);
  // A captureless lambda converts to the plain function pointer the entry point takes. It throws
  // as soon as the converter calls the begin callback.
  setBegin([](std::int32_t) { throw std::runtime_error("the progress bar is gone"); });
  testing::internal::CaptureStderr();
  std::int32_t result = CadConvertDone;
  // The thrown exception must be caught inside the library and turned into the failure code, so
  // nothing crosses the C boundary.
  EXPECT_NO_THROW(result = convert("/a.dxf", 12, 1, "/b.dxf"));
  const std::string said = testing::internal::GetCapturedStderr();
  // Resets the library-wide begin callback before closing. This way a later load of the same
  // library does not inherit the throwing one.
  setBegin(nullptr);
  dlclose(handle);
  EXPECT_EQ(result, CadConvertCallFailed);
  EXPECT_NE(said.find("ff_VersionConvert: the progress bar is gone"), std::string::npos) << said;
}

// --- our converter library on real drawings ---

bool ReaderInstalled() {
  // The reader needs /usr/bin/node, dwg2dxf.mjs beside the converter library and the wasm file of
  // its package. When any of these is absent, the real-drawing tests skip.
  const fs::path folder = fs::path(TVX_CONVERTER_LIBRARY).parent_path();
  return access("/usr/bin/node", X_OK) == 0 && fs::exists(folder / "dwg2dxf.mjs") &&
         fs::exists(folder / "node_modules/@mlightcad/libredwg-web/wasm/libredwg-web.wasm");
}

// ezdxf reads and audits the file; prints the entity count when it is sound.
ChildOutcome CheckWithEzdxf(const fs::path& dxf) {
  // The script exits 0 only when model space holds at least one entity and the audit found no
  // errors, and 9 otherwise. An exception in readfile also ends it with a nonzero status.
  static const char* const script =
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "a = doc.audit()\n"
      "n = len(doc.modelspace())\n"
      "sys.exit(0 if n > 0 and not a.has_errors else 9)\n";
  // The check is allowed up to 120 seconds before it is given up.
  return RunChild("/usr/bin/python3", {"-c", script, dxf.string()}, 120s);
}

class RealDrawingTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!fs::is_directory(TVX_DWG_SAMPLES))
      GTEST_SKIP() << "no sample drawings in " << TVX_DWG_SAMPLES
                   << " (configure with -DTVX_DWG_SAMPLES=<folder>)";
    if (!ReaderInstalled())
      GTEST_SKIP() << "Node.js or the DWG reader is not installed";
  }
};

TEST_P(RealDrawingTest, ConvertsToDxfThatEzdxfReads) {
  const fs::path sample = fs::path(TVX_DWG_SAMPLES) / GetParam();
  if (!fs::exists(sample))
    GTEST_SKIP() << sample << " missing";
  TempFolder temp;
  const fs::path target = temp.path() / "plan.dxf";
  ASSERT_EQ(ConvertCadVersionWith(TVX_CONVERTER_LIBRARY, true, CadVersion2000, sample, target),
            CadConvertStatus::Done);
  const std::string dxf = Read(target);
  // A real drawing's DXF is far larger than 1000 bytes, so an empty or truncated output fails here
  // before ezdxf runs.
  ASSERT_GT(dxf.size(), 1000u);
  EXPECT_NE(dxf.find("ENTITIES"), std::string::npos);
  // ezdxf is consulted only where python3 is installed; otherwise the test relies on the engine's
  // reader alone.
  if (access("/usr/bin/python3", X_OK) == 0) {
    const auto checked = CheckWithEzdxf(target);
    EXPECT_EQ(checked.kind, ChildOutcome::Kind::Exited);
    EXPECT_EQ(checked.status, 0) << "ezdxf refused " << target;
  }
  // And the road on through the engine: our DXF reader takes it whole.
  DrawingModel model;
  EXPECT_EQ(ReadDxfFile(model, target.string(), {.LengthUnitOverride = 1}), DxfReadStatus::Ok);
  EXPECT_GT(model.TotalEntityCount(), 0);
  // No sample has a layer switched off: each arrives on, and what lies on
  // its layers counts for a table of the visible layers.
  for (const LayerRecord& layer : model.Layers)
    EXPECT_TRUE(layer.On) << layer.Name;
  EXPECT_GT(model.RowCount(true), 0);
}

// Each sample runs as its own test and skips on its own when its file is missing.
INSTANTIATE_TEST_SUITE_P(Releases, RealDrawingTest,
                         ::testing::Values("example_r14.dwg", "example_2000.dwg",
                                           "example_2007.dwg", "2013_Line.dwg",
                                           "example_2018.dwg"));

class RealReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // All RealReaderTest cases share the 2000 sample, and a missing file or reader skips the whole
    // fixture.
    sample_ = fs::path(TVX_DWG_SAMPLES) / "example_2000.dwg";
    if (!fs::exists(sample_))
      GTEST_SKIP() << "no sample drawing " << sample_
                   << " (configure with -DTVX_DWG_SAMPLES=<folder>)";
    if (!ReaderInstalled())
      GTEST_SKIP() << "Node.js or the DWG reader is not installed";
  }
  fs::path sample_;
  TempFolder temp_;
};

TEST_F(RealReaderTest, TemplateWithSpacesAndQuotesInItsPathConverts) {
  // The paths contain quotes, a dollar sign, a semicolon and an upper-case .DWT extension. These
  // check that the paths reach the reader as plain arguments and that a template counts as a
  // drawing.
  const fs::path folder = temp_.path() / "my \"drawings\" $HOME";
  fs::create_directories(folder);
  const fs::path source = folder / "it's a plan; rm -rf x.DWT";
  const fs::path target = folder / "it's a plan; rm -rf x.dxf";
  fs::copy_file(sample_, source);
  ASSERT_EQ(ConvertCadVersionWith(TVX_CONVERTER_LIBRARY, true, CadVersion2000, source, target),
            CadConvertStatus::Done);
  EXPECT_NE(Read(target).find("ENTITIES"), std::string::npos);
}

TEST_F(RealReaderTest, DamagedDrawingFailsAndLeavesTheTargetAlone) {
  const std::string whole = Read(sample_);
  const fs::path target = temp_.path() / "plan.dxf";
  // Known older content in the target lets each case show that a failed conversion leaves it
  // untouched.
  Write(target, "older target");
  struct Case {
    const char* name;
    std::string content;
  };
  // Text that is no drawing, a release tag with nothing after it, and the first 2048 bytes of a
  // real drawing must each give BadDrawing.
  const Case cases[] = {
      {"not a drawing.dwg", "this is no drawing at all"},
      {"tag only.dwg", "AC1015"},
      {"cut short.dwg", whole.substr(0, 2048)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = temp_.path() / c.name;
    Write(source, c.content);
    EXPECT_EQ(ConvertCadVersionWith(TVX_CONVERTER_LIBRARY, true, CadVersion2000, source, target),
              CadConvertStatus::BadDrawing);
    EXPECT_EQ(Read(target), "older target");
  }
  // A source that does not exist gives SourceUnreadable rather than BadDrawing.
  EXPECT_EQ(ConvertCadVersionWith(TVX_CONVERTER_LIBRARY, true, CadVersion2000,
                                  temp_.path() / "absent.dwg", target),
            CadConvertStatus::SourceUnreadable);
}

// A program folder with the library but without the reader, or with the
// script but not its package: "not installed", not a bad drawing.
TEST_F(RealReaderTest, ReaderNotInstalledHasItsOwnCode) {
  const fs::path folder = temp_.path() / "program";
  fs::create_directories(folder);
  const fs::path library = folder / CadConverterLibraryName;
  // The copied library finds no dwg2dxf.mjs beside it, because the entry point looks for the
  // reader in the folder the library was loaded from.
  fs::copy_file(TVX_CONVERTER_LIBRARY, library);
  const fs::path target = temp_.path() / "plan.dxf";
  EXPECT_EQ(ConvertCadVersionWith(library, true, CadVersion2000, sample_, target),
            CadConvertStatus::ReaderMissing);
  // With only the script copied, the package under node_modules is still missing, which must also
  // give ReaderMissing.
  fs::copy_file(fs::path(TVX_CONVERTER_LIBRARY).parent_path() / "dwg2dxf.mjs",
                folder / "dwg2dxf.mjs");
  EXPECT_EQ(ConvertCadVersionWith(library, true, CadVersion2000, sample_, target),
            CadConvertStatus::ReaderMissing);
  // Neither failed attempt may leave a target behind.
  EXPECT_FALSE(fs::exists(target));
}

// A drawing read from DWG goes on to DXF of older releases; DWG output
// stays unsupported, as there is no DWG writer.
TEST_F(RealReaderTest, ReadDrawingGoesToOlderDxfReleasesButNotToDwg) {
  const fs::path dxf = temp_.path() / "plan.dxf";
  // A release 2000 DXF is made from the DWG first, and it then serves as the source for each older
  // release code, 25 included.
  ASSERT_EQ(ConvertCadVersionWith(TVX_CONVERTER_LIBRARY, true, CadVersion2000, sample_, dxf),
            CadConvertStatus::Done);
  for (std::int32_t code : {14, 13, 12, 10, 25}) {
    SCOPED_TRACE("release code " + std::to_string(code));
    const fs::path older = temp_.path() / ("r" + std::to_string(code) + ".dxf");
    ASSERT_EQ(ConvertCadVersionWith(TVX_CONVERTER_LIBRARY, true, code, dxf, older),
              CadConvertStatus::Done);
    if (access("/usr/bin/python3", X_OK) == 0) {
      const auto checked = CheckWithEzdxf(older);
      EXPECT_EQ(checked.kind, ChildOutcome::Kind::Exited);
      EXPECT_EQ(checked.status, 0) << "ezdxf refused " << older;
    }
    DrawingModel model;
    EXPECT_EQ(ReadDxfFile(model, older.string(), {.LengthUnitOverride = 1}), DxfReadStatus::Ok);
    EXPECT_GT(model.TotalEntityCount(), 0);
  }
  // DWG output from a DXF source is refused with Unsupported, and no plan.dwg appears.
  EXPECT_EQ(ConvertCadVersionWith(TVX_CONVERTER_LIBRARY, false, CadVersion2000, dxf,
                                  temp_.path() / "plan.dwg"),
            CadConvertStatus::Unsupported);
  EXPECT_FALSE(fs::exists(temp_.path() / "plan.dwg"));
}

}  // namespace
}  // namespace tvx
