/*
 * Tests the drawing table's record code: rounding and saturation of scaled numbers, the line type
 * filter, and the binary record of a drawing row. The record is checked byte for byte against the
 * generic field codec, decoded back both by the drawing decoder and field by field by the generic
 * reader, and refused when cut short. Numbers are clamped to each column's field as the generic
 * integer writer clamps them.
 */
#include "engine/table/drawing_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/palmdb/palmdb_fields.h"

namespace tvx {
namespace {

// Halves go to the even neighbour: 0.25 times 10 is 2.5, giving 2, and 0.75 times 10 is 7.5,
// giving 8; 123.45678 times 10000 is 1234567.8, giving 1234568.
TEST(ScaleToTableTest, RoundsHalvesToEven) {
  const std::pair<long double, std::int64_t> cases[] = {
      {0.25L, 2}, {0.75L, 8}, {-0.25L, -2}, {-0.75L, -8}, {1.04L, 10}, {1.06L, 11}, {0, 0}};
  for (const auto& [v, want] : cases)
    EXPECT_EQ(ScaleToTable(v, 10), want) << static_cast<double>(v);
  EXPECT_EQ(ScaleToTable(123.45678L, 10000), 1234568);
}

// Values past the 64-bit range and infinities stick at the nearest limit, and NaN gives 0.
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
  // Indexed by code: only 1 to 4 keep their value, every other code gives 0.
  const std::uint16_t want[] = {0, 1, 2, 3, 4, 0, 0};
  for (int c = 0; c <= 6; ++c)
    EXPECT_EQ(LineTypeCode(static_cast<std::uint8_t>(c)), want[c]) << c;
  EXPECT_EQ(LineTypeCode(255), 0);
}

// X and Y sit at the ends of the 32-bit range, Width at its clamp limit of 255 and Z below zero,
// so a wrong field width or sign would show in the tests below.
DrawingRow SampleRow() {
  DrawingRow row;
  row.Kind = RowKind::Ellipse;
  // Written as a sum so the value stays an int; the literal 2147483648 does not fit one.
  row.X = -2147483647 - 1;
  row.Y = 2147483647;
  row.H = 50;
  row.W = 25;
  row.Z = -9000;
  row.E = FullEllipseAngle;
  row.E2 = 65535;
  row.Colour = 65534;
  row.Layer = 3;
  row.Block = 7;
  row.Text = "12";
  row.Style = 2;
  row.Width = 255;
  return row;
}

// The record the generic field codec makes of the same values, field by
// field from their decimal text.
std::string GenericRecord(const DrawingRow& row) {
  std::string out;
  // Columns go in DrawingColumn order, so the drawing record must lay its fields out in that same
  // order.
  for (int c = 0; c < DrawingColumnCount; ++c) {
    const auto column = static_cast<DrawingColumn>(c);
    const std::string cell =
        column == DrawingColumn::Text ? row.Text : std::to_string(FieldNumber(row, column));
    const std::optional<std::string> bytes =
        EncodeField(DrawingFieldTypes[ColumnIndex(column)], cell);
    EXPECT_TRUE(bytes.has_value()) << c;
    // An empty string after a failed encode lets the loop go on, so the EXPECT above names every
    // failing column.
    out += bytes.value_or("");
  }
  return out;
}

TEST(DrawingRecord, MatchesTheGenericFieldCodecAndReadsBack) {
  const DrawingRow row = SampleRow();
  std::string record;
  AppendDrawingRecord(row, record);
  EXPECT_EQ(record, GenericRecord(row));
  EXPECT_EQ(record.size(), DrawingRecordSize(row.Text));
  DrawingRow back;
  ASSERT_TRUE(DecodeDrawingRecord(record, back));
  EXPECT_EQ(back, row);
  // Each field as the generic reader reads it.
  std::string_view rest = record;
  for (int c = 0; c < DrawingColumnCount; ++c) {
    const auto column = static_cast<DrawingColumn>(c);
    PdbField field;
    field.FieldType = DrawingFieldTypes[ColumnIndex(column)];
    // DecodeField consumes its field from the front of rest, so an empty rest at the end shows
    // that the fields cover the record exactly.
    const std::optional<std::string> cell = DecodeField(rest, field);
    ASSERT_TRUE(cell.has_value()) << c;
    EXPECT_EQ(*cell,
              column == DrawingColumn::Text ? row.Text : std::to_string(FieldNumber(row, column)))
        << c;
  }
  EXPECT_TRUE(rest.empty());
}

TEST(DrawingRecord, TextEndsAtItsFirstNul) {
  DrawingRow row = SampleRow();
  // The length is needed because a plain C string would stop at the NUL.
  row.Text = std::string("ab\0cd", 5);
  std::string record;
  AppendDrawingRecord(row, record);
  EXPECT_EQ(record.size(), DrawingRecordSize(row.Text));
  DrawingRow back;
  // The text field keeps the size of all five bytes, so Style and Width after it still read back,
  // while the text itself ends at the NUL.
  ASSERT_TRUE(DecodeDrawingRecord(record, back));
  EXPECT_EQ(back.Text, "ab");
  EXPECT_EQ(back.Style, row.Style);
  EXPECT_EQ(back.Width, row.Width);
}

TEST(DrawingRecord, RefusesARecordThatEndsInsideAField) {
  std::string record;
  AppendDrawingRecord(SampleRow(), record);
  for (std::size_t n = 0; n < record.size(); ++n) {
    DrawingRow row;
    row.Text = "untouched";
    // Every prefix shorter than the whole record is refused, and the row is left unchanged on
    // refusal.
    EXPECT_FALSE(DecodeDrawingRecord(std::string_view(record).substr(0, n), row)) << n;
    EXPECT_EQ(row.Text, "untouched") << n;
  }
  // Bytes after the last field belong to no field.
  DrawingRow row;
  EXPECT_TRUE(DecodeDrawingRecord(record + "xyz", row));
  EXPECT_EQ(row, SampleRow());
}

struct ClampCase {
  DrawingColumn column;
  std::int64_t value;
  std::int64_t want;
};

const ClampCase kClampCases[] = {
    {DrawingColumn::Kind, 300, 255},
    {DrawingColumn::Kind, -1, 0},
    {DrawingColumn::X, 3000000000, 2147483647},
    {DrawingColumn::X, -3000000000, -2147483647 - 1},
    {DrawingColumn::Z, -1, -1},
    {DrawingColumn::E, 70000, 65535},
    {DrawingColumn::E, -1, 0},
    {DrawingColumn::Colour, 65535, 65535},
    {DrawingColumn::Colour, 65536, 65535},
    {DrawingColumn::Layer, -40000, 0},
    {DrawingColumn::Block, 7, 7},
    {DrawingColumn::Style, -7, 0},
    {DrawingColumn::Width, 256, 255},
    {DrawingColumn::X, 9223372036854775807, 2147483647},
};

// Numbers reach the files clamped as the generic database writer clamps them.
TEST(DrawingRow, ClampsLikeTheDatabaseWriter) {
  for (const auto& c : kClampCases) {
    const int index = static_cast<int>(c.column);
    BuiltRow built;
    built[c.column] = c.value;
    const DrawingRow row = ClampedDrawingRow(built);
    EXPECT_EQ(FieldNumber(row, c.column), c.want) << index << " " << c.value;

    const std::uint16_t type = DrawingFieldTypes[ColumnIndex(c.column)];
    // The generic writer gives the clamped number as big-endian bytes of the field's width;
    // masking the row's value to that width compares its two's complement with them, so for a
    // two-byte field -1 becomes 0xFFFF.
    const std::string bytes = EncodeIntegerField(std::to_string(c.value), type);
    std::uint64_t be = 0;
    for (unsigned char b : bytes)
      be = (be << 8) | b;
    const std::uint64_t mine =
        static_cast<std::uint64_t>(FieldNumber(row, c.column)) & ((1ull << (8 * bytes.size())) - 1);
    EXPECT_EQ(mine, be) << index << " " << c.value;
  }
}

}  // namespace
}  // namespace tvx
