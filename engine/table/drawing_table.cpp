/*
 * Turns real values into the table's integer cells and narrows built rows into the rows that are
 * stored. ScaleToTable multiplies a value by the table's scale and rounds it to a 64-bit cell,
 * saturating instead of overflowing. ClampedDrawingRow then uses Clamped to fit each wide cell of
 * a BuiltRow into its field's type.
 */
#include "engine/table/drawing_table.h"

#include <cmath>
#include <limits>

namespace tvx {

std::int64_t ScaleToTable(long double value, std::uint32_t scale) {
  // rint rounds like nearbyint in the default mode (halves to even) without
  // saving and restoring the floating-point environment on every call.
  const long double scaled = std::rint(value * static_cast<long double>(scale));
  // Example with scale 100: 1.25 gives 125, and 0.125 gives 12.5, which rounds to 12 (halves go to
  // even). A NaN product becomes 0 rather than reaching the cast.
  if (std::isnan(scaled))
    return 0;
  // 2^63 is exact in long double; anything at or beyond it saturates.
  constexpr long double kLimit = 9223372036854775808.0L;
  if (scaled >= kLimit)
    return std::numeric_limits<std::int64_t>::max();
  // -2^63 itself fits in int64, so only values strictly below it saturate to the minimum.
  if (scaled < -kLimit)
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(scaled);
}

std::uint16_t LineTypeCode(std::uint8_t code) {
  // Example: 3 stays 3, while 0 and 5 both give 0.
  return code >= 1 && code <= 4 ? code : 0;
}

namespace {

template <typename T>
T Clamped(std::int64_t v) {
  constexpr std::int64_t lo = std::numeric_limits<T>::min();
  constexpr std::int64_t hi = std::numeric_limits<T>::max();
  // Each T used here fits in int64, so lo and hi are exact. Example: Clamped<std::uint8_t>(300)
  // gives 255, and Clamped<std::uint8_t>(-1) gives 0.
  return static_cast<T>(v < lo ? lo : (v > hi ? hi : v));
}

}  // namespace

DrawingRow ClampedDrawingRow(const BuiltRow& row) {
  DrawingRow r;
  // The kind is clamped to a byte before the cast, so a cell of 300 becomes kind 255.
  r.Kind = static_cast<RowKind>(Clamped<std::uint8_t>(row[DrawingColumn::Kind]));
  r.X = Clamped<std::int32_t>(row[DrawingColumn::X]);
  r.Y = Clamped<std::int32_t>(row[DrawingColumn::Y]);
  r.H = Clamped<std::int32_t>(row[DrawingColumn::H]);
  r.W = Clamped<std::int32_t>(row[DrawingColumn::W]);
  r.Z = Clamped<std::int32_t>(row[DrawingColumn::Z]);
  r.E = Clamped<std::uint16_t>(row[DrawingColumn::E]);
  r.E2 = Clamped<std::uint16_t>(row[DrawingColumn::E2]);
  r.Colour = Clamped<std::uint16_t>(row[DrawingColumn::Colour]);
  r.Layer = Clamped<std::uint16_t>(row[DrawingColumn::Layer]);
  r.Block = Clamped<std::uint16_t>(row[DrawingColumn::Block]);
  // Text is the one field copied without any limit.
  r.Text = row.Text;
  r.Style = Clamped<std::uint8_t>(row[DrawingColumn::Style]);
  r.Width = Clamped<std::uint8_t>(row[DrawingColumn::Width]);
  return r;
}

}  // namespace tvx
