#include "engine/table/row_writer.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tvx {

namespace {

bool FitsInt32(int64_t Value) {
  return Value >= std::numeric_limits<int32_t>::min() &&
         Value <= std::numeric_limits<int32_t>::max();
}

// ScaleToTable of a whole number: the product is exact (below 2^63), so
// rounding it changes nothing and the library's rounding call is not needed.
int64_t ScaleWholeToTable(int32_t Value, uint32_t Scale) {
  return static_cast<int64_t>(Value) * static_cast<int64_t>(Scale);
}

}  // namespace

std::string NumberText(int64_t Value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, Value);
  return std::string(buffer, result.ptr);
}

int32_t RoundToInt32(long double Value) {
  // rint rounds as nearbyint does in the default mode (halves to even)
  // without saving and restoring the floating-point environment.
  const long double rounded = std::rint(Value);
  if (std::isnan(rounded))
    return 0;
  if (rounded >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (rounded <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

namespace {

bool IsNumberCell(const BuiltRows& Rows, int32_t Row, DrawingColumn Column) {
  return Row >= 0 && static_cast<std::size_t>(Row) < Rows.size() && Column != DrawingColumn::Text;
}

}  // namespace

void SetCell(BuiltRows& Rows, int32_t Row, DrawingColumn Column, int64_t Value) {
  if (IsNumberCell(Rows, Row, Column))
    Rows[static_cast<std::size_t>(Row)][Column] = Value;
}

void SetText(BuiltRows& Rows, int32_t Row, std::string_view Text) {
  if (Row >= 0 && static_cast<std::size_t>(Row) < Rows.size())
    Rows[static_cast<std::size_t>(Row)].Text = Text;
}

TableWriter::TableWriter(BuiltRows& Rows, int32_t Capacity) : Rows(Rows), Capacity(Capacity) {}

void TableWriter::SetCoordinate(int32_t Row, DrawingColumn Column, int64_t Value) {
  if (Row >= 0 && static_cast<std::size_t>(Row) < Rows.size() && Column != DrawingColumn::Text)
    StoreCoordinate(Rows[static_cast<std::size_t>(Row)], Column, Value);
  else if (!FitsInt32(Value))
    OutOfRange = true;
}

void TableWriter::SetScaled(int32_t Row, DrawingColumn Column, long double Value) {
  if (!std::isfinite(Value))
    OutOfRange = true;
  SetCoordinate(Row, Column, ScaleToTable(Value, Scale));
}

void TableWriter::StoreCoordinate(BuiltRow& Row, DrawingColumn Column, int64_t Value) {
  if (!FitsInt32(Value))
    OutOfRange = true;
  // A cell keeps the low 32 bits; a flagged table is never stored anyway.
  Row[Column] = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(Value)));
}

void TableWriter::StoreScaled(BuiltRow& Row, DrawingColumn Column, long double Value) {
  if (!std::isfinite(Value))
    OutOfRange = true;
  StoreCoordinate(Row, Column, ScaleToTable(Value, Scale));
}

bool TableWriter::AddTableRow(RowKind Kind, int32_t Z, int32_t E, long double X, long double Y,
                              long double H, long double W, int32_t E2, int32_t Colour,
                              int32_t Layer, int32_t Block, std::string_view Text, uint8_t LineType,
                              int32_t Width) {
  if (NextRow < 0 || NextRow >= Capacity) {
    Overflow = true;
    return false;
  }
  const int32_t r = NextRow;
  // Usually the row is appended; one already there is reused.
  if (Rows.size() == static_cast<std::size_t>(r))
    Rows.emplace_back();
  else if (Rows.size() < static_cast<std::size_t>(r))
    Rows.resize(static_cast<std::size_t>(r) + 1);
  BuiltRow& row = Rows[static_cast<std::size_t>(r)];
  row.Numbers.fill(0);

  // Block definitions and inserts share their number, as do the other pairs.
  const bool block = Kind == RowKind::Block, text = Kind == RowKind::Text,
             ellipse = Kind == RowKind::Ellipse, circle = Kind == RowKind::Circle,
             arc = Kind == RowKind::Arc, rectangle2 = Kind == RowKind::Rectangle2,
             dimension = Kind == RowKind::Dimension;

  row.SetKind(Kind);
  StoreScaled(row, DrawingColumn::X, X);
  StoreScaled(row, DrawingColumn::Y, Y);
  // Insert and block rows come with sizes already in table units.
  if (block && Scale != 0) {
    H = H / static_cast<long double>(Scale);
    W = W / static_cast<long double>(Scale);
  }
  StoreScaled(row, DrawingColumn::H, H);
  if (arc)
    StoreCoordinate(row, DrawingColumn::W, RoundToInt32(W));
  else
    StoreScaled(row, DrawingColumn::W, W);
  // Z is set once from its final value: a text's or ellipse's angle is no
  // coordinate, and its scaled form in between must not mark the table.
  int64_t z = arc || circle || dimension || block ? Z : ScaleWholeToTable(Z, Scale);
  if (text || ellipse)
    z = static_cast<int64_t>(Z) * 100;
  StoreCoordinate(row, DrawingColumn::Z, z);

  const bool keepsE = Kind == RowKind::Rectangle || Kind == RowKind::Final || block || dimension ||
                      Kind == RowKind::Line || arc;
  row[DrawingColumn::E] = keepsE ? E : ScaleWholeToTable(E, Scale);
  row[DrawingColumn::E2] = block || dimension ? E2 : ScaleWholeToTable(E2, Scale);
  row[DrawingColumn::Colour] = Colour;
  row[DrawingColumn::Layer] = Layer;
  row[DrawingColumn::Block] = Block;
  row.Text.assign(Text);
  row[DrawingColumn::Style] = block || dimension ? 0 : LineTypeCode(LineType);
  row[DrawingColumn::Width] = Width;

  if (ellipse) {
    row[DrawingColumn::E] = static_cast<int64_t>(E) * 100;
    row[DrawingColumn::E2] = static_cast<int64_t>(E2) * 100;
    if (row[DrawingColumn::Z] == 0 && row[DrawingColumn::E] == 0)
      row[DrawingColumn::E] = FullEllipseAngle;
  }
  if (rectangle2 && row[DrawingColumn::E] > 0)
    row[DrawingColumn::E] = 1;

  ++NextRow;
  return true;
}

}  // namespace tvx
