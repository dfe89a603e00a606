// Reading a number at the start of a text, and its rounding to a 16-bit integer.
#pragma once

#include <cstdint>
#include <string_view>

namespace dudi {

// The value of the number at the start of `text`; 0 when it does not begin
// with one. Raises RunError 6 (overflow) and 13 (a type mark that does not fit).
double readNumber(std::string_view text);

// The value of the text of a colour code (at most two characters): as
// readNumber, but an "&" after a sign, a point or an exponent letter without
// a digit ('+&', 'E&') is taken unchecked, as the colour codes have it.
double readColourCode(std::string_view text);

// Rounded to the nearest integer, halves to the even one. Raises RunError 6
// outside -32768..32767.
std::int16_t roundToInt16(double value);

}  // namespace dudi
