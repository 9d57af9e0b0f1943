// Layer and block names the code page cannot hold: distinct in the file,
// distinct in the model, every entity and insert on the one it names.
#include "engine/dxf/dxf_names.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/tests/dxf_test_support.h"

namespace tvx {
namespace {

using testing_dxf::DxfTest;
using testing_dxf::Entities;
using testing_dxf::Eof;
using testing_dxf::Header;
using testing_dxf::LayerTable;
using testing_dxf::Pairs;
using testing_dxf::Section;

TEST(DxfNames, CodePageFormOfAName) {
  struct Case {
    const char* raw;
    bool utf8;
    const char* name;
  };
  const Case cases[] = {
      {"Walls", true, "Walls"},
      {"Caf\xC3\xA9", true, "Caf\xE9"},                             // in the code page
      {"\xD0\xA1\xD1\x82\xD0\xB5\xD0\xBD\xD1\x8B", true, "_____"},  // Cyrillic
      {"\xE5\xA2\x99", true, "_"},                                  // Chinese
      {"\xC5\x9A"
       "ciana",
       true, "_ciana"},              // Polish
      {"Caf\xE9", true, "Caf\xE9"},  // no UTF-8: the byte is kept
      {"Caf\xE9", false, "Caf\xE9"},
      {"\\U+0421\\U+0442", false, "__"},  // codes of release 2000 files
      {"\\U+00e9t\\U+00E9", false, "\xE9t\xE9"},
      {"\\U+00G9", false, "\\U+00G9"},  // no code
  };
  for (const Case& c : cases)
    EXPECT_EQ(dxf::NameInCodePage(c.raw, c.utf8), c.name) << c.raw;
}

TEST(DxfNames, NamesThatWouldMeetAreNumbered) {
  dxf::SymbolNameMap map;
  const std::string walls = "\xD0\xA1\xD1\x82\xD0\xB5\xD0\xBD\xD1\x8B";  // 5 letters
  const std::string doors = "\xD0\x94\xD0\xB2\xD0\xB5\xD1\x80\xD0\xB8";  // 5 letters
  EXPECT_EQ(map.Of(walls, true), "_____");
  EXPECT_EQ(map.Of(doors, true), "_____1");
  EXPECT_EQ(map.Of("_____", true), "_____2");  // written so in the file
  EXPECT_EQ(map.Of(walls, true), "_____");     // the same name, the same answer
  EXPECT_EQ(map.Of(doors, true), "_____1");
  EXPECT_EQ(map.Of("Plain", true), "Plain");
}

// A drawing of release 2007 (UTF-8) with Cyrillic, Chinese and Polish layer
// and block names: each stays a layer (or block) of its own and holds what
// was drawn on it.
TEST_F(DxfTest, LayersAndBlocksOutsideTheCodePageStayApart) {
  const std::string walls = "\xD0\xA1\xD1\x82\xD0\xB5\xD0\xBD\xD1\x8B";
  const std::string doors = "\xD0\x94\xD0\xB2\xD0\xB5\xD1\x80\xD0\xB8";
  const std::string wall = "\xE5\xA2\x99", door = "\xE9\x97\xA8";
  const std::string polish =
      "\xC5\x9A"
      "ciana";
  const std::string tables = LayerTable("0 LAYER|2 0|62 7|0 LAYER|2 " + walls + "|62 1|0 LAYER|2 " +
                                        doors + "|62 2|0 LAYER|2 " + wall + "|62 3|0 LAYER|2 " +
                                        door + "|62 4|0 LAYER|2 " + polish + "|62 5");
  const std::string blocks = Pairs("0 BLOCK|8 0|2 " + wall +
                                   "|10 0|20 0|0 LINE|8 0|10 0|20 0|11 1|21 0|"
                                   "0 ENDBLK|0 BLOCK|8 0|2 " +
                                   door +
                                   "|10 0|20 0|"
                                   "0 LINE|8 0|10 0|20 0|11 2|21 0|0 ENDBLK");
  std::string ents;
  const std::string layers[] = {walls, doors, wall, door, polish};
  for (int i = 0; i < 5; ++i)
    ents += Pairs("0 LINE|8 " + layers[i] + "|10 0|20 " + std::to_string(i) + "|11 10|21 " +
                  std::to_string(i));
  ents += Pairs("0 INSERT|8 0|2 " + door + "|10 50|20 0|0 INSERT|8 0|2 " + wall + "|10 60|20 0");
  Read(Header("AC1021") + Section("TABLES", tables) + Section("BLOCKS", blocks) + Entities(ents) +
       Eof());
  ASSERT_EQ(Status, DxfReadStatus::Ok);
  std::set<std::string> names;
  for (const LayerRecord& l : M->Layers)
    names.insert(l.Name);
  EXPECT_EQ(names.size(), M->Layers.size());
  EXPECT_EQ(names, (std::set<std::string>{"0", "_____", "_____1", "_", "_1", "_ciana"}));
  // Each line on its own layer, the one of its colour.
  ASSERT_EQ(E().Lines.size(), 5u);
  std::set<int32_t> colours;
  for (const LineEntity& line : E().Lines) {
    ASSERT_GE(line.Layer, 0);
    ASSERT_LT(line.Layer, static_cast<int32_t>(M->Layers.size()));
    const LayerRecord& layer = M->Layers[static_cast<std::size_t>(line.Layer)];
    colours.insert(layer.Colour);
    EXPECT_EQ(layer.Colour, static_cast<int32_t>(line.Y1) + 1) << layer.Name;
  }
  EXPECT_EQ(colours.size(), 5u);
  // Each insert shows its own block.
  ASSERT_EQ(E().Inserts.size(), 2u);
  for (const InsertEntity& insert : E().Inserts) {
    ASSERT_TRUE(M->IsBlock(insert.BlockIndex));
    const BlockRecord& block = M->Blocks[static_cast<std::size_t>(insert.BlockIndex)];
    ASSERT_EQ(block.Entities.Lines.size(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<double>(block.Entities.Lines[0].X2), insert.X == 50 ? 2 : 1)
        << block.Name;
  }
}

}  // namespace
}  // namespace tvx
