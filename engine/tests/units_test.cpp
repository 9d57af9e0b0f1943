/*
 * These tests cover the unit table of 56 entries, where each entry holds a quantity, a number of
 * decimals and a unit index. UnitFactor gives the factor for a quantity and unit index.
 * ConvertUnit, TextToBaseUnit, RoundToUnitDecimals and FormatInUnit look up an entry to choose the
 * factor and decimals. The fixture reinitializes the table before each test, and Set overwrites
 * one entry. An entry's slot need not match its quantity; the temperature test stores each
 * quantity in slot 20.
 */
#include "engine/model/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/model/model.h"

namespace tvx {
namespace {

// The constant is kept as a long double so that the angle factors compare exactly at 80-bit
// precision.
constexpr long double kPi = std::numbers::pi_v<long double>;

class Units : public ::testing::Test {
 protected:
  void SetUp() override { InitUnitTable(Table); }
  // entry picks the slot, and quantity picks which row of factors the slot uses.
  void Set(int entry, int quantity, int decimals, int unit) {
    Table[entry] = UnitEntry{static_cast<std::uint8_t>(quantity),
                             static_cast<std::uint8_t>(decimals), static_cast<std::uint8_t>(unit)};
  }

  UnitEntries Table;
};

TEST_F(Units, InitGivesEachEntryItsQuantity) {
  ASSERT_EQ(Table.size(), 56u);
  for (int i = 0; i < 56; ++i) {
    EXPECT_EQ(Table[i].Quantity, i);
    EXPECT_EQ(Table[i].Decimals, 2);
    EXPECT_EQ(Table[i].UnitIndex, 1);
  }
}

TEST_F(Units, FactorsAreEightyBitValues) {
  // Factors are compared exactly as long double values. For quantities 1 and 9 the factor is
  // simply the unit index.
  EXPECT_EQ(UnitFactor(17, 1), 1.0L);
  EXPECT_EQ(UnitFactor(17, 3), 0.3048L);
  EXPECT_EQ(UnitFactor(17, 9), 1852.2L);  // nautical mile as the program has it
  EXPECT_EQ(UnitFactor(17, 10), 30856741942018800.0L);
  EXPECT_EQ(UnitFactor(16, 11), 9460527997970936.0L);
  EXPECT_EQ(UnitFactor(55, 2), kPi / 180);
  EXPECT_EQ(UnitFactor(41, 3), 1.0L / (20 * kPi));
  EXPECT_EQ(UnitFactor(41, 6), 2 * kPi);
  EXPECT_EQ(UnitFactor(8, 2), 1.0L / 60);
  EXPECT_EQ(UnitFactor(14, 14), 299792458.0001367L);
  EXPECT_EQ(UnitFactor(15, 11), 0.001L / 86400);
  EXPECT_EQ(UnitFactor(31, 14), 6895.0L);
  EXPECT_EQ(UnitFactor(53, 18), 2.88e16L);
  EXPECT_EQ(UnitFactor(37, 12), 1e-18L);
  EXPECT_EQ(UnitFactor(1, 3), 3.0L);  // temperatures: the index itself
  EXPECT_EQ(UnitFactor(9, 4), 4.0L);
}

TEST_F(Units, UndefinedFactorsConvertNothing) {
  // Undefined pairs and out-of-range indices give a factor of 1, and slots outside the table leave
  // the value unchanged.
  for (auto [q, u] :
       {std::pair{17, 0}, {17, 12}, {33, 1}, {38, 1}, {54, 2}, {56, 1}, {-1, 1}, {28, -3}})
    EXPECT_EQ(UnitFactor(q, u), 1.0L) << q << "," << u;
  EXPECT_EQ(ConvertUnit(Table, true, 56, 7.5L), 7.5L);  // no such entry
  EXPECT_EQ(ConvertUnit(Table, false, -1, 7.5L), 7.5L);
}

TEST_F(Units, AnglesBetweenDegreesAndRadians) {
  // With slot 55 on unit 2, the text "90" becomes pi/2 in the base unit. Rounding pi/2 back gives
  // exactly 90 whether 0, 3 or 8 decimals are set.
  Set(55, 55, 8, 2);
  const auto v = TextToBaseUnit(Table, 55, "90");
  ASSERT_TRUE(v);
  EXPECT_DOUBLE_EQ(*v, std::numbers::pi / 2);
  for (int decimals : {0, 3, 8}) {
    Set(55, 55, decimals, 2);
    EXPECT_EQ(RoundToUnitDecimals(Table, 55, std::numbers::pi / 2), 90.0) << decimals;
  }
}

TEST_F(Units, LengthsThroughEntry17) {
  Set(17, 17, 2, 1);
  EXPECT_EQ(TextToBaseUnit(Table, 17, "12.5").value_or(0), 12.5);
  EXPECT_EQ(TextToBaseUnit(Table, 17, "12,5").value_or(0), 12.5);
  // Unit 7 scales by 1/1000, so "12.5" becomes 0.0125 and formats back as "12.50". Unit 3 turns 10
  // into 3.048.
  Set(17, 17, 2, 7);
  EXPECT_DOUBLE_EQ(TextToBaseUnit(Table, 17, "12.5").value_or(0), 0.0125);
  EXPECT_EQ(FormatInUnit(Table, 17, 0.0125), "12.50");
  Set(17, 17, 2, 3);
  EXPECT_DOUBLE_EQ(TextToBaseUnit(Table, 17, "10").value_or(0), 3.048);
}

TEST_F(Units, TextToBaseUnitFailures) {
  Set(17, 17, 2, 10);  // parsec: finite text, result beyond 64 bits
  // Each failure returns an empty optional: a finite parse whose result overflows, text that does
  // not parse, empty text, text that overflows, and NaN.
  EXPECT_FALSE(TextToBaseUnit(Table, 17, "1e300"));
  EXPECT_FALSE(TextToBaseUnit(Table, 17, "abc"));
  EXPECT_FALSE(TextToBaseUnit(Table, 17, ""));
  EXPECT_FALSE(TextToBaseUnit(Table, 17, "1e400"));
  EXPECT_FALSE(TextToBaseUnit(Table, 17, "nan"));
}

struct TemperatureCase {
  int quantity;
  int unit;
  bool toBase;
  long double in;
  long double out;
};

TEST_F(Units, TemperaturesAndDifferences) {
  // Quantity 1 converts with an offset as well as a scale, so 212 in unit 2 goes to 100 in the
  // base and back. Quantity 9 only scales: 18 in unit 2 gives 10, and unit 3 leaves 7 unchanged.
  const TemperatureCase cases[] = {
      {1, 2, true, 212, 100},    {1, 2, false, 100, 212},  {1, 3, true, 300, 26.85L},
      {1, 3, false, 0, 273.15L}, {1, 4, true, 491.67L, 0}, {1, 4, false, 100, 671.67L},
      {1, 1, true, 25, 25},      {9, 2, true, 18, 10},     {9, 2, false, 10, 18},
      {9, 4, true, 9, 5},        {9, 3, true, 7, 7},       {9, 1, false, 7, 7},
  };
  for (const auto& c : cases) {
    Set(20, c.quantity, 2, c.unit);
    EXPECT_NEAR(static_cast<double>(ConvertUnit(Table, c.toBase, 20, c.in)),
                static_cast<double>(c.out), 1e-12)
        << c.quantity << "/" << c.unit << " " << c.toBase;
  }
}

struct FormatCase {
  int decimals;
  double value;
  const char* text;
};

TEST_F(Units, FormatHasDecimalsAndNineSignificantDigits) {
  // Values are rounded to the entry's decimals with ties to even (2.5 gives "2"), but never beyond
  // nine significant digits, with zeros padding the rest. Negative zero loses its minus sign. From
  // 1e9 upward the output switches to exponent form with nine significant digits.
  const FormatCase cases[] = {
      {2, 0.0125, "0.01"},
      {2, 123.456, "123.46"},
      {0, 2.5, "2"},  // halves to even
      {2, 0.125, "0.12"},
      {3, -1.5, "-1.500"},
      {2, -0.001, "0.00"},  // no minus on a zero
      {2, 0, "0.00"},
      {8, 57.29577951308232, "57.29577950"},
      {8, 123456789.123, "123456789.00000000"},
      {2, 99999999.999, "100000000.00"},
      {12, 0.000123456789123, "0.000123456789"},
      {8, 0.000123456789123, "0.00012346"},
      {2, 1234567890.0, "1.23456789E9"},
      {2, -98765432109.0, "-9.87654321E10"},
  };
  for (const auto& c : cases) {
    Set(4, 4, c.decimals, 1);  // factor 1
    EXPECT_EQ(FormatInUnit(Table, 4, c.value), c.text) << c.value << " / " << c.decimals;
  }
}

TEST_F(Units, DesktopTableAndWhatAReadLeavesBehind) {
  // In the desktop table, slot 55 uses unit 2 with 8 decimals, so 1 formats as "57.29577950".
  Table = DesktopUnitTable();
  EXPECT_EQ(Table.size(), 56u);
  EXPECT_EQ(Table[55].UnitIndex, 2);
  EXPECT_EQ(Table[41].UnitIndex, 1);
  EXPECT_EQ(Table[17].UnitIndex, 3);
  EXPECT_EQ(Table[17].Decimals, 8);
  EXPECT_EQ(Table[4].Decimals, 2);
  EXPECT_EQ(FormatInUnit(Table, 55, 1), "57.29577950");
  EXPECT_DOUBLE_EQ(RoundToUnitDecimals(Table, 55, 1), 57.2957795);
  // The DXF reader leaves 3 decimals behind.
  Set(55, 55, 3, 2);
  // With 3 decimals set in slot 55, the same value rounds to 57.296.
  EXPECT_DOUBLE_EQ(RoundToUnitDecimals(Table, 55, 1), 57.296);
}

TEST_F(Units, AnEmptyTableConvertsNothing) {
  // An empty table still leaves the value unchanged when converting and formats with 2 decimals.
  const UnitEntries empty;
  EXPECT_EQ(ConvertUnit(empty, true, 17, 7.5L), 7.5L);
  EXPECT_EQ(FormatInUnit(empty, 17, 1.5), "1.50");
}

}  // namespace
}  // namespace tvx
