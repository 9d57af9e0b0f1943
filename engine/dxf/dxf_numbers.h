// Number values of DXF pairs. The common plain decimal forms are converted
// here directly (the same correctly rounded 80-bit result as TextToFloat);
// anything else goes through TextToFloat.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tvx::dxf {

// TextToFloat's result for the value, faster for plain decimals.
std::optional<long double> FastTextToFloat(std::string_view V);

// TextToBaseUnit with the entry's factor given: the number times the factor
// as a 64-bit value; nullopt when it does not convert or is not finite.
std::optional<long double> ScaledNumber(std::string_view V, long double Factor);

// A decimal integer with blanks around it; nullopt when it is none or does
// not fit 32 bits.
std::optional<int32_t> ParseInteger(std::string_view V);

}  // namespace tvx::dxf
