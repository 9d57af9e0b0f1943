// Drawings written by a DXF library in five releases read into the expected
// model (the listings beside them), and damaged files the fuzzer found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/tests/dxf_test_support.h"

namespace tvx {
namespace {

using testing_dxf::DxfTest;

// TVX_TEST_DATA must be defined at build time; every fixture below is looked up under its dxf
// subfolder.
const std::filesystem::path kData = std::filesystem::path(TVX_TEST_DATA) / "dxf";

class DxfGenerated : public DxfTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DxfGenerated, ReadsIntoTheExpectedModel) {
  const std::string name = std::string("generated_") + GetParam();
  const auto dxf = kData / (name + ".dxf");
  const auto expectedPath = kData / (name + ".model.txt");
  ASSERT_TRUE(std::filesystem::exists(dxf)) << dxf;
  EXPECT_EQ(ReadDxfFile(*M, dxf.string(), Options), DxfReadStatus::Ok);
  const std::string dump = DumpDrawingModel(*M);
  // With TVX_UPDATE_DXF_LISTINGS set to any value, the fresh dump overwrites the listing and the
  // test skips. That run still checks the read status, but never the model against a listing.
  if (std::getenv("TVX_UPDATE_DXF_LISTINGS") != nullptr) {
    std::ofstream(expectedPath, std::ios::binary) << dump;
    GTEST_SKIP() << "listing written: " << expectedPath;
  }
  EXPECT_EQ(dump, testing_dxf::ReadWhole(expectedPath.string())) << name;
  EXPECT_TRUE(testing_dxf::ModelIsFinite(*M));
}

INSTANTIATE_TEST_SUITE_P(Releases, DxfGenerated,
                         ::testing::Values("R12", "R2000", "R2004", "R2010", "R2018"));

TEST_F(DxfTest, GeneratedDrawingsCutShortReadSafely) {
  const std::string full = testing_dxf::ReadWhole((kData / "generated_R2018.dxf").string());
  ASSERT_FALSE(full.empty());
  // Prefixes are taken at lengths 0, 97, 194 and so on, below the full size, so the empty text is
  // tried and the whole file is not. Each cut must end as Ok or Failed and leave a finite model
  // with valid inserts.
  for (std::size_t n = 0; n < full.size(); n += 97) {
    const DxfReadStatus s = Read(full.substr(0, n));
    ASSERT_TRUE(s == DxfReadStatus::Ok || s == DxfReadStatus::Failed) << n;
    ASSERT_TRUE(testing_dxf::ModelIsFinite(*M)) << n;
    ASSERT_TRUE(testing_dxf::InsertsAreValid(*M)) << n;
  }
}

TEST_F(DxfTest, FuzzerFindingsReadSafely) {
  const auto dir = kData / "regressions";
  ASSERT_TRUE(std::filesystem::exists(dir));
  int files = 0;
  // Every entry in the folder is read, whatever its name; CannotOpen is also accepted here.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++files;
    const DxfReadStatus s = Read(testing_dxf::ReadWhole(entry.path().string()));
    EXPECT_TRUE(s == DxfReadStatus::Ok || s == DxfReadStatus::Failed || s == DxfReadStatus::CannotOpen)
        << entry.path();
    EXPECT_TRUE(testing_dxf::ModelIsFinite(*M)) << entry.path();
    EXPECT_TRUE(testing_dxf::InsertsAreValid(*M)) << entry.path();
  }
  // Guards against an empty or unreadable folder letting the test pass with nothing checked.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace tvx
