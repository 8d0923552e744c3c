/*
 * Holds a colour transform as one multiplier and one addend per channel, reads it from a
 * bit-packed stream record, applies it to colours and combines two transforms into one.
 */
#include "vecta/core/CxForm.h"

#include <algorithm>
#include <cmath>

#include "vecta/core/Log.h"
#include "vecta/core/Matrix.h"
#include "vecta/swf/Stream.h"

namespace vecta {

CxForm const CxForm::identity;

namespace {

void readTerms(CxForm* cx, Stream* in, int channels)
{
    // Order matters from here on: two flags, a 4-bit field width, then all multipliers before all
    // addends. With three channels, alpha keeps multiplier 1 and addend 0.
    in->align();
    bool hasAdd = in->readBool();
    bool hasMult = in->readBool();
    int bits = static_cast<int>(in->readUInt(4));
    for (int c = 0; c < 4; ++c) {
        cx->m[c][0] = 1.0f;
        cx->m[c][1] = 0.0f;
    }
    if (hasMult) {
        for (int c = 0; c < channels; ++c)
            cx->m[c][0] = finiteOrZero(static_cast<float>(in->readSInt(bits)) / 256.0f);
    }
    if (hasAdd) {
        for (int c = 0; c < channels; ++c)
            cx->m[c][1] = finiteOrZero(static_cast<float>(in->readSInt(bits)));
    }
}

std::uint8_t apply(float multiply, float add, std::uint8_t v)
{
    // The result is truncated, not rounded: 101 times 0.5 plus 10 is 60.5 and gives 60.
    float x = add + static_cast<float>(v) * multiply;
    if (!(x > 0.0f))
        return 0; // also NaN
    if (x >= 255.0f)
        return 255;
    return static_cast<std::uint8_t>(x);
}

} // namespace

void CxForm::read_rgb(Stream* in)
{
    readTerms(this, in, 3);
}

void CxForm::read_rgba(Stream* in)
{
    readTerms(this, in, 4);
}

Color CxForm::transform(Color c) const
{
    return Color(apply(m[0][0], m[0][1], c.r), apply(m[1][0], m[1][1], c.g),
                 apply(m[2][0], m[2][1], c.b), apply(m[3][0], m[3][1], c.a));
}

void CxForm::concatenate(CxForm const& inner)
{
    for (int c = 0; c < 4; ++c) {
        // The result applies inner first, then this transform. The addend must be computed before
        // the multiplier is overwritten: (2, 10) over (0.5, 4) gives addend 10 + 2 * 4 = 18 and
        // multiplier 1.
        m[c][1] = finiteOrZero(m[c][1] + m[c][0] * inner.m[c][1]);
        m[c][0] = finiteOrZero(inner.m[c][0] * m[c][0]);
    }
}

void CxForm::clamp()
{
    for (int c = 0; c < 4; ++c) {
        // Infinities become 0 instead of the nearest limit, and NaN, which std::clamp would let
        // through, does too.
        m[c][0] = std::isfinite(m[c][0]) ? std::clamp(m[c][0], 0.0f, 1.0f) : 0.0f;
        m[c][1] = std::isfinite(m[c][1]) ? std::clamp(m[c][1], -255.0f, 255.0f) : 0.0f;
    }
}

void CxForm::print() const
{
    logMsg("    *         +\n");
    for (int c = 0; c < 4; ++c)
        logMsg("| %4.4f %4.4f|\n", m[c][0], m[c][1]);
}

} // namespace vecta
