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
  const long double rounded = std::nearbyint(Value);
  if (std::isnan(rounded))
    return 0;
  if (rounded >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (rounded <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

int64_t CellNumber(const TextRows::value_type& Row, int Column) {
  if (Column < 0 || static_cast<std::size_t>(Column) >= Row.size())
    return 0;
  const std::string& text = Row[static_cast<std::size_t>(Column)];
  int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size())
    return 0;
  return value;
}

int64_t CellNumber(const TextRows& Rows, int32_t Row, int Column) {
  if (Row < 0 || static_cast<std::size_t>(Row) >= Rows.size())
    return 0;
  return CellNumber(Rows[static_cast<std::size_t>(Row)], Column);
}

void SetCell(TextRows& Rows, int32_t Row, int Column, std::string_view Text) {
  if (Row < 0 || static_cast<std::size_t>(Row) >= Rows.size())
    return;
  auto& cells = Rows[static_cast<std::size_t>(Row)];
  if (Column < 0 || Column >= DrawingColumnCount)
    return;
  if (cells.size() < static_cast<std::size_t>(DrawingColumnCount))
    cells.resize(DrawingColumnCount);
  cells[static_cast<std::size_t>(Column)] = std::string(Text);
}

void SetCell(TextRows& Rows, int32_t Row, int Column, int64_t Value) {
  SetCell(Rows, Row, Column, NumberText(Value));
}

namespace {

// The integer a whole text says; nothing for any other text.
bool WholeNumber(std::string_view Text, int64_t& Value) {
  const auto result = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return result.ec == std::errc() && result.ptr == Text.data() + Text.size();
}

bool IsCell(const BuiltRows& Rows, int32_t Row, int Column) {
  return Row >= 0 && static_cast<std::size_t>(Row) < Rows.size() && Column >= 0 &&
         Column < DrawingColumnCount;
}

}  // namespace

int64_t CellNumber(const BuiltRows& Rows, int32_t Row, int Column) {
  if (!IsCell(Rows, Row, Column))
    return 0;
  const BuiltRow& row = Rows[static_cast<std::size_t>(Row)];
  int64_t value = 0;
  if (Column == colTexto)
    return WholeNumber(row.Texto, value) ? value : 0;
  return row.Numbers[static_cast<std::size_t>(Column)];
}

void SetCell(BuiltRows& Rows, int32_t Row, int Column, int64_t Value) {
  if (!IsCell(Rows, Row, Column))
    return;
  BuiltRow& row = Rows[static_cast<std::size_t>(Row)];
  if (Column == colTexto)
    row.Texto = NumberText(Value);
  else
    row.Numbers[static_cast<std::size_t>(Column)] = Value;
}

void SetCell(BuiltRows& Rows, int32_t Row, int Column, std::string_view Text) {
  if (!IsCell(Rows, Row, Column))
    return;
  BuiltRow& row = Rows[static_cast<std::size_t>(Row)];
  int64_t value = 0;
  if (Column == colTexto)
    row.Texto = Text;
  else
    row.Numbers[static_cast<std::size_t>(Column)] = WholeNumber(Text, value) ? value : 0;
}

TableWriter::TableWriter(BuiltRows& Rows, int32_t Capacity) : Rows(Rows), Capacity(Capacity) {}

void TableWriter::SetCoordinate(int32_t Row, int Column, int64_t Value) {
  if (!FitsInt32(Value))
    OutOfRange = true;
  // A cell keeps the low 32 bits; a flagged table is never stored anyway.
  SetCell(Rows, Row, Column,
          static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(Value))));
}

void TableWriter::SetScaled(int32_t Row, int Column, long double Value) {
  if (!std::isfinite(Value))
    OutOfRange = true;
  SetCoordinate(Row, Column, ScaleToTable(Value, Scale));
}

bool TableWriter::AddTableRow(std::string_view Tipo, int32_t Z, int32_t E, long double X,
                               long double Y, long double H, long double W, int32_t E2, int32_t Cor,
                               int32_t Layer, int32_t Bloco, std::string_view Texto,
                               uint8_t LineType, int32_t Esp) {
  if (NextRow < 0 || NextRow >= Capacity) {
    Overflow = true;
    return false;
  }
  const int32_t r = NextRow;
  if (Rows.size() <= static_cast<std::size_t>(r))
    Rows.resize(static_cast<std::size_t>(r) + 1);
  BuiltRow& row = Rows[static_cast<std::size_t>(r)];
  auto& n = row.Numbers;
  n.fill(0);

  // Kinds are decimal text; one that is none counts as 0.
  int64_t kind = 0;
  if (!WholeNumber(Tipo, kind))
    kind = 0;
  const bool kind3 = kind == 3, kind4 = kind == 4, kind6 = kind == 6, kind8 = kind == 8,
             kind9 = kind == 9, kind13 = kind == 13, kind14 = kind == 14;

  n[colTipo] = kind;
  SetScaled(r, colX, X);
  SetScaled(r, colY, Y);
  // Insert and block rows come with sizes already in table units.
  if (kind3 && Scale != 0) {
    H = H / static_cast<long double>(Scale);
    W = W / static_cast<long double>(Scale);
  }
  SetScaled(r, colH, H);
  if (kind9)
    SetCoordinate(r, colW, RoundToInt32(W));
  else
    SetScaled(r, colW, W);
  // Z is set once from its final value: a text's or ellipse's angle is no
  // coordinate, and its scaled form in between must not mark the table.
  int64_t z = kind9 || kind8 || kind14 || kind3 ? Z : ScaleWholeToTable(Z, Scale);
  if (kind4 || kind6)
    z = static_cast<int64_t>(Z) * 100;
  SetCoordinate(r, colZ, z);

  const bool keepsE = kind == 12 || kind == 2 || kind3 || kind14 || kind == 5 || kind9;
  n[colE] = keepsE ? E : ScaleWholeToTable(E, Scale);
  n[colE2] = kind3 || kind14 ? E2 : ScaleWholeToTable(E2, Scale);
  n[colCor] = Cor;
  n[colLayer] = Layer;
  n[colBloco] = Bloco;
  row.Texto.assign(Texto);
  n[colEstilo] = kind3 || kind14 ? 0 : LineTypeCode(LineType);
  n[colEsp] = Esp;

  if (kind6) {
    n[colE] = static_cast<int64_t>(E) * 100;
    n[colE2] = static_cast<int64_t>(E2) * 100;
    if (n[colZ] == 0 && n[colE] == 0)
      n[colE] = FullEllipseAngle;
  }
  if (kind13 && n[colE] > 0)
    n[colE] = 1;

  ++NextRow;
  return true;
}

}  // namespace tvx
