#include "engine/table/drawing_table.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tvx {

std::int64_t ScaleToTable(long double value, std::uint32_t scale) {
  // rint rounds like nearbyint in the default mode (halves to even) without
  // saving and restoring the floating-point environment on every call.
  const long double scaled = std::rint(value * static_cast<long double>(scale));
  if (std::isnan(scaled))
    return 0;
  // 2^63 is exact in long double; anything at or beyond it saturates.
  constexpr long double kLimit = 9223372036854775808.0L;
  if (scaled >= kLimit)
    return std::numeric_limits<std::int64_t>::max();
  if (scaled < -kLimit)
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(scaled);
}

std::uint16_t LineTypeCode(std::uint8_t code) {
  return code >= 1 && code <= 4 ? code : 0;
}

TextRows::value_type DrawingRowCells(const DrawingRow& row) {
  TextRows::value_type cells(DrawingColumnCount);
  cells[colTipo] = std::to_string(row.Tipo);
  cells[colX] = std::to_string(row.X);
  cells[colY] = std::to_string(row.Y);
  cells[colH] = std::to_string(row.H);
  cells[colW] = std::to_string(row.W);
  cells[colZ] = std::to_string(row.Z);
  cells[colE] = std::to_string(row.E);
  cells[colE2] = std::to_string(row.E2);
  cells[colCor] = std::to_string(row.Cor);
  cells[colLayer] = std::to_string(row.Layer);
  cells[colBloco] = std::to_string(row.Bloco);
  cells[colTexto] = row.Texto;
  cells[colEstilo] = std::to_string(row.Estilo);
  cells[colEsp] = std::to_string(row.Esp);
  return cells;
}

TextRows::value_type TableRowCells(const BuiltRow& row) {
  TextRows::value_type cells(DrawingColumnCount);
  for (int c = 0; c < DrawingColumnCount; ++c)
    if (c != colTexto)
      cells[static_cast<std::size_t>(c)] = std::to_string(row.Numbers[static_cast<std::size_t>(c)]);
  cells[colTexto] = row.Texto;
  return cells;
}

namespace {

template <typename T>
T Clamped(std::int64_t v) {
  constexpr std::int64_t lo = std::numeric_limits<T>::min();
  constexpr std::int64_t hi = std::numeric_limits<T>::max();
  return static_cast<T>(v < lo ? lo : (v > hi ? hi : v));
}

}  // namespace

DrawingRow ClampedDrawingRow(const BuiltRow& row) {
  const auto& n = row.Numbers;
  DrawingRow r;
  r.Tipo = Clamped<std::uint8_t>(n[colTipo]);
  r.X = Clamped<std::int32_t>(n[colX]);
  r.Y = Clamped<std::int32_t>(n[colY]);
  r.H = Clamped<std::int32_t>(n[colH]);
  r.W = Clamped<std::int32_t>(n[colW]);
  r.Z = Clamped<std::int32_t>(n[colZ]);
  r.E = Clamped<std::uint16_t>(n[colE]);
  r.E2 = Clamped<std::uint16_t>(n[colE2]);
  r.Cor = Clamped<std::uint16_t>(n[colCor]);
  r.Layer = Clamped<std::uint16_t>(n[colLayer]);
  r.Bloco = Clamped<std::uint16_t>(n[colBloco]);
  r.Texto = row.Texto;
  r.Estilo = Clamped<std::uint8_t>(n[colEstilo]);
  r.Esp = Clamped<std::uint8_t>(n[colEsp]);
  return r;
}

namespace {

// A decimal integer as the database writer reads it; an empty cell is the
// "-1" the writer puts into empty integer cells before encoding.
bool CellInteger(std::string_view cell, std::int64_t& value) {
  if (cell.empty()) {
    value = -1;
    return true;
  }
  const char* first = cell.data();
  const char* last = cell.data() + cell.size();
  const auto res = std::from_chars(first, last, value);
  return res.ec == std::errc() && res.ptr == last;
}

template <typename T>
bool CellClamped(std::string_view cell, T& out) {
  std::int64_t v = 0;
  if (!CellInteger(cell, v))
    return false;
  out = Clamped<T>(v);
  return true;
}

}  // namespace

bool ParseDrawingRow(const TextRows::value_type& cells, DrawingRow& row) {
  if (cells.size() < static_cast<std::size_t>(DrawingColumnCount))
    return false;
  DrawingRow r;
  const bool ok = CellClamped(cells[colTipo], r.Tipo) && CellClamped(cells[colX], r.X) &&
                  CellClamped(cells[colY], r.Y) && CellClamped(cells[colH], r.H) &&
                  CellClamped(cells[colW], r.W) && CellClamped(cells[colZ], r.Z) &&
                  CellClamped(cells[colE], r.E) && CellClamped(cells[colE2], r.E2) &&
                  CellClamped(cells[colCor], r.Cor) && CellClamped(cells[colLayer], r.Layer) &&
                  CellClamped(cells[colBloco], r.Bloco) &&
                  CellClamped(cells[colEstilo], r.Estilo) && CellClamped(cells[colEsp], r.Esp);
  if (!ok)
    return false;
  r.Texto = cells[colTexto];
  row = std::move(r);
  return true;
}

}  // namespace tvx
