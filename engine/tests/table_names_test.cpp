/*
 * These tests check the table module's name helpers against fixed input and output pairs: safe
 * file names, base names, display names, file kinds and size text. Each loop streams the input
 * into the failure message, so a failing case names itself.
 */
#include "engine/table/table_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tvx {
namespace {

struct NameCase {
  const char* in;
  const char* out;
};

TEST(TableNames, SafeAndBaseNames) {
  // Every space, comma and dot becomes an underscore, including the extension's dot, and an empty
  // name stays empty.
  const NameCase safe[] = {{"my house.dwg", "my_house_dwg"}, {"a,b.c d", "a_b_c_d"}, {"", ""}};
  for (const auto& c : safe)
    EXPECT_EQ(SafeFileName(std::string(c.in)), std::string(c.out)) << c.in;

  // PdbBaseName keeps the last dot and its extension, and replaces earlier dots and spaces with
  // underscores: "a.b.dwg" becomes "a_b.dwg".
  const NameCase base[] = {{"my house.dwg", "my_house.dwg"},
                           {"a.b.dwg", "a_b.dwg"},
                           {"plan.dxf", "plan.dxf"},
                           {"x.dwt", "x.dwt"},
                           {"abc", "abc"},  // too short to carry an extension
                           {"", ""}};
  for (const auto& c : base)
    EXPECT_EQ(PdbBaseName(std::string(c.in)), std::string(c.out)) << c.in;
}

TEST(TableNames, DisplayNameOfTableFiles) {
  // A ".pdb" suffix is dropped and a trailing "_dwg" or "_dxf" turns back into an extension.
  // "_dwg.pdb" stays "_dwg" because no name comes before the underscore.
  const NameCase cases[] = {{"house.dwt.pdb", "house.dwt"},
                            {"house_dwg.pdb", "house.dwg"},
                            {"house_dxf", "house.dxf"},
                            {"DbCategorias.pdb", "DbCategorias"},
                            {"_dwg.pdb", "_dwg"},
                            {"a_dwg.pdb", "a.dwg"},
                            {"noext", "noext"}};
  for (const auto& c : cases)
    EXPECT_EQ(TableDisplayName(std::string(c.in)), std::string(c.out)) << c.in;
}

TEST(TableNames, FileKinds) {
  // The kinds are 0 for dwg, 1 for dxf, 2 for dwt and 3 for anything else. Case is ignored, and
  // only an exact extension of the last path component counts, so "/a.dwg/b" and "plan.dwgx" are
  // both 3.
  const std::pair<const char*, int> cases[] = {
      {"plan.dwg", 0}, {"PLAN.DWG", 0},    {"plan.Dxf", 1},    {"plan.dwt", 2},
      {"plan.pdb", 3}, {"plan", 3},        {"plan.", 3},       {"plan.dwgx", 3},
      {"/a.dwg/b", 3}, {"/x/plan.dxf", 1}, {"DbCategorias", 3}};
  for (const auto& [name, kind] : cases)
    EXPECT_EQ(FileKindOfExtension(std::string(name)), kind) << name;
}

TEST(TableNames, SizeInKilobytesHalvesToEven) {
  // Bytes are divided by 1000 and rounded, with ties going to the even number: 1500 gives 2, 2500
  // gives 2, 500 gives 0 and 3500 gives 4. The 5000000000 case needs more than 32 bits.
  const std::pair<std::int64_t, const char*> cases[] = {
      {1500, "2 KB"}, {2500, "2 KB"}, {999, "1 KB"},  {0, "0 KB"},
      {499, "0 KB"},  {500, "0 KB"},  {3500, "4 KB"}, {5000000000LL, "5000000 KB"}};
  for (const auto& [bytes, text] : cases)
    EXPECT_EQ(SizeText(bytes), std::string(text)) << bytes;
}

}  // namespace
}  // namespace tvx
