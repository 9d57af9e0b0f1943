// Units of measure: 56 quantities with their unit factors, and the unit
// table through which the DXF reader and writer convert numbers between a
// quantity's active unit and its base unit. Each reader or writer is given
// the table it works with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvx {

// One entry of the unit table.
struct UnitEntry {
  std::uint8_t Quantity = 0;   // quantity number, 0 to 55
  std::uint8_t Decimals = 0;   // digits after the separator when formatting
  std::uint8_t UnitIndex = 0;  // active unit, counted from 1
};

using UnitEntries = std::vector<UnitEntry>;

inline constexpr int UnitQuantityCount = 56;

// Entries this system uses.
inline constexpr int UnitEntryLength = 17;       // coordinates and lengths
inline constexpr int UnitEntryAngleRadian = 41;  // text and dimension rotations
inline constexpr int UnitEntryAngleDegree = 55;  // angles kept in radians

// Factor of unit unitIndex (from 1) of quantity: a value in that unit times
// the factor is the value in the base unit. Quantities 1, 2, 3 and 9 answer
// the unit index itself. Undefined pairs (no such unit, quantities 33, 38,
// 54, quantity above 55) answer 1, i.e. no conversion.
long double UnitFactor(int quantity, int unitIndex);

// Converts v between the active unit of table[entry] and the base unit:
// toBase true = active -> base. An entry outside the table leaves v as is.
long double ConvertUnit(const UnitEntries& table, bool toBase, int entry, long double v);

// v (base unit) in the entry's active unit, fixed notation with the entry's
// Decimals, at most 9 significant digits ("." as separator); an integer
// part of more than 9 digits is written as d.ddddddddE[-]x.
std::string FormatInUnit(const UnitEntries& table, int entry, double v);

// TextToFloat(text) converted from the entry's active unit to the base unit;
// nullopt when the text is no number or the result is not a finite 64-bit
// value.
std::optional<double> TextToBaseUnit(const UnitEntries& table, int entry, std::string_view text);

// FormatInUnit(entry, v) read back: v in the active unit rounded to the
// entry's decimals (and 9 significant digits).
double RoundToUnitDecimals(const UnitEntries& table, int entry, double v);

// Entry i becomes (quantity i, 2 decimals, unit 1) for i = 0 to 55; the
// table grows to 56 entries when shorter.
void InitUnitTable(UnitEntries& table);

// The desktop's table: every entry as InitUnitTable sets it, then entry 55
// degrees, entry 41 radians, entry 17 feet, 8 decimals each.
UnitEntries DesktopUnitTable();

}  // namespace tvx
