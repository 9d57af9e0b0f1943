/*
 * Converts values between the base unit of a quantity and the unit chosen by an entry of a
 * UnitEntries table, and moves them to and from text. An entry's quantity and unit index select a
 * factor through UnitFactor: from a list shared among quantities or, for four quantities, the
 * index itself. ConvertUnit multiplies by that factor toward the base and divides away from it,
 * using formulas for quantities 1 and 9. FormatInUnit converts from the base and prints at the
 * entry's decimals, TextToBaseUnit parses and converts to the base, and InitUnitTable and
 * DesktopUnitTable fill the table.
 */
#include "engine/model/units.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <span>

#include "engine/model/text_routines.h"

namespace tvx {

namespace {

// Used only by kAngle below.
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Lists shared by several quantities are named once.
constexpr long double kPressure[] = {
    1.0L,           1000.0L,         101325.0L,      98066.5L, 6894.757293178L,
    133.322368421L, 3386.388157899L, 133.322368421L, 9.80665L, 248.84L,
    47.88027L,      100000.0L,       0.1L,           6895.0L};
// Every list here starts with 1.0, so unit index 1 converts nothing for any listed quantity. A
// one-element list like this leaves only that index in range.
constexpr long double kOne[] = {1.0L};
constexpr long double kQ5[] = {1.0L, 0.001L, 1.0L};
constexpr long double kSpecificVolume[] = {1.0L, 0.06242781783563L, 0.008345364567251L, 0.001L};
constexpr long double kQ7[] = {1.0L, 4.1868L, 1.055055853L, 4.186595899677L};
constexpr long double kMassFlow[] = {1.0L,
                                     1.0L / 60,
                                     1.0L / 3600,
                                     1.0L / 60000000,
                                     1.0L / 3600000000,
                                     0.001L,
                                     1.0L / 60000,
                                     1.0L / 3600000,
                                     1.0L / 3.6L,
                                     0.02834952312L,
                                     0.000472492052L,
                                     0.000007874867533333L,
                                     0.45359237L,
                                     0.007559872833333L,
                                     0.0001259978805556L,
                                     0.2519957611111L,
                                     0.2822352524444L};
constexpr long double kPower[] = {1.0L,    1000.0L,       1000000.0L,  0.001L, 1.163L,
                                  0.2931L, 745.69987158L, 1.0L / 3.6L, 3517.2L};
constexpr long double kEnergy[] = {1.0L,          0.000001L, 0.001L,  1000.0L, 1000000.0L,
                                   1000000000.0L, 4186.8L,   4.1868L, 1055.0L, 0.0000001L};
constexpr long double kHeatTransfer[] = {1.0L, 1.163L, 5.678263L};
constexpr long double kShortLength[] = {1.0L,    0.01L,     0.001L,      0.0254L,
                                        0.3048L, 0.000001L, 0.000000001L};
constexpr long double kSpeed[] = {
    1.0L,        1.0L / 60, 1.0L / 3600,  0.3048L,   0.00508L, 0.3048L / 3600, 1000.0L,
    1.0L / 3.6L, 0.01L,     0.01L / 3600, 1609.344L, 0.44704L, 331.46L,        299792458.0001367L};
constexpr long double kVolumeFlow[] = {
    1.0L,           1.0L / 60, 1.0L / 3600, 0.000001L,     0.00000786579071944L, 0.000471947443167L,
    0.02831684659L, 0.001L,    0.001L / 60, 0.001L / 3600, 0.001L / 86400};
constexpr long double kLength[] = {1.0L,
                                   0.0254L,
                                   0.3048L,
                                   0.9144L,
                                   1000.0L,
                                   0.01L,
                                   0.001L,
                                   1609.344L,
                                   1852.2L,
                                   30856741942018800.0L,
                                   9460527997970936.0L};
constexpr long double kArea[] = {
    1.0L,       0.00064516L, 0.09290304L,     0.83612736L,     10000.0L,
    1000000.0L, 0.0001L,     2589988.110339L, 2589998.470322L, 4046.872609868L};
constexpr long double kForce[] = {1.0L,        0.001L,   1000.0L,     0.00001L,
                                  0.00980665L, 9.80665L, 4.448221615L};
constexpr long double kVolume[] = {
    1.0L,   0.000016387064L, 0.028316846592L, 0.764554857984L,   0.000001L,
    0.001L, 0.003785411784L, 0.004546092L,    0.00002957352956L, 0.000028413075L};
constexpr long double kSpeed26[] = {1.0L, 0.001L, 0.01L, 0.3048L, 0.4470392L};
constexpr long double kConductivity[] = {1.0L,           1000.0L,      100.0L,
                                         418.307634181L, 1.729195385L, 0.144099615L};
constexpr long double kDensity28[] = {1.0L, 16.0185L};
constexpr long double kMass[] = {1.0L,           0.000000001L, 0.000001L,  0.001L,       1000.0L,
                                 0.02834952312L, 0.45359237L,  907.18474L, 1016.0469088L};
constexpr long double kQ34[] = {1.0L,           0.001L, 10000.0L, 41867.28072012L, 1.163061177018L,
                                5.678591709256L};
constexpr long double kQ35[] = {1.0L,           0.1L, 0.1L, 47.88125448887L, 172372.5161599L,
                                14.88194894003L};
constexpr long double kQ36[] = {1.0L, 1000.0L, 1000.0L, 4186.8L, 4186.8L, 4186.8L};
constexpr long double kMultiples[] = {1.0L,   1000.0L, 1000000.0L, 1e9L,   1e12L,  0.01L,
                                      0.001L, 1e-6L,   1e-9L,      1e-12L, 1e-15L, 1e-18L};
constexpr long double kTime[] = {1.0L,    0.000001L, 0.001L,      60.0L,
                                 3600.0L, 86400.0L,  31536000.0L, 315360000.0L};
constexpr long double kAngle[] = {1.0L,        kPi / 180,    1.0L / (20 * kPi),
                                  kPi / 10800, kPi / 648000, 2 * kPi};
constexpr long double kQ42[] = {1.0L, 1.0L, 60.0L, 3600.0L, 1000.0L, 1000000.0L, 0.001L, 0.000001L};
constexpr long double kIlluminance[] = {1.0L, 1.0L, 1000.0L, 10.763910417L};
constexpr long double kQ44[] = {1.0L, 0.2928L};
constexpr long double kTorque[] = {1.0L,    0.0000001L, 0.0980665L,      9.80665L,
                                   1000.0L, 0.001L,     1.355817948331L, 0.0035116758L};
constexpr long double kQ46[] = {1.0L,     1000.0L,    10000.0L,     10000000.0L,
                                41868.0L, 11356.527L, 0.000027778L, 1550.003101141L};
constexpr long double kQ47[] = {1.0L,
                                1001.142303368L,
                                14.270049791L,
                                17.13761523L,
                                1001142.303368L,
                                16036.76146663L,
                                99890.34610409L,
                                119963.3119461L};
constexpr long double kQ48[] = {1.0L, 0.0098692327L, 0.01L, 0.14503774L};
constexpr long double kSpecificEnergy[] = {1.0L, 1000.0L, 2.326L, 4.1868L};
constexpr long double kAngularSpeed[] = {1.0L, 6.2831853L, 0.10471976L, 0.0017453293L};
constexpr long double kDensity51[] = {1.0L, 16.0185L, 119.827L, 1000.0L};
constexpr long double kDataSize[] = {1.0L,    8.0L,       1000.0L, 1000000.0L, 1e9L,
                                     8000.0L, 8000000.0L, 8e9L,    8e12L};
constexpr long double kQ53[] = {1.0L,       3600.0L,  8.0L, 28800.0L, 1000.0L, 3600000.0L,
                                1000000.0L, 3.6e9L,   1e9L, 3.6e12L,  8000.0L, 28800000.0L,
                                8000000.0L, 2.88e10L, 8e9L, 2.88e13L, 8e12L,   2.88e16L};

// Quantities whose "factor" is the unit index itself (temperatures and two
// carried but unused ones) have an empty list and are handled by code.
std::span<const long double> FactorList(int quantity) {
  // Several quantities share a list (0, 30 and 31 share kPressure), so a given index yields the
  // same factor for each. Any quantity not named here gets the empty span, which UnitFactor turns
  // into a factor of 1.
  switch (quantity) {
    case 0:
    case 30:
    case 31:
      return kPressure;
    case 4:
    case 32:
      return kOne;
    case 5:
      return kQ5;
    case 6:
      return kSpecificVolume;
    case 7:
      return kQ7;
    case 8:
      return kMassFlow;
    case 10:
    case 22:
    case 23:
    case 24:
    case 25:
      return kPower;
    case 11:
      return kEnergy;
    case 12:
      return kHeatTransfer;
    case 13:
    case 18:
    case 40:
      return kShortLength;
    case 14:
      return kSpeed;
    case 15:
      return kVolumeFlow;
    case 16:
    case 17:
      return kLength;
    case 19:
      return kArea;
    case 20:
      return kForce;
    case 21:
      return kVolume;
    case 26:
      return kSpeed26;
    case 27:
      return kConductivity;
    case 28:
      return kDensity28;
    case 29:
      return kMass;
    case 34:
      return kQ34;
    case 35:
      return kQ35;
    case 36:
      return kQ36;
    case 37:
      return kMultiples;
    case 39:
      return kTime;
    case 41:
    case 55:
      return kAngle;
    case 42:
      return kQ42;
    case 43:
      return kIlluminance;
    case 44:
      return kQ44;
    case 45:
      return kTorque;
    case 46:
      return kQ46;
    case 47:
      return kQ47;
    case 48:
      return kQ48;
    case 49:
      return kSpecificEnergy;
    case 50:
      return kAngularSpeed;
    case 51:
      return kDensity51;
    case 52:
      return kDataSize;
    case 53:
      return kQ53;
    default:
      return {};  // 1, 2, 3, 9 by code; 33, 38, 54 have no units
  }
}

bool IndexIsFactor(int quantity) {
  // These are the four quantities FactorList leaves empty for this reason. ConvertUnit handles 1
  // and 9 by formula; for 2 and 3 the index is used as a plain multiplier, so index 4 gives v * 4
  // toward the base.
  return quantity == 1 || quantity == 2 || quantity == 3 || quantity == 9;
}

const UnitEntry* EntryAt(const UnitEntries& table, int entry) {
  // A negative or past-the-end entry gives nullptr; callers then leave the value unconverted and
  // use 2 decimals.
  if (entry < 0 || static_cast<std::size_t>(entry) >= table.size())
    return nullptr;
  return &table[static_cast<std::size_t>(entry)];
}

// v rounded to `decimals` places and at most 9 significant digits, "."
// separator, zeros filled up to `decimals`.
std::string FormatFixed9(long double v, int decimals) {
  // v != v is the NaN test; the other non-finite values are the two infinities.
  if (!std::isfinite(v))
    return v != v ? "NAN" : (v < 0 ? "-INF" : "INF");
  constexpr int kPrecision = 9;
  auto [negative, digits, exponent] = SplitScientific(v, kPrecision);
  // Only a zero value, +0 or -0, yields all-zero digits in scientific output, and clearing the
  // sign keeps "-0" from being printed.
  const bool allZero = digits.find_first_not_of('0') == std::string::npos;
  if (allZero)
    negative = false;

  // Integer part wider than the precision: scientific notation.
  if (exponent >= kPrecision)
    return ScientificText({negative, digits, exponent});

  // Exponents of 9 and up have already gone scientific (1234567890 prints as "1.23456789E9"). For
  // 123.456789, exponent 2 leaves 9 - 1 - 2 = 6 decimals; for 0.00123, exponent -3 leaves 11.
  // Since exponent is below 9 here, available is at least 0.
  const int available = kPrecision - 1 - exponent;  // decimals the 9 digits reach
  // Example: 123.456789 with 2 decimals has 2 below 6, so to_chars rounds v straight to "123.46"
  // rather than rounding the already rounded digits a second time.
  if (decimals < available) {
    // The decimals are the tighter limit: round the value itself once.
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string out(buf, res.ptr);
    // A negative value that rounds to all zeros, such as -0.001 at 2 decimals, would print
    // "-0.00"; dropping the sign gives "0.00".
    if (out.front() == '-' && out.find_first_of("123456789") == std::string::npos)
      out.erase(0, 1);
    return out;
  }

  // Here decimals reach at least as far as the nine digits, so those digits are laid out and
  // padded with zeros rather than extended.
  std::string out = negative ? "-" : "";
  if (exponent < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits);
    // Example: 0.000123456789123 with 14 decimals has exponent -4 and 12 places available. It
    // gives "0.", three zeros, "123456789" and two padding zeros: "0.00012345678900".
    const std::size_t have = static_cast<std::size_t>(-exponent - 1) + digits.size();
    if (static_cast<std::size_t>(decimals) > have)
      out.append(static_cast<std::size_t>(decimals) - have, '0');
  } else {
    const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
    out.append(digits, 0, intDigits);
    // Example: 1234567.891 with 3 decimals has exponent 6 and 2 places available, giving
    // "1234567", then ".89" and one padding zero: "1234567.890".
    const std::size_t have = digits.size() - intDigits;
    // decimals is 0 here only when exponent is 8, where all nine digits belong to the integer part
    // and nothing is dropped.
    if (decimals > 0) {
      out.push_back('.');
      out.append(digits, intDigits);
      if (static_cast<std::size_t>(decimals) > have)
        out.append(static_cast<std::size_t>(decimals) - have, '0');
    }
  }
  return out;
}

}  // namespace

long double UnitFactor(int quantity, int unitIndex) {
  if (IndexIsFactor(quantity))
    return static_cast<long double>(unitIndex);
  const auto list = FactorList(quantity);
  // Indexes are 1-based: quantity 0 with index 3 gives kPressure[2], which is 101325. Index 0, a
  // negative index, an index past the list, or a quantity with an empty list all give 1, so the
  // value passes through unchanged.
  if (unitIndex < 1 || static_cast<std::size_t>(unitIndex) > list.size())
    return 1.0L;
  return list[static_cast<std::size_t>(unitIndex) - 1];
}

long double ConvertUnit(const UnitEntries& table, bool toBase, int entry, long double v) {
  const UnitEntry* e = EntryAt(table, entry);
  // With no entry, the value passes through unchanged in both directions.
  if (e == nullptr)
    return v;
  const long double f = UnitFactor(e->Quantity, e->UnitIndex);
  if (e->Quantity == 1) {
    // Temperature, base unit degree Celsius.
    switch (static_cast<long>(std::nearbyint(f))) {
      case 2:
        return toBase ? (v - 32) / 1.8L : v * 1.8L + 32;
      case 3:
        return toBase ? v - 273.15L : v + 273.15L;
      case 4:
        return toBase ? (v - 459.67L - 32) / 1.8L : v * 1.8L + 459.67L + 32;
      default:
        return v;
    }
  }
  if (e->Quantity == 9) {
    // Temperature difference: Fahrenheit and Rankine steps are 1/1.8 K.
    switch (static_cast<long>(std::nearbyint(f))) {
      case 2:
      case 4:
        return toBase ? v / 1.8L : v * 1.8L;
      default:
        return v;
    }
  }
  // Example: quantity 16 with index 3 uses kLength[2], 0.3048, so 10 becomes 3.048 toward the base
  // and 3.048 becomes 10 again away from it.
  return toBase ? v * f : v / f;
}

std::string FormatInUnit(const UnitEntries& table, int entry, double v) {
  const UnitEntry* e = EntryAt(table, entry);
  // Without a valid entry, the value is printed unconverted at 2 decimals.
  const int decimals = e ? e->Decimals : 2;
  // The double widens to long double, so the division by the factor runs at the wider precision
  // before FormatFixed9 rounds.
  return FormatFixed9(ConvertUnit(table, false, entry, v), decimals);
}

std::optional<double> TextToBaseUnit(const UnitEntries& table, int entry, std::string_view text) {
  const auto value = TextToFloat(text);
  if (!value)
    return std::nullopt;
  // TextToFloat already caps the parsed value at the double range, but multiplying by a large
  // factor can still go past it, so the result is checked after narrowing to double.
  const double out = static_cast<double>(ConvertUnit(table, true, entry, *value));
  if (!std::isfinite(out))
    return std::nullopt;
  return out;
}

double RoundToUnitDecimals(const UnitEntries& table, int entry, double v) {
  // The value passes through the text the user sees and is read back, so it carries exactly the
  // shown decimals. Scientific output such as "1.23456789E9" reads back too, because TextToFloat
  // accepts an exponent. With a factor-1 entry at 2 decimals, 1.23456 gives "1.23" and then 1.23.
  const auto back = TextToFloat(FormatInUnit(table, entry, v));
  // Only non-finite input fails to read back; it stays as it was.
  return back ? static_cast<double>(*back) : v;
}

void InitUnitTable(UnitEntries& table) {
  // The table only grows; entries past UnitQuantityCount are left untouched, while each of the
  // first UnitQuantityCount entries is overwritten below.
  if (table.size() < UnitQuantityCount)
    table.resize(UnitQuantityCount);
  // Entry i is built from i, 2 and 1 in UnitEntry's member order, so every entry's first member
  // equals its own index.
  for (int i = 0; i < UnitQuantityCount; ++i)
    table[static_cast<std::size_t>(i)] = UnitEntry{static_cast<std::uint8_t>(i), 2, 1};
}

UnitEntries DesktopUnitTable() {
  UnitEntries table;
  InitUnitTable(table);
  // The three overrides index the table directly, so these constants must lie below
  // UnitQuantityCount, the size InitUnitTable guarantees. Every other entry keeps the defaults.
  table[UnitEntryAngleDegree] = UnitEntry{UnitEntryAngleDegree, 8, 2};
  table[UnitEntryAngleRadian] = UnitEntry{UnitEntryAngleRadian, 8, 1};
  table[UnitEntryLength] = UnitEntry{UnitEntryLength, 8, 3};
  return table;
}

}  // namespace tvx
