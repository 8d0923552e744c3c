#include "lumora/core/fast_atof.h"

#include "core/CharClass.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

namespace lumora::core {

const float fast_atof_table[16] = {
    0.f,     0.1f,     0.01f,     0.001f,     0.0001f,     0.00001f,     0.000001f,     0.0000001f,
    1e-08f, 1e-09f, 1e-10f, 1e-11f, 1e-12f, 1e-13f, 1e-14f, 1e-15f,
};

namespace {

// Wider than the 32 bits of the original accumulators, which wrapped on long digit runs; digits
// beyond what 64 bits hold only scale the value.
const char* readWhole(const char* p, float& value) {
    std::uint64_t acc = 0;
    int extra = 0;
    while (isDigit(*p)) {
        if (acc < 1000000000000000000ull) {
            acc = acc * 10u + static_cast<std::uint64_t>(*p - '0');
        } else {
            ++extra;
        }
        ++p;
    }
    value = static_cast<float>(acc);
    if (extra > 0) {
        value *= std::pow(10.0f, static_cast<float>(extra));
    }
    return p;
}

} // namespace

const char* fast_atof_move(const char* text, float& out) {
    const char* p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    float value = 0.f;
    p = readWhole(p, value);
    bool fraction = false;
    if (*p == '.') {
        ++p;
        fraction = true;
        // Only the first 15 fraction digits count: the scale table ends there.
        std::uint64_t frac = 0;
        int digits = 0;
        while (isDigit(*p)) {
            if (digits < 15) {
                frac = frac * 10u + static_cast<std::uint64_t>(*p - '0');
                ++digits;
            }
            ++p;
        }
        value += static_cast<float>(frac) * fast_atof_table[digits];
    }
    // An exponent follows a fraction, as it always did. The engine's own float text writes a
    // signed exponent, with or without a fraction ("1e+06", "1.23457e-05"), so a signed
    // exponent is read after a whole number too; "5e2" still ends at the "e".
    const bool signedExponent = (p[0] == 'e') && (p[1] == '+' || p[1] == '-') && isDigit(p[2]);
    if (*p == 'e' && (fraction || signedExponent)) {
        ++p;
        bool negExp = false;
        if (*p == '-') {
            negExp = true;
            ++p;
        } else if (*p == '+') {
            ++p;
        }
        float e = 0.f;
        p = readWhole(p, e);
        value *= std::pow(10.0f, negExp ? -e : e);
    }
    out = negative ? -value : value;
    return p;
}

float fast_atof(const char* text) {
    float value = 0.f;
    fast_atof_move(text, value);
    return value;
}

double atof_c(const char* text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (text == nullptr) {
        return 0.0;
    }
    return strtod_l(text, nullptr, cLocale);
}

} // namespace lumora::core
