/*
 * Fills a light falloff table, either as a straight ramp down from 1 or as samples of the
 * constant, linear and quadratic attenuation formula followed by the differences between
 * neighbouring samples.
 */
#include "lumora/video/CAttenautionLookupTableGenerator.h"

namespace lumora::video {

void CAttenautionLookupTableGenerator::generate(float* values, unsigned count)
{
    if (values == nullptr || count == 0)
        return;
    if (Layout != SampleAndDeltaLayout) {
        for (unsigned i = 0; i < count; ++i)
            values[i] = 1.0f - static_cast<float>(i) / static_cast<float>(count);
        return;
    }
    const unsigned half = count / 2;
    if (count % 2 != 0)
        values[count - 1] = 0.0f;
    if (half == 0)
        return;
    auto attenuation = [this](float d) { return 1.0f / (Constant + d * Linear + (d * d) * Quadratic); };
    values[0] = 1.0f / Constant;
    for (unsigned i = 1; i < half; ++i) {
        // Distances spread evenly over 0 to 1000: with count 8, half is 4 and i = 1 gives 333.3.
        // The divisor cannot be 0, since the loop body needs half to be at least 2.
        const float d = (static_cast<float>(i) / static_cast<float>(half - 1)) * 1000.0f;
        values[i] = attenuation(d);
        values[half + i - 1] = values[i] - values[i - 1];
    }
    // With one sample this is the whole change between distances 0 and 1000. With more, the last
    // sample already sits at 1000 and the delta is about 0.
    values[2 * half - 1] = 1.0f / (Constant + 1000.0f * Linear + 1000000.0f * Quadratic) - values[half - 1];
}

void CAttenautionLookupTableGenerator::updateHashName()
{
    buildHashName("Att", {Constant, Linear, Quadratic});
}

} // namespace lumora::video
