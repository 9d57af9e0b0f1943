// The reader's own decimal conversion must give TextToFloat's value, bit for
// bit, for every text: the plain forms it converts itself and all the rest it
// hands on.
#include "engine/dxf/dxf_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/model/text_routines.h"

namespace tvx::dxf {
namespace {

// Comparing bits rather than using == makes -0 differ from +0, and lets two NaNs with equal bits
// count as the same. This holds only where long double is the 80-bit extended type.
bool SameBits(long double A, long double B) {
  // The 80-bit value lives in the first ten bytes; the rest is padding.
  return std::memcmp(&A, &B, 10) == 0;
}

// Both converters must first agree on whether the text is a number at all. Only when both give a
// value are the values compared, so a text both reject passes.
void ExpectSameAsTextToFloat(const std::string& Text) {
  const auto Fast = FastTextToFloat(Text);
  const auto Full = TextToFloat(Text);
  ASSERT_EQ(Fast.has_value(), Full.has_value()) << "\"" << Text << "\"";
  if (Fast) {
    EXPECT_TRUE(SameBits(*Fast, *Full)) << "\"" << Text << "\"";
  }
}

TEST(DxfNumbers, TrickyTextsGiveTextToFloatsValue) {
  // The texts cover signs alone and combined, surrounding spaces, tabs and CR, empty and malformed
  // forms, exponents, hex, inf and nan, and decimals with no exact binary form. They also cover
  // integers either side of the 64-bit unsigned limit, long fractions, overflow, and values down
  // in the subnormal range.
  const std::vector<std::string> Texts = {"0",
                                          "-0",
                                          "+0",
                                          "0.0",
                                          "-0.0",
                                          "00000",
                                          "000123.4500",
                                          ".5",
                                          "-.5",
                                          "5.",
                                          "-5.",
                                          "+3",
                                          " 1.5",
                                          "1.5 ",
                                          "\t-2.25\t",
                                          "  ",
                                          "",
                                          "-",
                                          "+",
                                          ".",
                                          "-.",
                                          "1.2.3",
                                          "1..2",
                                          "--1",
                                          "+-1",
                                          "1 2",
                                          "1,5",
                                          "1e5",
                                          "1E-5",
                                          "2.5e+3",
                                          "inf",
                                          "nan",
                                          "0x10",
                                          "12a",
                                          "1.5\r",
                                          "0.1",
                                          "0.2",
                                          "0.3",
                                          "0.7",
                                          "1.1",
                                          "2.675",
                                          "6.283185307179586",
                                          "3.141592653589793238",
                                          "0.414213562373095",
                                          "10.123456789",
                                          "-10.987654321",
                                          "9999999999999999999",
                                          "18446744073709551615",
                                          "18446744073709551616",
                                          "99999999999999999999",
                                          "1234567890123456789.5",
                                          "0.1234567890123456789",
                                          "0.12345678901234567890",
                                          "1.000000000000000000001",
                                          "0.000000000000000000000000001",
                                          "0.0000000000000000000000000001",
                                          "123456789.123456789012345678",
                                          "1000000000000000000000000000",
                                          "1e308",
                                          "1e309",
                                          "1e-400",
                                          "179769313486231570000000000000000000000",
                                          "4.9406564584124654e-324",
                                          "0.000000000000000000000000000000000001234"};
  for (const std::string& T : Texts)
    ExpectSameAsTextToFloat(T);
}

TEST(DxfNumbers, RandomDecimalsGiveTextToFloatsValue) {
  // A fixed seed makes every run draw the same texts, so a failing text can be reproduced.
  std::mt19937_64 Gen(20261214);
  std::uniform_int_distribution<int> Len(1, 24), Digit(0, 9), Coin(0, 3);
  for (int I = 0; I < 200000; ++I) {
    std::string T;
    // Coin draws 0 to 3, so one text in four is negative.
    if (Coin(Gen) == 0)
      T += '-';
    // Len draws 1 to 24, and taking it modulo 12 gives 0 to 11 integer digits, with 0 on 12 and
    // 24. This yields texts such as "-.25", or "" and "-" when no dot follows.
    const int IntDigits = Len(Gen) % 12, FracDigits = Len(Gen);
    for (int K = 0; K < IntDigits; ++K)
      T += static_cast<char>('0' + Digit(Gen));
    // A dot with 1 to 24 fraction digits follows in three draws of four.
    if (Coin(Gen) != 0) {
      T += '.';
      for (int K = 0; K < FracDigits; ++K)
        T += static_cast<char>('0' + Digit(Gen));
    }
    ExpectSameAsTextToFloat(T);
  }
  // Doubles printed as a writer prints them, and at full precision.
  std::uniform_real_distribution<double> Value(-1e7, 1e7);
  for (int I = 0; I < 50000; ++I) {
    char Buf[64];
    // The divisor is 10 to the power 0..7, which spreads magnitudes from the 1e7 range down to
    // small fractions.
    const double V = Value(Gen) / std::pow(10.0, Len(Gen) % 8);
    std::snprintf(Buf, sizeof Buf, "%.15g", V);
    ExpectSameAsTextToFloat(Buf);
    // %.17f prints at most 27 characters here (sign, 8 integer digits, dot, 17 fraction digits),
    // which fits Buf. It also gives long digit tails that %.15g does not.
    std::snprintf(Buf, sizeof Buf, "%.17f", V);
    ExpectSameAsTextToFloat(Buf);
  }
}

TEST(DxfNumbers, ScaledNumbersAreFiniteDoubles) {
  // 2.5 scaled by 2 gives exactly 5. For 1e300 scaled by 1e10 the product is 1e310, past the
  // double range though a long double could hold it, and the test expects no value.
  EXPECT_EQ(ScaledNumber("2.5", 2), 5.0L);
  EXPECT_FALSE(ScaledNumber("1e300", 1e10L).has_value());
  EXPECT_FALSE(ScaledNumber("x", 1).has_value());
}

}  // namespace
}  // namespace tvx::dxf
