// The engine's own number reader: "-", decimal digits, an optional "." with fraction digits
// and an "e" exponent after a fraction (or a signed one after whole digits, as the engine's
// float text writes it). Independent of the C locale by construction.
#pragma once

namespace lumora::core {

// 0 and 10^-1 .. 10^-15: the scale of a fraction by its digit count.
extern const float fast_atof_table[16];

// Reads one number at text into out and returns the position just after it.
const char* fast_atof_move(const char* text, float& out);

// fast_atof_move without the end position.
float fast_atof(const char* text);

// The C library's atof read in the "C" locale whatever LC_NUMERIC says: leading white space,
// a sign, exponents without a fraction, hexadecimal, inf and nan are accepted.
double atof_c(const char* text);

} // namespace lumora::core
