#include "engine/table/drawing_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/palmdb/palmdb_fields.h"

namespace tvx {
namespace {

using Cells = TextRows::value_type;

TEST(ScaleToTableTest, RoundsHalvesToEven) {
  const std::pair<long double, std::int64_t> cases[] = {
      {0.25L, 2}, {0.75L, 8}, {-0.25L, -2}, {-0.75L, -8}, {1.04L, 10}, {1.06L, 11}, {0, 0}};
  for (const auto& [v, want] : cases)
    EXPECT_EQ(ScaleToTable(v, 10), want) << static_cast<double>(v);
  EXPECT_EQ(ScaleToTable(123.45678L, 10000), 1234568);
}

TEST(ScaleToTableTest, SaturatesInsteadOfOverflowing) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(ScaleToTable(1e30L, 10000), kMax);
  EXPECT_EQ(ScaleToTable(-1e30L, 10000), kMin);
  EXPECT_EQ(ScaleToTable(std::numeric_limits<long double>::infinity(), 10000), kMax);
  EXPECT_EQ(ScaleToTable(-std::numeric_limits<long double>::infinity(), 10000), kMin);
  EXPECT_EQ(ScaleToTable(std::numeric_limits<long double>::quiet_NaN(), 10000), 0);
}

TEST(LineTypeCode, OnlyOneToFourSurvive) {
  const std::uint16_t want[] = {0, 1, 2, 3, 4, 0, 0};
  for (int c = 0; c <= 6; ++c)
    EXPECT_EQ(LineTypeCode(static_cast<std::uint8_t>(c)), want[c]) << c;
  EXPECT_EQ(LineTypeCode(255), 0);
}

TEST(DrawingRow, CellsRoundTrip) {
  DrawingRow row;
  row.Tipo = TipoEllipse;
  row.X = -2147483647 - 1;
  row.Y = 2147483647;
  row.H = 50;
  row.W = 25;
  row.Z = -9000;
  row.E = FullEllipseAngle;
  row.E2 = 65535;
  row.Cor = 65534;
  row.Layer = 3;
  row.Bloco = 7;
  row.Texto = "12";
  row.Estilo = 2;
  row.Esp = 255;
  const Cells cells = DrawingRowCells(row);
  ASSERT_EQ(cells.size(), 14u);
  EXPECT_EQ(cells[colX], "-2147483648");
  EXPECT_EQ(cells[colE], "36000");
  EXPECT_EQ(cells[colTexto], "12");
  DrawingRow back;
  ASSERT_TRUE(ParseDrawingRow(cells, back));
  EXPECT_EQ(back, row);
}

Cells ZeroCells() {
  return Cells(14, "0");
}

struct ClampCase {
  int column;
  const char* text;
  std::int64_t want;
};

std::int64_t Column(const DrawingRow& r, int column) {
  switch (column) {
    case colTipo:
      return r.Tipo;
    case colX:
      return r.X;
    case colY:
      return r.Y;
    case colH:
      return r.H;
    case colW:
      return r.W;
    case colZ:
      return r.Z;
    case colE:
      return r.E;
    case colE2:
      return r.E2;
    case colCor:
      return r.Cor;
    case colLayer:
      return r.Layer;
    case colBloco:
      return r.Bloco;
    case colEstilo:
      return r.Estilo;
    case colEsp:
      return r.Esp;
  }
  return 0;
}

const ClampCase kClampCases[] = {
    {colTipo, "300", 255},
    {colTipo, "-1", 0},
    {colTipo, "", 0},
    {colX, "3000000000", 2147483647},
    {colX, "-3000000000", -2147483647 - 1},
    {colX, "", -1},
    {colZ, "-1", -1},
    {colE, "70000", 65535},
    {colE, "-1", 0},
    {colE2, "", 0},
    {colCor, "65535", 65535},
    {colCor, "65536", 65535},
    {colLayer, "-40000", 0},
    {colBloco, "007", 7},
    {colEstilo, "-7", 0},
    {colEsp, "256", 255},
    {colEsp, "", 0},
    {colX, "9223372036854775807", 2147483647},
};

// Numbers reach the side file clamped as the database writer clamps them.
TEST(DrawingRow, ClampsLikeTheDatabaseWriter) {
  for (const auto& c : kClampCases) {
    Cells cells = ZeroCells();
    cells[c.column] = c.text;
    DrawingRow row;
    ASSERT_TRUE(ParseDrawingRow(cells, row)) << c.column << " " << c.text;
    EXPECT_EQ(Column(row, c.column), c.want) << c.column << " '" << c.text << "'";

    // Same value as the database's big-endian field, empty cells as "-1".
    const std::uint16_t type = DrawingFieldTypes[c.column];
    const std::string bytes = EncodeIntegerField(*c.text ? c.text : "-1", type);
    std::uint64_t be = 0;
    for (unsigned char b : bytes)
      be = (be << 8) | b;
    const std::uint64_t mine = static_cast<std::uint64_t>(Column(row, c.column)) &
                               (bytes.size() == 8 ? ~0ull : ((1ull << (8 * bytes.size())) - 1));
    EXPECT_EQ(mine, be) << c.column << " '" << c.text << "'";
  }
}

TEST(DrawingRow, RejectsCellsThatAreNoIntegers) {
  for (const char* bad : {"1.5", "abc", " 5", "5 ", "+5", "0x10", "99999999999999999999", "1e3"}) {
    Cells cells = ZeroCells();
    cells[colE] = bad;
    DrawingRow row;
    row.Texto = "untouched";
    EXPECT_FALSE(ParseDrawingRow(cells, row)) << bad;
    EXPECT_EQ(row.Texto, "untouched");
  }
  DrawingRow row;
  EXPECT_FALSE(ParseDrawingRow(Cells(13, "0"), row));
  // The text cell takes anything.
  Cells cells = ZeroCells();
  cells[colTexto] = "1.5; not a number";
  EXPECT_TRUE(ParseDrawingRow(cells, row));
}

}  // namespace
}  // namespace tvx
