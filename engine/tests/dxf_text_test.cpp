// Text entities (TEXT, ATTRIB, MTEXT), inline text codes, symbols and the
// character set of later releases.
#include <gtest/gtest.h>

#include "engine/tests/dxf_test_support.h"

namespace tvx {
namespace {

using testing_dxf::Drawing;
using testing_dxf::DxfTest;
using testing_dxf::Entities;
using testing_dxf::Eof;
using testing_dxf::Header;
using testing_dxf::LayerTable;
using testing_dxf::Pairs;

double D(long double v) {
  return static_cast<double>(v);
}

// One entity built pair by pair, so values may hold "|".
std::string Entity(std::initializer_list<std::pair<int, std::string>> List) {
  std::string s;
  for (const auto& [code, value] : List)
    s += std::to_string(code) + "\n" + value + "\n";
  return s;
}

TEST_F(DxfTest, SingleLineTextPosition) {
  Read(Drawing(Pairs("0 TEXT|8 0|10 10|20 20|40 2.5|50 0|1 Hello")));
  ASSERT_EQ(E().Texts.size(), 1u);
  const TextEntity& t = E().Texts[0];
  EXPECT_EQ(t.Text, "Hello");
  EXPECT_NEAR(D(t.X), 10, 1e-5);
  EXPECT_NEAR(D(t.Y), 22.5, 1e-5);
  EXPECT_DOUBLE_EQ(D(t.Height), 2.5);
  EXPECT_EQ(t.Font.FontName, "txt");

  Read(Drawing(Pairs("0 TEXT|8 0|10 10|20 20|40 2|50 90|1 Up")));
  ASSERT_EQ(E().Texts.size(), 1u);
  EXPECT_NEAR(D(E().Texts[0].X), 8, 1e-5);
  EXPECT_NEAR(D(E().Texts[0].Y), 20, 1e-5);
  EXPECT_DOUBLE_EQ(D(E().Texts[0].Rotation), 90);
  // Mirrored in X: turned half way round.
  Read(Drawing(Pairs("0 TEXT|8 0|10 0|20 0|40 1|71 2|1 M")));
  EXPECT_DOUBLE_EQ(D(E().Texts.at(0).Rotation), 180);
}

TEST_F(DxfTest, SymbolCodes) {
  struct Case {
    const char* value;
    const char* text;
    int flags;
  };
  const Case cases[] = {
      {"%%UTitle", "Title", 4},
      {"%%c12%%p0.1",
       "\xD8"
       "12\xB1"
       "0.1",
       0},
      {"45%%d", "45\xB0", 0},
      {"a\\U+2248b", "a b", 0},       // a symbol the handheld shows as a blank
      {"caf\\U+00E9", "caf\xE9", 0},  // a character Windows-1252 holds
      {"\\U+00B2", "\xB2", 0},
      {"\\U+20AC5",
       "\x80"
       "5",
       0},
      {"\\U+4E2D", "?", 0},       // one it cannot hold
      {"x\\U+12", "x\\U+12", 0},  // not a character code: kept as written
      // MTEXT's formatting codes mean nothing in a single-line text
      {"C:\\temp\\new", "C:\\temp\\new", 0},
      {"\\P\\H2;{x}", "\\P\\H2;{x}", 0},
      {"%%d\\U+00E9\\", "\xB0\xE9\\", 0},
  };
  for (const Case& c : cases) {
    Read(Drawing(Entity({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, c.value}})));
    ASSERT_EQ(E().Texts.size(), 1u) << c.value;
    EXPECT_EQ(E().Texts[0].Text, c.text) << c.value;
    EXPECT_EQ(E().Texts[0].Font.Flags, c.flags) << c.value;
  }
}

TEST_F(DxfTest, MultiLineText) {
  Read(Drawing(Pairs("0 MTEXT|8 0|10 0|20 0|40 1|1 Line1\\PLine2")));
  ASSERT_EQ(E().Texts.size(), 2u);
  EXPECT_EQ(E().Texts[0].Text, "Line1");
  EXPECT_NEAR(D(E().Texts[0].Y), 0, 1e-9);
  EXPECT_EQ(E().Texts[1].Text, "Line2");
  EXPECT_NEAR(D(E().Texts[1].X), 0, 1e-5);
  EXPECT_NEAR(D(E().Texts[1].Y), -1.5, 1e-5);

  Read(Drawing(Pairs("0 MTEXT|8 0|10 0|20 0|40 1|11 0|21 1|50 45|1 Side")));
  EXPECT_NEAR(D(E().Texts.at(0).Rotation), 90, 1e-4);

  Read(Drawing(Pairs("0 MTEXT|8 0|10 0|20 0|40 2|71 5|1 ABCD")));
  ASSERT_EQ(E().Texts.size(), 1u);
  EXPECT_NEAR(D(E().Texts[0].X), -2, 1e-5);
  EXPECT_NEAR(D(E().Texts[0].Y), 2, 1e-5);
}

// A multi-line text names the point of its attachment; the model keeps the
// top-left corner of each line. Height 2, lines "ABCD" (4 wide) and "AB"
// (2 wide), stacked 3 apart: the block is 2 + 3 = 5 high.
TEST_F(DxfTest, MultiLineTextHangsFromItsAttachmentPoint) {
  struct Case {
    const char* attachment;
    const char* direction;  // codes 11 and 21
    double x0, y0, x1, y1;  // top-left corners of both lines
  };
  const Case cases[] = {
      {"1", "1|21 0", 10, 20, 10, 17},
      {"2", "1|21 0", 8, 20, 9, 17},
      {"3", "1|21 0", 6, 20, 8, 17},
      {"4", "1|21 0", 10, 22.5, 10, 19.5},
      {"6", "1|21 0", 6, 22.5, 8, 19.5},
      {"7", "1|21 0", 10, 25, 10, 22},
      {"8", "1|21 0", 8, 25, 9, 22},
      {"9", "1|21 0", 6, 25, 8, 22},
      // Turned a quarter: up is -X, the line runs along +Y.
      {"7", "0|21 1", 5, 20, 8, 20},
      {"9", "0|21 1", 5, 16, 8, 18},
      // Not an attachment: left where it hangs.
      {"0", "1|21 0", 10, 20, 10, 17},
      {"12", "1|21 0", 10, 20, 10, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("attachment ") + c.attachment + " direction " + c.direction);
    Read(Drawing(Pairs(std::string("0 MTEXT|8 0|10 10|20 20|40 2|71 ") + c.attachment +
                       "|11 " + c.direction + "|1 ABCD\\PAB")));
    ASSERT_EQ(E().Texts.size(), 2u);
    EXPECT_NEAR(D(E().Texts[0].X), c.x0, 1e-4);
    EXPECT_NEAR(D(E().Texts[0].Y), c.y0, 1e-4);
    EXPECT_NEAR(D(E().Texts[1].X), c.x1, 1e-4);
    EXPECT_NEAR(D(E().Texts[1].Y), c.y1, 1e-4);
  }
}

// Turned over (extrusion 0, 0, -1): a single-line text's point lies in the
// turned plane, a multi-line text's point is a world point as written. A
// turned-over multi-line text reads the other way round, upright as drawn:
// its up is the turned plane's, and it hangs from its attachment by it.
TEST_F(DxfTest, TurnedOverTextsLandWhereTheyWereDrawn) {
  struct Case {
    const char* entity;
    double x, y, turn;
  };
  const Case cases[] = {
      {"0 TEXT|8 0|10 10|20 20|40 2|230 -1|1 T", -10, 22, 0},
      {"0 MTEXT|8 0|10 -10|20 20|40 2|11 -1|21 0|230 -1|1 M", -10, 20, 0},
      {"0 MTEXT|8 0|10 -10|20 20|40 2|230 -1|1 M", -10, 20, 0},
      {"0 MTEXT|8 0|10 -10|20 20|40 2|71 7|11 -1|21 0|230 -1|1 B", -10, 22, 0},
      {"0 MTEXT|8 0|10 -10|20 20|40 2|71 4|11 0|21 1|230 -1|1 U", -9, 20, 270},
      {"0 MTEXT|8 0|10 -10|20 20|40 2|71 4|11 0|21 1|1 U", -11, 20, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entity);
    Read(Drawing(Pairs(c.entity)));
    ASSERT_EQ(E().Texts.size(), 1u);
    EXPECT_NEAR(D(E().Texts[0].X), c.x, 1e-4);
    EXPECT_NEAR(D(E().Texts[0].Y), c.y, 1e-4);
    EXPECT_NEAR(D(E().Texts[0].Rotation), c.turn, 1e-3);
  }
}

TEST_F(DxfTest, LongMultiLineTextKeepsEveryChunkInOrder) {
  const std::string a(250, 'a'), b(250, 'b');
  Read(Drawing(Entity(
      {{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {3, a}, {3, b}, {1, "end"}})));
  ASSERT_EQ(E().Texts.size(), 1u);
  EXPECT_EQ(E().Texts[0].Text, a + b + "end");
}

// Release 2018 follows the text's groups with an embedded object whose
// groups reuse the codes: its values must not become the text's.
TEST_F(DxfTest, EmbeddedObjectLeavesTheTextAsItIs) {
  struct Case {
    const char* name;
    const char* embedded;
  };
  const Case cases[] = {
      // as the DWG reader writes it: the point again, direction, height 0
      {"dwg reader",
       "101 Embedded Object|70 1|10 830.4|20 1074.3|30 0|11 0.27|21 0.96|31 0|40 0|"
       "41 0|42 2.9|43 14.1|71 0"},
      // as ezdxf writes it: direction in 10, the point in 11, the column height in 40
      {"ezdxf",
       "101 Embedded Object|70 1|10 1|20 0|30 0|11 830.4|21 1074.3|31 0|40 10|41 20|"
       "42 32|43 20|71 0|72 1|44 10|45 1|73 0|74 0|46 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Read(Drawing(Pairs(std::string("0 MTEXT|8 0|10 830.4|20 1074.3|40 2.5|41 10|71 1|1 Note|") +
                       c.embedded)));
    ASSERT_EQ(E().Texts.size(), 1u);
    const TextEntity& t = E().Texts[0];
    EXPECT_EQ(t.Text, "Note");
    EXPECT_NEAR(D(t.X), 830.4, 1e-4);
    EXPECT_NEAR(D(t.Y), 1074.3, 1e-4);
    EXPECT_DOUBLE_EQ(D(t.Height), 2.5);
    EXPECT_NEAR(D(t.Rotation), 0, 1e-6);
  }
}

// A multi-line attribute of release 2018 repeats itself as an embedded MTEXT
// (top-left point, its own height): the attribute keeps its own groups.
TEST_F(DxfTest, AttributeKeepsItsOwnGroupsPastTheEmbeddedObject) {
  Read(
      Drawing(Pairs("0 ATTRIB|8 0|10 10|20 20|40 2|1 Room|2 TAG|70 0|"
                    "101 Embedded Object|10 10|20 23|40 3|1 Room\\PSecond|71 1|72 5")));
  ASSERT_EQ(E().Texts.size(), 1u);
  EXPECT_EQ(E().Texts[0].Text, "Room");
  EXPECT_NEAR(D(E().Texts[0].X), 10, 1e-5);
  EXPECT_NEAR(D(E().Texts[0].Y), 22, 1e-5);  // baseline point plus the height
  EXPECT_DOUBLE_EQ(D(E().Texts[0].Height), 2);
}

// Static columns: each column break starts the next column one column width
// and gutter further along the text's direction, at the top again.
TEST_F(DxfTest, ColumnsOfAnMTextStandSideBySide) {
  const std::string embedded =
      "|101 Embedded Object|70 1|10 1|20 0|30 0|11 100|21 200|31 0|40 10|41 20|42 32|43 20|"
      "71 1|72 3|44 10|45 1|73 0|74 0";
  Read(Drawing(
      Pairs("0 MTEXT|8 0|10 100|20 200|40 2.5|71 1|1 One\\Ptwo\\NThree\\NFour" + embedded)));
  ASSERT_EQ(E().Texts.size(), 4u);
  const struct {
    const char* text;
    double x, y;
  } want[] = {{"One", 100, 200}, {"two", 100, 196.25}, {"Three", 111, 200}, {"Four", 122, 200}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(E().Texts[i].Text, want[i].text);
    EXPECT_NEAR(D(E().Texts[i].X), want[i].x, 1e-4);
    EXPECT_NEAR(D(E().Texts[i].Y), want[i].y, 1e-4);
  }
  // Turned a quarter: the columns follow the direction.
  Read(Drawing(Pairs("0 MTEXT|8 0|10 0|20 0|11 0|21 1|40 1|1 A\\NB" + embedded)));
  ASSERT_EQ(E().Texts.size(), 2u);
  EXPECT_NEAR(D(E().Texts[1].X), 0, 1e-4);
  EXPECT_NEAR(D(E().Texts[1].Y), 11, 1e-4);
  // Without columns a column break is no break; an escaped backslash never is.
  Read(Drawing(Pairs("0 MTEXT|8 0|10 0|20 0|40 1|1 A\\NB")));
  ASSERT_EQ(E().Texts.size(), 1u);
  EXPECT_EQ(E().Texts[0].Text, "AB");
  Read(Drawing(Pairs("0 MTEXT|8 0|10 0|20 0|40 1|1 A\\\\NB" + embedded)));
  ASSERT_EQ(E().Texts.size(), 1u);
  EXPECT_EQ(E().Texts[0].Text, "A\\NB");
}

TEST_F(DxfTest, InlineCodes) {
  struct Case {
    const char* value;
    const char* text;
    const char* font;
    int flags;
    int colour;
    double height;
  };
  const Case cases[] = {
      {"{\\Farial|b1|i0|c0|p34;Bold}", "Bold", "arial", 1, 256, 2},
      {"{\\Farial|b1|i1|c0|p34;BI}", "BI", "arial", 3, 256, 2},
      {"\\Ftxt.shx;Note", "Note", "txt.shx", 0, 256, 2},
      {"\\C1;Red", "Red", "txt", 0, 1, 2},
      {"\\H2.5;Big", "Big", "txt", 0, 256, 2.5},
      {"\\H0.5x;Small", "Small", "txt", 0, 256, 1},
      {"\\LUnder\\l", "Under", "txt", 4, 256, 2},
      {"\\A1;\\W0.8;\\Q15;\\T1.1;Plain", "Plain", "txt", 0, 256, 2},
      {"a\\~b\\\\c\\{d\\}", "a b\\c{d}", "txt", 0, 256, 2},
      {"\\S1^2;x", "x", "txt", 0, 256, 2},
      {"x\\Oy\\oz", "xyz", "txt", 0, 256, 2},
  };
  for (const Case& c : cases) {
    Read(Drawing(Entity({{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, c.value}})));
    ASSERT_EQ(E().Texts.size(), 1u) << c.value;
    const TextEntity& t = E().Texts[0];
    EXPECT_EQ(t.Text, c.text) << c.value;
    EXPECT_EQ(t.Font.FontName, c.font) << c.value;
    EXPECT_EQ(t.Font.Flags, c.flags) << c.value;
    EXPECT_EQ(t.Colour, c.colour) << c.value;
    EXPECT_DOUBLE_EQ(D(t.Height), c.height) << c.value;
  }
  // A colour code without digits or a height that is no number fails the entity.
  for (const char* bad : {"\\Cx;Red", "\\Hbig;x", "\\H"}) {
    Read(Drawing(Entity({{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, bad}})));
    EXPECT_TRUE(E().Texts.empty()) << bad;
  }
}

// Every inline code of current releases: those with values end at their
// ";" and leave nothing of themselves; without a ";" only the letter goes.
// Font, colour, height and underline are taken as before.
TEST(StripTextCodes, EveryInlineCodeOfCurrentReleases) {
  struct Case {
    const char* value;
    const char* text;
    const char* font = "txt";
    int flags = 0;
    int colour = 256;
    double height = 2;
  };
  const Case cases[] = {
      // paragraph indents, alignment, tabs and spacing
      {"\\pxqc;Centred paragraph", "Centred paragraph"},
      {"\\pi-3,l3;Bullet", "Bullet"},
      {"\\pxi-3,l3,t4,qj;Justified", "Justified"},
      {"\\pxsm1.5,qr;Spaced", "Spaced"},
      {"\\pt10,20,30;Tabbed", "Tabbed"},
      {"One\\P\\pxqc;Two\\P\\pi0;Three", "One\nTwo\nThree"},
      {"{\\pxqc;\\C1;\\fArial|b1|i0|c0|p34;Red bold}", "Red bold", "Arial", 1, 1},
      // true colour leaves the entity's colour as it is
      {"\\c16711680;True colour", "True colour"},
      {"\\C3;\\c255;Index colour", "Index colour", "txt", 0, 3},
      {"\\A1;\\Q15;\\T1.1;\\W0.8;\\S1/2;Plain", "Plain"},
      {"\\H2x;Twice", "Twice", "txt", 0, 256, 4},
      {"\\H5;Five", "Five", "txt", 0, 256, 5},
      {"\\Ftxt.shx;Shx", "Shx", "txt.shx"},
      {"\\LUnder\\l", "Under", "txt", 4},
      {"\\Oover\\o \\Kstruck\\k", "over struck"},
      {"a\\~b \\\\ \\{c\\}", "a b \\ {c}"},
      {"dim\\Xline", "dimline"},
      {"col\\Numn", "column"},
      // without a ";" a code is its letter alone
      {"\\pxqc", "xqc"},
      {"\\c255", "255"},
      {"\\Qx", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    InlineFont font;
    font.FontName = "txt";
    long double height = 2;
    int32_t colour = 256;
    std::string out;
    ASSERT_TRUE(StripTextCodes(font, c.value, height, colour, out));
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(font.FontName, c.font);
    EXPECT_EQ(font.Flags, c.flags);
    EXPECT_EQ(colour, c.colour);
    EXPECT_DOUBLE_EQ(D(height), c.height);
  }
}

TEST_F(DxfTest, BackslashesAreFormattingInMultiLineTextOnly) {
  const std::string value = "C:\\temp\\new";
  Read(Drawing(Entity({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, value}})));
  ASSERT_EQ(E().Texts.size(), 1u);
  EXPECT_EQ(E().Texts[0].Text, value);
  Read(Drawing(Entity({{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, value}})));
  ASSERT_EQ(E().Texts.size(), 1u);
  EXPECT_EQ(E().Texts[0].Text, "C:empew");
}

TEST_F(DxfTest, LongPlainTextLosesNoCharacter) {
  InlineFont font;
  long double h = 1;
  int32_t colour = 256;
  std::string out;
  std::string in(20000, 'y');
  in[9998] = 'A';
  ASSERT_TRUE(StripTextCodes(font, in, h, colour, out));
  EXPECT_EQ(out, in);
}

TEST_F(DxfTest, StylesAndAttributes) {
  const std::string tables =
      Pairs("0 TABLE|2 STYLE|0 STYLE|2 TALL|5 20|40 3|3 romans.shx|0 ENDTAB|") +
      LayerTable("0 LAYER|2 0|62 7|0 LAYER|2 DOORS|62 1");
  Read(Drawing(Pairs("0 TEXT|8 0|10 0|20 0|7 TALL|1 Styled|0 TEXT|8 0|10 0|20 9|40 2|7 TALL|1 Own"),
               tables));
  ASSERT_EQ(E().Texts.size(), 2u);
  EXPECT_DOUBLE_EQ(D(E().Texts[0].Height), 3);
  EXPECT_EQ(E().Texts[0].Font.FontName, "romans");
  EXPECT_DOUBLE_EQ(D(E().Texts[1].Height), 2);
  // An MTEXT takes the style name as written.
  Read(Drawing(Pairs("0 MTEXT|8 0|10 0|20 0|40 1|7 TALL|1 M"), tables));
  EXPECT_EQ(E().Texts.at(0).Font.FontName, "TALL");
  // An attribute of an insert on DOORS, on layer 0, goes to DOORS; an
  // invisible one is dropped; a lone one keeps its own layer.
  Read(Drawing(Pairs("0 INSERT|8 DOORS|66 1|2 B|10 0|20 0|0 ATTRIB|8 0|10 0|20 0|40 1|1 V|2 T|"
                     "0 ATTRIB|8 0|10 0|20 4|40 1|1 W|2 U|70 1|0 SEQEND|"
                     "0 ATTRIB|8 0|10 0|20 8|40 1|1 Lone|2 L"),
               tables,
               Pairs("0 BLOCK|8 0|2 B|70 0|10 0|20 0|30 0|0 POINT|8 0|10 0|20 0|0 ENDBLK")));
  ASSERT_EQ(E().Texts.size(), 2u);
  EXPECT_EQ(E().Texts[0].Layer, M->LayerIndex("DOORS"));
  EXPECT_EQ(E().Texts[1].Text, "Lone");
  EXPECT_EQ(E().Texts[1].Layer, M->LayerIndex("0"));
}

TEST_F(DxfTest, TextWithoutItsGroupsAddsNothing) {
  for (const char* e : {"0 TEXT|8 0|10 0|40 1|1 x", "0 TEXT|8 0|10 0|20 0|40 1",
                        "0 TEXT|8 0|10 0|20 0|40 1|1    ", "0 TEXT|8 0|10 0|20 0|40 1|1 x|50 y",
                        // numbers read for nothing still fail the text when they are none
                        "0 TEXT|8 0|10 0|20 0|40 1|1 x|41 y", "0 MTEXT|8 0|10 0|20 0|40 1|1 x|44 y",
                        "0 TEXT|8 0|10 0|20 0|40 1|1 x|72 y", "0 TEXT|8 0|10 0|20 0|40 1|1 x|210 y",
                        "0 TEXT|8 0|10 0|20 0|40 1|1 x|220 y"}) {
    Read(Drawing(Pairs(e)));
    EXPECT_TRUE(E().Texts.empty()) << e;
  }
}

TEST_F(DxfTest, LaterReleasesAreUtf8) {
  const std::string ents = Entity({{0, "TEXT"},
                                   {8, "Caf\xC3\xA9"},
                                   {10, "0"},
                                   {20, "0"},
                                   {40, "1"},
                                   {1, "\xE2\x82\xAC 5 \xE4\xB8\xAD \xC3"}});
  const std::string tables = LayerTable("0 LAYER|2 Caf\xC3\xA9|62 3");
  Read(Pairs("0 SECTION|2 HEADER|9 $ACADVER|1 AC1021|0 ENDSEC") +
       testing_dxf::Section("TABLES", tables) + Entities(ents) + Eof());
  ASSERT_EQ(M->Layers.size(), 1u);
  EXPECT_EQ(M->Layers[0].Name, "Caf\xE9");
  ASSERT_EQ(E().Texts.size(), 1u);
  EXPECT_EQ(E().Texts[0].Text, "\x80 5 ? \xC3");  // a stray byte is kept as it is
  EXPECT_EQ(E().Texts[0].Layer, 0);
  // Earlier releases are Windows-1252 already.
  Read(Header("AC1018") + Entities(ents) + Eof());
  EXPECT_EQ(E().Texts.at(0).Text, "\xE2\x82\xAC 5 \xE4\xB8\xAD \xC3");
}

TEST(DxfCharset, Utf8ToWindows1252) {
  EXPECT_EQ(Utf8ToWindows1252("plain"), "plain");
  EXPECT_EQ(Utf8ToWindows1252("\xC3\xA9\xC2\xB0\xE2\x80\x9C"), "\xE9\xB0\x93");
  EXPECT_EQ(Utf8ToWindows1252("\xF0\x9F\x98\x80"), "?");
  EXPECT_EQ(Utf8ToWindows1252("\xC0\xAF"), "\xC0\xAF");  // overlong: not UTF-8
  EXPECT_EQ(Utf8ToWindows1252("\xE2\x82"), "\xE2\x82");  // cut short
}

}  // namespace
}  // namespace tvx
