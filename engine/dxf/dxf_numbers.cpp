/*
 * Parses the number text of DXF values. FastTextToFloat converts plain decimals itself and hands
 * everything else, such as exponents, to TextToFloat. ScaledNumber multiplies by a unit factor and
 * rounds through double. ParseInteger reads a signed 32-bit integer. All three trim only spaces
 * and tabs.
 */
#include "engine/dxf/dxf_numbers.h"

#include <cmath>

#include "engine/model/text_routines.h"

namespace tvx::dxf {

namespace {

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Exact powers of ten in 80 bits: 10^k = 2^k * 5^k and 5^27 < 2^64.
constexpr int kMaxExactPower = 27;
// Indexed by the count of digits after the dot.
constexpr long double kPowers[kMaxExactPower + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

}  // namespace

std::optional<long double> FastTextToFloat(std::string_view V) {
  std::size_t i = 0, n = V.size();
  while (i < n && IsBlank(V[i]))
    ++i;
  while (n > i && IsBlank(V[n - 1]))
    --n;
  bool negative = false;
  if (i < n && (V[i] == '-' || V[i] == '+')) {
    negative = V[i] == '-';
    ++i;
  }
  uint64_t mantissa = 0;
  int digits = 0, fraction = 0;
  bool any = false, dot = false;
  for (; i < n; ++i) {
    const char c = V[i];
    if (c >= '0' && c <= '9') {
      any = true;
      // Zeros before the first significant digit add nothing to the mantissa but still count as
      // fraction digits: "0.05" gives mantissa 5, fraction 2, so 5 / 100.
      if (digits == 0 && c == '0') {
        if (dot)
          ++fraction;
        continue;  // leading zeros cost no precision
      }
      // More than 19 significant digits could overflow uint64_t. Breaking leaves i below n, which
      // sends the text to TextToFloat.
      if (++digits > 19)
        break;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      if (dot)
        ++fraction;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }
  // An exponent, a second dot, a sign after the first character, or text with no digit leaves this
  // path. "12.50" gives 1250 / 10^2 = 12.5.
  if (i == n && any && fraction <= kMaxExactPower) {
    // One division of two exact values: correctly rounded, as a full parse.
    long double v = static_cast<long double>(mantissa);
    if (fraction > 0)
      v /= kPowers[fraction];
    return negative ? -v : v;
  }
  return TextToFloat(V);
}

std::optional<long double> ScaledNumber(std::string_view V, long double Factor) {
  const auto v = FastTextToFloat(V);
  if (!v)
    return std::nullopt;
  // The product is rounded to double first, so a value beyond double's range fails instead of
  // coming back as a huge long double.
  const double out = static_cast<double>(*v * Factor);
  if (!std::isfinite(out))
    return std::nullopt;
  return static_cast<long double>(out);
}

std::optional<int32_t> ParseInteger(std::string_view V) {
  std::size_t i = 0, n = V.size();
  while (i < n && IsBlank(V[i]))
    ++i;
  while (n > i && IsBlank(V[n - 1]))
    --n;
  bool negative = false;
  if (i < n && (V[i] == '-' || V[i] == '+')) {
    negative = V[i] == '-';
    ++i;
  }
  if (i == n)
    return std::nullopt;
  int64_t value = 0;
  for (; i < n; ++i) {
    const char c = V[i];
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + (c - '0');
    // The bound INT32_MAX + 1 lets "-2147483648" through and stops long digit strings before
    // int64_t could overflow.
    if (value > static_cast<int64_t>(INT32_MAX) + 1)
      return std::nullopt;
  }
  if (negative)
    value = -value;
  if (value > INT32_MAX || value < INT32_MIN)
    return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace tvx::dxf
